-- Every invoice addressed to one customer, drafts and void ones included,
-- with what has been paid on each; newest first, the higher id first on a day.
SELECT iv.id, iv.invoice_date, iv.due_date, iv.total_cents,
       COALESCE((SELECT SUM(amount_cents) FROM payments WHERE invoice_id = iv.id), 0),
       iv.status
FROM invoices iv WHERE iv.customer_id = ?1 ORDER BY iv.invoice_date DESC, iv.id DESC
