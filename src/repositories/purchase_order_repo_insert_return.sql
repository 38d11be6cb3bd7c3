-- The return row; journal_entry_id is linked once the entry exists.
INSERT INTO purchase_order_returns (purchase_order_id, return_date, reason, created_by)
VALUES (?1, ?2, ?3, ?4)
