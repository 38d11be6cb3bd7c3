-- An invoice's payments, the oldest payment date first.
SELECT payment_date, amount_cents, method, reference_number
FROM payments
WHERE invoice_id = ?1
ORDER BY payment_date, id
