ALTER TABLE app_settings ADD COLUMN logo_path TEXT;
