-- The period's cash movement per source type, an entry stored without one
-- counting as manual. The account mark is replaced by one bare parameter
-- mark per cash account; the start and end dates take the marks after them.
SELECT COALESCE(je.source_type, 'manual') AS source, SUM(jl.debit_cents - jl.credit_cents)
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE jl.account_id IN ({cash_accounts})
  AND je.entry_date BETWEEN ? AND ?
GROUP BY source
ORDER BY source
