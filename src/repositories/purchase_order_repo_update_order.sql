-- A draft's header replaced whole; the status is left to the re-check before it.
UPDATE purchase_orders SET supplier_id = ?1, order_date = ?2, total_cents = ?3, currency = ?4
WHERE id = ?5
