-- Every invoice addressed to one customer, drafts and void ones included;
-- newest first, the higher id first on a day. What has been paid on each is
-- summed by the repository.
SELECT iv.id, iv.invoice_date, iv.due_date, iv.total_cents, iv.status
FROM invoices iv WHERE iv.customer_id = ?1 ORDER BY iv.invoice_date DESC, iv.id DESC
