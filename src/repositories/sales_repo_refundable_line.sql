-- A sale line as a refund sees it; a line of another sale or product finds no row.
SELECT qty, refunded_qty FROM sale_items WHERE id = ?1 AND sale_id = ?2 AND product_id = ?3
