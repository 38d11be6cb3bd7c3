-- The lines that give each entry of a page its amount as the shop reads it:
-- for a sale, the sale's recorded total; for the others, one row per line on
-- an asset account other than the stock account (the money moved to or from
-- cash, bank or receivables), amounts NULL when there is none. The entries
-- mark is replaced by one bare parameter mark per entry id.
SELECT je.id, s.total_cents, jl.debit_cents, jl.credit_cents
FROM journal_entries je
LEFT JOIN sales s ON je.source_type = 'sale' AND s.id = je.source_id
LEFT JOIN journal_lines jl
    ON jl.entry_id = je.id
   AND jl.account_id IN (SELECT id FROM accounts WHERE type = 'asset')
   AND jl.account_id IS NOT (SELECT default_inventory_account_id FROM app_settings WHERE id = 1)
WHERE je.id IN ({entries})
