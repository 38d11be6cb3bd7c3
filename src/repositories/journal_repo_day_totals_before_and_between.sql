-- The day totals before ?1 (in_period 0) or from ?1 to ?2 (in_period 1), as
-- journal_repo_lines_before_and_between reads their lines.
SELECT account_id, debit_cents, credit_cents, entry_date >= ?1 AS in_period
FROM journal_day_totals
WHERE entry_date < ?1 OR entry_date BETWEEN ?1 AND ?2
