-- A second stock bucket beside the store.
ALTER TABLE products ADD COLUMN warehouse_qty INTEGER NOT NULL DEFAULT 0;
