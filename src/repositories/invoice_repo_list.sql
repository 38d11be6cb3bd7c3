-- Every invoice, the latest invoice date first.
SELECT id, customer_id, invoice_date, due_date, total_cents, currency, status, discount_cents, tax_cents,
       tax_rate_bps
FROM invoices
ORDER BY invoice_date DESC
