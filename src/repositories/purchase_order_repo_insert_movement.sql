-- One stock movement of a receipt or a return; both point at the order, not the return.
INSERT INTO stock_movements (product_id, qty_change, reason, location, reference_type, reference_id)
VALUES (?1, ?2, ?3, ?4, 'purchase_order', ?5)
