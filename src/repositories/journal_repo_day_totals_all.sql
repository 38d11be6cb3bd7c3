-- Every account's lines summed per day, over the whole ledger: the trial
-- balance's rows once they are added up per account.
SELECT account_id, debit_cents, credit_cents
FROM journal_day_totals
