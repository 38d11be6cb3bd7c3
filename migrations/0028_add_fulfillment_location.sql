-- Which bucket a line is fulfilled from; every earlier line came from the store.
ALTER TABLE invoice_items ADD COLUMN fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse'));
ALTER TABLE sale_items ADD COLUMN fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse'));
