-- Version 45: the register's key for one order. A checkout sent again after
-- its answer was lost finds the sale it already recorded instead of
-- recording a second one; sales recorded before have none.
ALTER TABLE sales ADD COLUMN idempotency_key TEXT;
CREATE UNIQUE INDEX idx_sales_idempotency_key ON sales(idempotency_key) WHERE idempotency_key IS NOT NULL;
