-- No ON DELETE action: deleting the account this setting names is refused.
ALTER TABLE app_settings ADD COLUMN default_opening_balance_equity_account_id INTEGER REFERENCES accounts(id);
