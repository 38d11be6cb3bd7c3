-- Rebuilds stock_movements with the bucket each movement affected, placed
-- after the reason, and the transfer reason. Every earlier movement was in
-- the store, the only bucket there was.
CREATE TABLE stock_movements_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
    qty_change INTEGER NOT NULL,
    reason TEXT NOT NULL CHECK (reason IN ('sale', 'manual_adjustment', 'purchase', 'correction', 'transfer')),
    location TEXT NOT NULL DEFAULT 'store' CHECK (location IN ('store', 'warehouse')),
    reference_type TEXT,
    reference_id INTEGER,
    created_by INTEGER REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT INTO stock_movements_new (id, product_id, qty_change, reason, location, reference_type, reference_id, created_by, created_at)
    SELECT id, product_id, qty_change, reason, 'store', reference_type, reference_id, created_by, created_at FROM stock_movements;

DELETE FROM sqlite_sequence WHERE name = 'stock_movements_new';
INSERT INTO sqlite_sequence (name, seq) SELECT 'stock_movements_new', seq FROM sqlite_sequence WHERE name = 'stock_movements';

DROP TABLE stock_movements;
ALTER TABLE stock_movements_new RENAME TO stock_movements;

CREATE INDEX idx_stock_movements_product ON stock_movements(product_id);
