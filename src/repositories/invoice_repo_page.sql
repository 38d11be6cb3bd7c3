-- One page of the invoice list; each invoice's paid and credited totals are
-- summed by the repository. Invoices of one date come newest id first, so
-- the pages cut one fixed order and no invoice shows on two pages; the
-- order is that of the index on invoice_date, read backwards, so a page is
-- not sorted from every invoice. The two marks below take the page's WHERE
-- clause and its LIMIT and OFFSET, whose values are all bound parameters.
SELECT iv.id, iv.customer_id, iv.invoice_date, iv.due_date, iv.total_cents, iv.currency, iv.status,
       iv.created_at, c.name, iv.discount_cents
FROM invoices iv
JOIN customers c ON iv.customer_id = c.id
{where}
ORDER BY iv.invoice_date DESC, iv.id DESC
{window}
