-- The lines of one invoice with their products' current names, in line order.
SELECT ii.id, ii.description, ii.qty, ii.unit_price_cents, ii.product_id, p.name, ii.fulfillment_location,
       ii.cost_cents, ii.credited_qty, ii.tax_cents
FROM invoice_items ii
LEFT JOIN products p ON p.id = ii.product_id
WHERE ii.invoice_id = ?1
ORDER BY ii.id
