-- The amounts of every line of the entries dated before ?1 (in_period 0) or
-- from ?1 to ?2 (in_period 1): both halves of the equity statement in one pass.
SELECT jl.account_id, jl.debit_cents, jl.credit_cents, je.entry_date >= ?1 AS in_period
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE je.entry_date < ?1 OR je.entry_date BETWEEN ?1 AND ?2
