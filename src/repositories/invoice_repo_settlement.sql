-- What has been settled against one invoice: its payments, and what its credit
-- notes took off the receivable. A credit note's entry always opens with that
-- credit (the repository refuses any other), so its first line is the amount.
SELECT
    (SELECT COALESCE(SUM(amount_cents), 0) FROM payments WHERE invoice_id = ?1),
    (SELECT COALESCE(SUM(jl.credit_cents), 0)
     FROM credit_notes cn
     JOIN journal_lines jl
       ON jl.id = (SELECT MIN(opening.id) FROM journal_lines opening WHERE opening.entry_id = cn.journal_entry_id)
     WHERE cn.invoice_id = ?1),
    (SELECT COUNT(*) FROM payments WHERE invoice_id = ?1),
    (SELECT COUNT(*) FROM credit_notes WHERE invoice_id = ?1)
