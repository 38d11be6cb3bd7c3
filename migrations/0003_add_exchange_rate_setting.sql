-- The one floating-point setting; NULL until somebody sets it.
ALTER TABLE app_settings ADD COLUMN default_usd_to_sos_rate REAL;
