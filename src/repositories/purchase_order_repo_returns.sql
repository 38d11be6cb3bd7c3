-- An order's returns, newest return date first and the higher id first within a date.
SELECT id, return_date, reason, journal_entry_id
FROM purchase_order_returns
WHERE purchase_order_id = ?1
ORDER BY return_date DESC, id DESC
