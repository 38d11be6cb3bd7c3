-- Unmatched payment notifications that may pay invoice ?1: of the amount ?2 at
-- any age, or from the customer's phone (blanks and hyphens removed on the
-- customer's side only) within 48 hours of being recorded, as of ?3 (UTC, in
-- the shape of datetime('now')). Newest first.
SELECT n.id, n.amount_cents, n.sender_number, n.sms_timestamp, n.idempotency_key, n.matched_sale_id,
       n.received_at,
       CASE
           WHEN n.amount_cents = ?2 AND c.phone IS NOT NULL
                AND REPLACE(REPLACE(c.phone, ' ', ''), '-', '') = n.sender_number THEN 'both'
           WHEN n.amount_cents = ?2 THEN 'amount'
           ELSE 'phone'
       END
FROM sms_payment_notifications n
JOIN invoices iv ON iv.id = ?1
LEFT JOIN customers c ON c.id = iv.customer_id
WHERE n.matched_type IS NULL
  AND (n.amount_cents = ?2
       OR (REPLACE(REPLACE(c.phone, ' ', ''), '-', '') = n.sender_number
           AND (julianday(?3) - julianday(n.received_at)) * 24 <= 48))
ORDER BY n.received_at DESC, n.id DESC
