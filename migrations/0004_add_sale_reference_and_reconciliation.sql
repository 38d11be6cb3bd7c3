-- Mobile-money references and the reconciled flags.
ALTER TABLE sales ADD COLUMN reference_number TEXT;
ALTER TABLE sales ADD COLUMN is_reconciled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payments ADD COLUMN is_reconciled INTEGER NOT NULL DEFAULT 0;
