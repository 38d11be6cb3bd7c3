-- The notifications not yet matched to a sale or an invoice payment, newest
-- arrival first.
SELECT id, amount_cents, sender_number, sms_timestamp, idempotency_key, matched_sale_id, received_at
FROM sms_payment_notifications WHERE matched_type IS NULL ORDER BY received_at DESC, id DESC
