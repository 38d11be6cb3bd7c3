-- One sale line with the price, cost and tax it was priced with.
INSERT INTO sale_items (sale_id, product_id, qty, unit_price_cents, line_total_cents, cost_cents, tax_cents,
                        fulfillment_location)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
