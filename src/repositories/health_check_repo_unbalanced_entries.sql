-- Journal entries whose lines do not balance, by entry id. HAVING compares the
-- sums without COALESCE, so an entry without any line is not reported.
SELECT je.id, COALESCE(SUM(jl.debit_cents), 0), COALESCE(SUM(jl.credit_cents), 0)
FROM journal_entries je LEFT JOIN journal_lines jl ON jl.entry_id = je.id
GROUP BY je.id HAVING SUM(jl.debit_cents) != SUM(jl.credit_cents)
ORDER BY je.id
