ALTER TABLE app_settings ADD COLUMN business_name TEXT;
