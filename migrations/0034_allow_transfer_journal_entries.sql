-- Rebuilds journal_entries so that a fund transfer can post: the seven
-- source types of the current schema.
CREATE TABLE journal_entries_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_date TEXT NOT NULL,
    memo TEXT,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    source_type TEXT CHECK (source_type IN ('sale', 'invoice', 'payment', 'manual', 'purchase_order', 'refund', 'transfer')),
    source_id INTEGER,
    created_by INTEGER REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT INTO journal_entries_new (id, entry_date, memo, currency, source_type, source_id, created_by, created_at)
    SELECT id, entry_date, memo, currency, source_type, source_id, created_by, created_at FROM journal_entries;

DELETE FROM sqlite_sequence WHERE name = 'journal_entries_new';
INSERT INTO sqlite_sequence (name, seq) SELECT 'journal_entries_new', seq FROM sqlite_sequence WHERE name = 'journal_entries';

DROP TABLE journal_entries;
ALTER TABLE journal_entries_new RENAME TO journal_entries;
