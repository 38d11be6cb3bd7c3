-- One entry's lines in stored order, with each account's current name.
SELECT jl.account_id, a.name, jl.debit_cents, jl.credit_cents
FROM journal_lines jl
JOIN accounts a ON a.id = jl.account_id
WHERE jl.entry_id = ?1
ORDER BY jl.id
