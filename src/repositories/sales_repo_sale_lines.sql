-- A sale's lines in the order they were stored, with each product's current name.
SELECT si.product_id, p.name, si.qty, si.unit_price_cents, si.line_total_cents, si.cost_cents, si.refunded_qty,
       si.tax_cents, si.id
    FROM sale_items si JOIN products p ON p.id = si.product_id
    WHERE si.sale_id = ?1 ORDER BY si.id
