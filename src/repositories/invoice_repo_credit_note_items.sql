-- The credited lines of one credit note, named after the invoice lines they credit.
SELECT ii.product_id, p.name, ii.description, cni.qty
FROM credit_note_items cni
JOIN invoice_items ii ON ii.id = cni.invoice_item_id
LEFT JOIN products p ON p.id = ii.product_id
WHERE cni.credit_note_id = ?1
ORDER BY cni.id
