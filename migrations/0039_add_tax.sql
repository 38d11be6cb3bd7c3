-- Version 42: one business-wide tax. Tax is stored per line and per document
-- with the rate used at the time, so that refunds and reprints never depend
-- on the settings of the day.
ALTER TABLE app_settings ADD COLUMN tax_rate_bps INTEGER NOT NULL DEFAULT 0;
ALTER TABLE app_settings ADD COLUMN tax_label TEXT NOT NULL DEFAULT 'Tax';
ALTER TABLE app_settings ADD COLUMN default_tax_payable_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL;

-- Every existing product is taxable.
ALTER TABLE products ADD COLUMN is_taxable INTEGER NOT NULL DEFAULT 1;

ALTER TABLE sales ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN tax_rate_bps INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE invoices ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE invoices ADD COLUMN tax_rate_bps INTEGER NOT NULL DEFAULT 0;
ALTER TABLE invoice_items ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;

-- A business that already keeps a chart gets its Tax Payable account; a new
-- one gets it from the default chart instead.
INSERT INTO accounts (name, type, parent_id, is_active)
    SELECT 'Tax Payable', 'liability', NULL, 1
    WHERE EXISTS (SELECT 1 FROM accounts)
      AND NOT EXISTS (SELECT 1 FROM accounts WHERE lower(name) = 'tax payable');

UPDATE app_settings
    SET default_tax_payable_account_id =
        (SELECT id FROM accounts WHERE lower(name) = 'tax payable' ORDER BY id LIMIT 1)
    WHERE default_tax_payable_account_id IS NULL;
