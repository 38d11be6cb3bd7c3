-- One invoice with its customer's name; the join also proves the customer exists.
SELECT iv.id, iv.customer_id, c.name, iv.invoice_date, iv.due_date, iv.total_cents, iv.currency, iv.status,
       iv.discount_cents, iv.tax_cents, iv.tax_rate_bps
FROM invoices as iv JOIN customers as c on iv.customer_id = c.id
WHERE iv.id = ?1
