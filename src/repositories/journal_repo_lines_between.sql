-- The amounts of every line of the entries dated from ?1 to ?2, both included.
SELECT jl.account_id, jl.debit_cents, jl.credit_cents
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE je.entry_date BETWEEN ?1 AND ?2
