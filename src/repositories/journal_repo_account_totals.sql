-- Trial balance: the full debit and credit sums of every account that has
-- lines, over the whole ledger, whatever the currency.
SELECT account_id, SUM(debit_cents), SUM(credit_cents)
FROM journal_lines
GROUP BY account_id
ORDER BY account_id
