-- The sale row; journal_entry_id is linked once the entry exists.
INSERT INTO sales (sale_date, customer_id, cashier_id, total_cents, currency, payment_method, status,
                   reference_number, discount_cents, tax_cents, tax_rate_bps, idempotency_key)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'completed', ?7, ?8, ?9, ?10, ?11)
