-- Receivables by customer and by days past due on the date ?1. An invoice is
-- open while "sent" or "overdue", for its total less its payments less what
-- its credit notes took off the receivable (the first line of each note's
-- entry). Each open invoice falls in exactly one range, so the ranges always
-- add up to the total: a due date that is missing or cannot be read counts as
-- current, and a fractional day difference goes to the range it lies in.
-- What a customer's balance holds beyond the open invoices (an imported
-- opening balance, say) has no due date and is reported as current.
WITH paid AS (
    SELECT invoice_id, SUM(amount_cents) AS paid FROM payments GROUP BY invoice_id
),
credited AS (
    SELECT cn.invoice_id, SUM(jl.credit_cents) AS credited
    FROM credit_notes cn
    JOIN journal_lines jl
      ON jl.id = (SELECT MIN(opening.id) FROM journal_lines opening WHERE opening.entry_id = cn.journal_entry_id)
    GROUP BY cn.invoice_id
),
open_invoices AS (
    SELECT iv.customer_id,
           julianday(?1) - julianday(iv.due_date) AS days_late,
           iv.total_cents - COALESCE(p.paid, 0) - COALESCE(cr.credited, 0) AS open_cents
    FROM invoices iv
    LEFT JOIN paid p ON p.invoice_id = iv.id
    LEFT JOIN credited cr ON cr.invoice_id = iv.id
    WHERE iv.status IN ('sent', 'overdue')
),
invoice_totals AS (
    SELECT o.customer_id,
           SUM(CASE WHEN o.days_late IS NULL OR o.days_late <= 0 THEN o.open_cents ELSE 0 END) AS current_cents,
           SUM(CASE WHEN o.days_late > 0 AND o.days_late <= 30 THEN o.open_cents ELSE 0 END) AS days_1_30_cents,
           SUM(CASE WHEN o.days_late > 30 AND o.days_late <= 60 THEN o.open_cents ELSE 0 END) AS days_31_60_cents,
           SUM(CASE WHEN o.days_late > 60 AND o.days_late <= 90 THEN o.open_cents ELSE 0 END) AS days_61_90_cents,
           SUM(CASE WHEN o.days_late > 90 THEN o.open_cents ELSE 0 END) AS days_90_plus_cents,
           SUM(o.open_cents) AS outstanding_cents
    FROM open_invoices o
    GROUP BY o.customer_id
),
invoice_rows AS (
    SELECT c.id, c.name, t.current_cents, t.days_1_30_cents, t.days_31_60_cents, t.days_61_90_cents,
           t.days_90_plus_cents, t.outstanding_cents
    FROM invoice_totals t
    JOIN customers c ON c.id = t.customer_id
),
balance_rows AS (
    SELECT c.id, c.name,
           c.balance_cents - COALESCE(t.outstanding_cents, 0) AS current_cents,
           0 AS days_1_30_cents, 0 AS days_31_60_cents, 0 AS days_61_90_cents, 0 AS days_90_plus_cents,
           c.balance_cents - COALESCE(t.outstanding_cents, 0) AS outstanding_cents
    FROM customers c
    LEFT JOIN invoice_totals t ON t.customer_id = c.id
    WHERE c.balance_cents > COALESCE(t.outstanding_cents, 0)
)
SELECT id, name, SUM(current_cents), SUM(days_1_30_cents), SUM(days_31_60_cents), SUM(days_61_90_cents),
       SUM(days_90_plus_cents), SUM(outstanding_cents) AS total_cents
FROM (SELECT * FROM invoice_rows UNION ALL SELECT * FROM balance_rows)
GROUP BY id, name
HAVING total_cents > 0
ORDER BY total_cents DESC
