-- Trial balance: the full debit and credit sums of every account that has
-- lines, over the whole ledger, whatever the currency. By id, so that a sum
-- too large to show is named alike on either path; the repository then puts
-- the rows in the chart's order.
SELECT account_id, SUM(debit_cents), SUM(credit_cents)
FROM journal_lines
GROUP BY account_id
ORDER BY account_id
