-- The cost is captured when the invoice is sent, so it has no default.
ALTER TABLE invoice_items ADD COLUMN cost_cents INTEGER;
ALTER TABLE invoice_items ADD COLUMN credited_qty INTEGER NOT NULL DEFAULT 0;
