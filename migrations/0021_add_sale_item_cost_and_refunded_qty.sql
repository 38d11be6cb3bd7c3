-- The cost at the time of sale, and how much of a line has been refunded.
ALTER TABLE sale_items ADD COLUMN cost_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN refunded_qty INTEGER NOT NULL DEFAULT 0;
