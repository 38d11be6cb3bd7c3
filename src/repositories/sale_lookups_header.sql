-- A sale's own fields, before its lines and refunds are read.
SELECT sale_date, customer_id, cashier_id, total_cents, currency, payment_method, reference_number,
       discount_cents, tax_cents, tax_rate_bps
FROM sales WHERE id = ?1
