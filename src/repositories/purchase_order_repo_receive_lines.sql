-- The lines a receipt brings in, read whole before anything is written.
SELECT id, product_id, qty
FROM purchase_order_items
WHERE purchase_order_id = ?1
ORDER BY id
