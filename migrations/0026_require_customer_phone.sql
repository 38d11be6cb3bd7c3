-- Rebuilds customers with the phone required. Customers without one get a
-- placeholder first, which the new NOT NULL would otherwise refuse; it is
-- plainly not a real number, so it can be found and cleaned up later.
UPDATE customers SET phone = '0000000000' WHERE phone IS NULL;

CREATE TABLE customers_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT NOT NULL,
    balance_cents INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    guarantor_name TEXT,
    guarantor_phone TEXT
);

INSERT INTO customers_new (id, name, phone, balance_cents, currency, created_at, guarantor_name, guarantor_phone)
    SELECT id, name, phone, balance_cents, currency, created_at, guarantor_name, guarantor_phone FROM customers;

DELETE FROM sqlite_sequence WHERE name = 'customers_new';
INSERT INTO sqlite_sequence (name, seq) SELECT 'customers_new', seq FROM sqlite_sequence WHERE name = 'customers';

DROP TABLE customers;
ALTER TABLE customers_new RENAME TO customers;
