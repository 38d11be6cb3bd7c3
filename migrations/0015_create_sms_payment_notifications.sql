-- Mobile-money notifications posted by a paired device; matching kinds come later.
CREATE TABLE sms_payment_notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    amount_cents INTEGER NOT NULL,
    sender_number TEXT NOT NULL,
    sms_timestamp TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    matched_sale_id INTEGER REFERENCES sales(id) ON DELETE SET NULL,
    received_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_sms_payment_notifications_matched ON sms_payment_notifications(matched_sale_id);
