-- This installation's identifier, kept across a restore.
ALTER TABLE app_settings ADD COLUMN device_identifier TEXT;
