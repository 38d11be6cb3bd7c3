-- Every invoice, the latest invoice date first; invoices of one date newest
-- id first, as the invoice page and a customer's invoices list them.
SELECT id, customer_id, invoice_date, due_date, total_cents, currency, status, discount_cents, tax_cents,
       tax_rate_bps
FROM invoices
ORDER BY invoice_date DESC, id DESC
