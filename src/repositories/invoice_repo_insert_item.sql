-- One draft line: its cost stays NULL and nothing is credited until it is sent.
INSERT INTO invoice_items (invoice_id, description, qty, unit_price_cents, line_total_cents, product_id,
                           fulfillment_location, tax_cents)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
