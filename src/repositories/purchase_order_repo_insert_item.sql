-- One order line; returned_qty and fulfillment_location keep their defaults until receipt.
INSERT INTO purchase_order_items (purchase_order_id, product_id, qty, unit_cost_cents, line_total_cents)
VALUES (?1, ?2, ?3, ?4, ?5)
