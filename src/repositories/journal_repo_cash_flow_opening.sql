-- Cash before the period. The account mark is replaced by one bare
-- parameter mark per cash account; the start date takes the mark after them.
SELECT COALESCE(SUM(jl.debit_cents - jl.credit_cents), 0)
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE jl.account_id IN ({cash_accounts})
  AND je.entry_date < ?
