-- The amounts that make up the receivables aging on the date ?1, one row per
-- amount: the total of each open invoice, and each payment on it and what
-- each of its credit notes took off the receivable (the first line of the
-- note's entry), which settle it. An invoice is open while "sent" or
-- "overdue". Each row carries its invoice's days past due, NULL for a due
-- date that is missing or cannot be read. The repository adds them up per
-- customer in 128 bits: one customer's amounts may sum past 64 bits, where
-- SQL would fail or round.
WITH open_invoices AS (
    SELECT id, customer_id, total_cents, julianday(?1) - julianday(due_date) AS days_late
    FROM invoices
    WHERE status IN ('sent', 'overdue')
)
SELECT o.customer_id, o.days_late, o.total_cents, 0 AS settles
FROM open_invoices o
UNION ALL
SELECT o.customer_id, o.days_late, p.amount_cents, 1
FROM open_invoices o
JOIN payments p ON p.invoice_id = o.id
UNION ALL
SELECT o.customer_id, o.days_late, jl.credit_cents, 1
FROM open_invoices o
JOIN credit_notes cn ON cn.invoice_id = o.id
JOIN journal_lines jl
  ON jl.id = (SELECT MIN(opening.id) FROM journal_lines opening WHERE opening.entry_id = cn.journal_entry_id)
