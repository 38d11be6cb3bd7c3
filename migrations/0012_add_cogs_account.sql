-- Default account for the cost of goods sold.
ALTER TABLE app_settings ADD COLUMN default_cogs_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL;
