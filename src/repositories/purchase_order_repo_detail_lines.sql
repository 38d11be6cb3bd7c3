-- An order's lines with their products' current names, in the order they were stored.
SELECT poi.id, poi.product_id, p.name, poi.qty, poi.unit_cost_cents, poi.fulfillment_location, poi.returned_qty
FROM purchase_order_items poi
JOIN products p ON p.id = poi.product_id
WHERE poi.purchase_order_id = ?1
ORDER BY poi.id
