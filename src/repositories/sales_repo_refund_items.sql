-- One refund's items with each product's current name, in the order they were stored.
SELECT ri.product_id, p.name, ri.qty
    FROM refund_items ri JOIN products p ON p.id = ri.product_id
    WHERE ri.refund_id = ?1 ORDER BY ri.id
