-- The amounts of every line of the entries dated up to and including ?1.
SELECT jl.account_id, jl.debit_cents, jl.credit_cents
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE je.entry_date <= ?1
