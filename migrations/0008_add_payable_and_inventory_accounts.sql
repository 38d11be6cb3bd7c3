-- Default accounts for purchasing.
ALTER TABLE app_settings ADD COLUMN default_ap_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL;
ALTER TABLE app_settings ADD COLUMN default_inventory_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL;
