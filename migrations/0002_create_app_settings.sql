-- The settings row, with the first default accounts.
CREATE TABLE app_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    default_cash_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_mobile_money_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_revenue_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_ar_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL
);

INSERT INTO app_settings (id) VALUES (1);
