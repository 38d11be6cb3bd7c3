-- What one return sent back, named by the returned line's product.
SELECT poi.product_id, p.name, pori.qty
FROM purchase_order_return_items pori
JOIN purchase_order_items poi ON poi.id = pori.purchase_order_item_id
JOIN products p ON p.id = poi.product_id
WHERE pori.return_id = ?1
ORDER BY pori.id
