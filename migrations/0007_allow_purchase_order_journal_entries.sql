-- Rebuilds journal_entries so that a received purchase order can post. A CHECK
-- cannot be changed in place. Runs with foreign keys off, inside one
-- transaction; row ids stay, so journal lines and documents still point at
-- their entries.
CREATE TABLE journal_entries_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_date TEXT NOT NULL,
    memo TEXT,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    source_type TEXT CHECK (source_type IN ('sale', 'invoice', 'payment', 'manual', 'purchase_order')),
    source_id INTEGER,
    created_by INTEGER REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT INTO journal_entries_new (id, entry_date, memo, currency, source_type, source_id, created_by, created_at)
    SELECT id, entry_date, memo, currency, source_type, source_id, created_by, created_at FROM journal_entries;

-- The new table's sequence would restart at its highest id and hand out again
-- ids that the old table had used and lost.
DELETE FROM sqlite_sequence WHERE name = 'journal_entries_new';
INSERT INTO sqlite_sequence (name, seq) SELECT 'journal_entries_new', seq FROM sqlite_sequence WHERE name = 'journal_entries';

DROP TABLE journal_entries;
ALTER TABLE journal_entries_new RENAME TO journal_entries;

CREATE INDEX idx_journal_entries_source ON journal_entries(source_type, source_id);
