-- A new order always starts as a draft; its total is the one the service computed.
INSERT INTO purchase_orders (supplier_id, order_date, total_cents, currency, status)
VALUES (?1, ?2, ?3, ?4, 'draft')
