-- The lines of the cash accounts dated before the period or in it: each
-- line's source type (manual for an entry stored without one), its amounts,
-- and whether it lies in the period rather than before it, for both halves of
-- the cash flow in one pass. The first mark takes the start date; the account
-- mark is replaced by one bare parameter mark per cash account, and the marks
-- after them take the start date twice, then the end date.
SELECT COALESCE(je.source_type, 'manual'), jl.debit_cents, jl.credit_cents, je.entry_date >= ? AS in_period
FROM journal_lines jl
JOIN journal_entries je ON je.id = jl.entry_id
WHERE jl.account_id IN ({cash_accounts})
  AND (je.entry_date < ? OR je.entry_date BETWEEN ? AND ?)
