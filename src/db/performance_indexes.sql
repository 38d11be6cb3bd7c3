-- Indexes the reports need on large ledgers, beyond the schema's own. They
-- change no data and no user_version, so they are created on every start.
-- Covers the trial balance's per-account sums without touching the table.
CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts ON journal_lines (account_id, debit_cents, credit_cents);
-- The journal list's pages, newest first: the entries in date order, the id
-- riding along as the rowid, so a page is read off the index instead of
-- sorting every entry; and the same within one source type.
CREATE INDEX IF NOT EXISTS idx_journal_entries_date ON journal_entries (entry_date);
CREATE INDEX IF NOT EXISTS idx_journal_entries_source_date ON journal_entries (source_type, entry_date);
-- The invoice list's pages, newest invoice date first.
CREATE INDEX IF NOT EXISTS idx_invoices_date ON invoices (invoice_date);
