-- A new invoice always starts as a draft with no entry behind it.
INSERT INTO invoices (customer_id, invoice_date, due_date, total_cents, discount_cents, tax_cents, tax_rate_bps,
                      currency, status)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'draft')
