-- The day totals of the entries dated from ?1 to ?2, both included, as
-- journal_repo_lines_between reads their lines.
SELECT account_id, debit_cents, credit_cents
FROM journal_day_totals
WHERE entry_date BETWEEN ?1 AND ?2
