-- Newest refund date first; among refunds of one date the later-stored first.
SELECT id, refund_date, reason, journal_entry_id, gross_cents, discount_cents, tax_cents, total_cents
    FROM refunds WHERE sale_id = ?1 ORDER BY refund_date DESC, id DESC
