-- How much of an order line went back to the supplier, and the bucket it
-- was received into.
ALTER TABLE purchase_order_items ADD COLUMN returned_qty INTEGER NOT NULL DEFAULT 0;
ALTER TABLE purchase_order_items ADD COLUMN fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse'));
