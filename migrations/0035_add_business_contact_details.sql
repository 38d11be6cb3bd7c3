-- Shown on documents.
ALTER TABLE app_settings ADD COLUMN business_address TEXT;
ALTER TABLE app_settings ADD COLUMN business_phone TEXT;
ALTER TABLE app_settings ADD COLUMN tax_id TEXT;
