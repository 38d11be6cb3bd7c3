-- Replaces a draft's own fields; its status, entry and creation time stay.
UPDATE invoices
SET customer_id = ?1, invoice_date = ?2, due_date = ?3, total_cents = ?4, discount_cents = ?5, tax_cents = ?6,
    tax_rate_bps = ?7, currency = ?8
WHERE id = ?9
