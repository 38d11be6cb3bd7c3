-- One page of the invoice list with each invoice's paid total. The two marks
-- below take the page's WHERE clause and its LIMIT and OFFSET, whose values
-- are all bound parameters.
SELECT iv.id, iv.customer_id, iv.invoice_date, iv.due_date, iv.total_cents, iv.currency, iv.status,
       iv.created_at, c.name, COALESCE(p.paid, 0), iv.discount_cents
FROM invoices iv
JOIN customers c ON iv.customer_id = c.id
LEFT JOIN (SELECT invoice_id, SUM(amount_cents) as paid FROM payments GROUP BY invoice_id) p ON p.invoice_id = iv.id
{where}
ORDER BY iv.invoice_date DESC
{window}
