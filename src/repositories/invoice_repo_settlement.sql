-- The credit notes of one invoice, one row each, with what each took off the
-- receivable: the first line of its entry, NULL for a note whose entry has no
-- line. A credit note's entry always opens with that credit (the repository
-- refuses any other). The repository adds them up in 128 bits.
SELECT jl.credit_cents
FROM credit_notes cn
LEFT JOIN journal_lines jl
  ON jl.id = (SELECT MIN(opening.id) FROM journal_lines opening WHERE opening.entry_id = cn.journal_entry_id)
WHERE cn.invoice_id = ?1
