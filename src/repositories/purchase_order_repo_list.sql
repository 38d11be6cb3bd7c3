-- Every order, newest order date first; equal dates in no fixed order.
SELECT id, supplier_id, order_date, total_cents, currency, status
FROM purchase_orders
ORDER BY order_date DESC
