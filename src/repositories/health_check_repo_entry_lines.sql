-- The amounts of every line of every entry, for the unbalanced entries summed
-- exactly when the engine's sums fail; lines of no stored entry are left out,
-- as the engine's sums leave them out.
SELECT jl.entry_id, jl.debit_cents, jl.credit_cents
FROM journal_entries je
JOIN journal_lines jl ON jl.entry_id = je.id
