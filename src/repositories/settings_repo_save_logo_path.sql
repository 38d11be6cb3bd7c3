-- Sets the logo's path and nothing else of the settings record.
UPDATE app_settings SET logo_path=?1 WHERE id=1
