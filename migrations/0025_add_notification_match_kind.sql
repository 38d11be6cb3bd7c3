-- A notification may now match an invoice payment as well as a sale; the
-- matches made so far were all sales.
ALTER TABLE sms_payment_notifications ADD COLUMN matched_type TEXT CHECK (matched_type IN ('sale', 'invoice_payment'));
ALTER TABLE sms_payment_notifications ADD COLUMN matched_id INTEGER;

UPDATE sms_payment_notifications
    SET matched_type = 'sale', matched_id = matched_sale_id
    WHERE matched_sale_id IS NOT NULL;
