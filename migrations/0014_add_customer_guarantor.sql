-- Who stands surety for a customer who buys on credit.
ALTER TABLE customers ADD COLUMN guarantor_name TEXT;
ALTER TABLE customers ADD COLUMN guarantor_phone TEXT;
