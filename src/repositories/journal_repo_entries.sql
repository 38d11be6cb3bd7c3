-- Every entry with its totals; an entry without lines shows 0 and 0.
SELECT je.id, je.entry_date, je.memo, je.source_type, je.source_id,
       COALESCE(SUM(jl.debit_cents), 0), COALESCE(SUM(jl.credit_cents), 0)
FROM journal_entries je
LEFT JOIN journal_lines jl ON jl.entry_id = je.id
GROUP BY je.id
ORDER BY je.entry_date DESC, je.id DESC
