-- The refund row with its amounts; journal_entry_id is linked once the entry exists.
INSERT INTO refunds (sale_id, refund_date, reason, created_by, gross_cents, discount_cents, tax_cents, total_cents)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
