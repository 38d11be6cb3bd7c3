-- The invoice detail's header: the invoice, its customer's name and what has
-- been paid against it (0 without payments).
SELECT iv.id, iv.customer_id, c.name, iv.invoice_date, iv.due_date, iv.total_cents, iv.currency, iv.status,
       iv.discount_cents, iv.tax_cents, iv.tax_rate_bps, COALESCE(p.paid, 0)
FROM invoices iv
JOIN customers c ON iv.customer_id = c.id
LEFT JOIN (SELECT invoice_id, SUM(amount_cents) as paid FROM payments GROUP BY invoice_id) p ON p.invoice_id = iv.id
WHERE iv.id = ?1
