-- The day totals of the entries dated up to and including ?1, as
-- journal_repo_lines_up_to reads their lines.
SELECT account_id, debit_cents, credit_cents
FROM journal_day_totals
WHERE entry_date <= ?1
