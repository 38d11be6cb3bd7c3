-- Every line's account and amounts, for the trial balance summed exactly when
-- the day totals are not exact; the covering index answers it.
SELECT account_id, debit_cents, credit_cents
FROM journal_lines
