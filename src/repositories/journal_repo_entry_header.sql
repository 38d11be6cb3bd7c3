-- One entry's header; a refund entry also names the sale it refunds.
SELECT je.entry_date, je.memo, je.source_type, je.source_id, je.created_by, r.sale_id
FROM journal_entries je
LEFT JOIN refunds r ON je.source_type = 'refund' AND r.id = je.source_id
WHERE je.id = ?1
