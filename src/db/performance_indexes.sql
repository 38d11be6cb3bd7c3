-- Indexes the reports need on large ledgers, beyond the schema's own. They
-- change no data and no user_version, so they are created on every start.
-- Covers the trial balance's per-account sums without touching the table.
CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts ON journal_lines (account_id, debit_cents, credit_cents);
