-- The newest sales by creation time; the WHERE line is built from the given
-- filters, whose values are always bound.
SELECT s.id, s.created_at, s.total_cents, c.name
    FROM sales s
    LEFT JOIN customers c ON s.customer_id = c.id
    {where}
    ORDER BY s.created_at DESC, s.id DESC
    LIMIT 50
