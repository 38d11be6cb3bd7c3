-- The purchase order detail's header: the order with its supplier's name.
SELECT po.id, po.supplier_id, s.name, po.order_date, po.total_cents, po.currency, po.status
FROM purchase_orders po
JOIN suppliers s ON s.id = po.supplier_id
WHERE po.id = ?1
