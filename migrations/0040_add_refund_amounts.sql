-- Version 43: a refund's own amounts; refunds recorded before read 0.
ALTER TABLE refunds ADD COLUMN gross_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE refunds ADD COLUMN discount_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE refunds ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE refunds ADD COLUMN total_cents INTEGER NOT NULL DEFAULT 0;
