-- Every order, newest order date first; orders of one date newest id first.
SELECT id, supplier_id, order_date, total_cents, currency, status
FROM purchase_orders
ORDER BY order_date DESC, id DESC
