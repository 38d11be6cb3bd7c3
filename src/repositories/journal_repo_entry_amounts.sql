-- Every entry, newest first, one row per line with the line's amounts (an
-- entry without lines gives one row of NULLs), each entry's lines together:
-- the entry list summed exactly when the engine's sums fail.
SELECT je.id, je.entry_date, je.memo, je.source_type, je.source_id, jl.debit_cents, jl.credit_cents
FROM journal_entries je
LEFT JOIN journal_lines jl ON jl.entry_id = je.id
ORDER BY je.entry_date DESC, je.id DESC
