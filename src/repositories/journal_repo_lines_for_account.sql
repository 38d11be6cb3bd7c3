-- Every line posted to one account, in ascending line id: the order of the
-- account index, made explicit so the order never depends on the plan.
SELECT id, account_id, debit_cents, credit_cents
FROM journal_lines
WHERE account_id = ?1
ORDER BY id
