ALTER TABLE app_settings ADD COLUMN default_general_expense_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL;
