-- One account's lines with their entries, oldest first; two lines of one
-- entry give two rows, in line order.
SELECT je.id, je.entry_date, je.memo, jl.debit_cents, jl.credit_cents
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE jl.account_id = ?1
ORDER BY je.entry_date, je.id, jl.id
