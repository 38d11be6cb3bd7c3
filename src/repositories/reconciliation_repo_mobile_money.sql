-- Every amount received by mobile money, point-of-sale sales and invoice
-- payments interleaved, newest date first; within a date sales before
-- payments, each newest id first.
SELECT 'sale' as src, id, sale_date, total_cents, reference_number, is_reconciled
    FROM sales WHERE payment_method = 'mobile_money'
    UNION ALL
    SELECT 'payment' as src, id, payment_date, amount_cents, reference_number, is_reconciled
    FROM payments WHERE method = 'mobile_money'
    ORDER BY 3 DESC, 1 DESC, 2 DESC
