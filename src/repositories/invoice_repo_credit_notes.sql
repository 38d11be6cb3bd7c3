-- An invoice's credit notes, the latest credit date first.
SELECT id, credit_date, reason, journal_entry_id
FROM credit_notes
WHERE invoice_id = ?1
ORDER BY credit_date DESC, id DESC
