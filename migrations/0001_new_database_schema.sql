-- The whole schema of a new database. The columns that the numbered tax and
-- refund-amount migrations add are left to them, so that a new and an
-- upgraded database end with the same columns in the same order.
-- All money is stored as integer cents (never REAL/float).

CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    pin_hash TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'cashier' CHECK (role IN ('owner', 'bookkeeper', 'cashier')),
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('asset', 'liability', 'equity', 'income', 'expense')),
    parent_id INTEGER REFERENCES accounts(id) ON DELETE RESTRICT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Balance is checked by the services before any line is stored: a per-row
-- constraint would see an entry with only some of its lines.
CREATE TABLE journal_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_id INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE RESTRICT,
    debit_cents INTEGER NOT NULL DEFAULT 0 CHECK (debit_cents >= 0),
    credit_cents INTEGER NOT NULL DEFAULT 0 CHECK (credit_cents >= 0),
    CHECK (NOT (debit_cents > 0 AND credit_cents > 0))
);

-- Stock may go negative here; the services block it in the normal flows and
-- every change is logged in stock_movements.
CREATE TABLE products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sku TEXT UNIQUE,
    name TEXT NOT NULL,
    price_cents INTEGER NOT NULL CHECK (price_cents >= 0),
    cost_cents INTEGER NOT NULL DEFAULT 0 CHECK (cost_cents >= 0),
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    stock_qty INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    warehouse_qty INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_date TEXT NOT NULL DEFAULT (datetime('now')),
    customer_id INTEGER REFERENCES customers(id) ON DELETE RESTRICT,
    cashier_id INTEGER NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
    total_cents INTEGER NOT NULL CHECK (total_cents >= 0),
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    payment_method TEXT NOT NULL CHECK (payment_method IN ('cash', 'mobile_money')),
    status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed', 'void')),
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    reference_number TEXT,
    is_reconciled INTEGER NOT NULL DEFAULT 0,
    discount_cents INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE sale_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_id INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
    qty INTEGER NOT NULL CHECK (qty > 0),
    unit_price_cents INTEGER NOT NULL CHECK (unit_price_cents >= 0),
    line_total_cents INTEGER NOT NULL CHECK (line_total_cents >= 0),
    cost_cents INTEGER NOT NULL DEFAULT 0,
    refunded_qty INTEGER NOT NULL DEFAULT 0,
    fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse'))
);

CREATE TABLE invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE RESTRICT,
    invoice_date TEXT NOT NULL DEFAULT (datetime('now')),
    due_date TEXT,
    total_cents INTEGER NOT NULL CHECK (total_cents >= 0),
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'sent', 'paid', 'overdue', 'void')),
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    discount_cents INTEGER NOT NULL DEFAULT 0
);

-- cost_cents stays NULL until the invoice is sent.
CREATE TABLE invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
    product_id INTEGER REFERENCES products(id) ON DELETE RESTRICT,
    description TEXT NOT NULL,
    qty INTEGER NOT NULL CHECK (qty > 0),
    unit_price_cents INTEGER NOT NULL CHECK (unit_price_cents >= 0),
    line_total_cents INTEGER NOT NULL CHECK (line_total_cents >= 0),
    fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse')),
    cost_cents INTEGER,
    credited_qty INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    payment_date TEXT NOT NULL DEFAULT (datetime('now')),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    method TEXT NOT NULL CHECK (method IN ('cash', 'mobile_money')),
    reference_number TEXT,
    invoice_id INTEGER REFERENCES invoices(id) ON DELETE RESTRICT,
    sale_id INTEGER REFERENCES sales(id) ON DELETE RESTRICT,
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    is_reconciled INTEGER NOT NULL DEFAULT 0,
    CHECK (invoice_id IS NOT NULL OR sale_id IS NOT NULL)
);

-- One row, ever. Deleting the account behind the opening-balance-equity
-- setting is refused; the other default accounts fall back to NULL.
CREATE TABLE app_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    default_cash_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_mobile_money_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_revenue_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_ar_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_usd_to_sos_rate REAL,
    low_stock_threshold INTEGER,
    default_ap_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_inventory_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_cogs_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    logo_path TEXT,
    business_name TEXT,
    default_discount_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    default_general_expense_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    business_address TEXT,
    business_phone TEXT,
    tax_id TEXT,
    default_opening_balance_equity_account_id INTEGER REFERENCES accounts(id),
    device_identifier TEXT
);

INSERT INTO app_settings (id) VALUES (1);

CREATE TABLE suppliers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT,
    balance_cents INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE purchase_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    supplier_id INTEGER NOT NULL REFERENCES suppliers(id) ON DELETE RESTRICT,
    order_date TEXT NOT NULL DEFAULT (datetime('now')),
    total_cents INTEGER NOT NULL CHECK (total_cents >= 0),
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'received', 'void')),
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE purchase_order_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchase_order_id INTEGER NOT NULL REFERENCES purchase_orders(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
    qty INTEGER NOT NULL CHECK (qty > 0),
    unit_cost_cents INTEGER NOT NULL CHECK (unit_cost_cents >= 0),
    line_total_cents INTEGER NOT NULL CHECK (line_total_cents >= 0),
    returned_qty INTEGER NOT NULL DEFAULT 0,
    fulfillment_location TEXT NOT NULL DEFAULT 'store' CHECK (fulfillment_location IN ('store', 'warehouse'))
);

-- token holds the SHA-256 hex digest of the device's token, never the token.
CREATE TABLE authorized_devices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_name TEXT NOT NULL,
    token TEXT NOT NULL UNIQUE,
    revoked INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE sms_payment_notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    amount_cents INTEGER NOT NULL,
    sender_number TEXT NOT NULL,
    sms_timestamp TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    matched_sale_id INTEGER REFERENCES sales(id) ON DELETE SET NULL,
    received_at TEXT NOT NULL DEFAULT (datetime('now')),
    matched_type TEXT CHECK (matched_type IN ('sale', 'invoice_payment')),
    matched_id INTEGER
);

CREATE TABLE refunds (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_id INTEGER NOT NULL REFERENCES sales(id) ON DELETE RESTRICT,
    refund_date TEXT NOT NULL,
    reason TEXT,
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_by INTEGER NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE refund_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    refund_id INTEGER NOT NULL REFERENCES refunds(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
    qty INTEGER NOT NULL CHECK (qty > 0)
);

CREATE TABLE stock_movements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
    qty_change INTEGER NOT NULL,
    reason TEXT NOT NULL CHECK (reason IN ('sale', 'manual_adjustment', 'purchase', 'correction', 'transfer', 'invoice', 'refund')),
    location TEXT NOT NULL DEFAULT 'store' CHECK (location IN ('store', 'warehouse')),
    reference_type TEXT,
    reference_id INTEGER,
    created_by INTEGER REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE customers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT NOT NULL,
    balance_cents INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    guarantor_name TEXT,
    guarantor_phone TEXT
);

CREATE TABLE credit_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES invoices(id) ON DELETE RESTRICT,
    credit_date TEXT NOT NULL,
    reason TEXT,
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_by INTEGER NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Each line names the invoice line it credits: an invoice may hold several
-- lines of one product, or free-text lines with none.
CREATE TABLE credit_note_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    credit_note_id INTEGER NOT NULL REFERENCES credit_notes(id) ON DELETE CASCADE,
    invoice_item_id INTEGER NOT NULL REFERENCES invoice_items(id) ON DELETE RESTRICT,
    qty INTEGER NOT NULL CHECK (qty > 0)
);

CREATE TABLE purchase_order_returns (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchase_order_id INTEGER NOT NULL REFERENCES purchase_orders(id) ON DELETE RESTRICT,
    return_date TEXT NOT NULL,
    reason TEXT,
    journal_entry_id INTEGER REFERENCES journal_entries(id) ON DELETE RESTRICT,
    created_by INTEGER NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE purchase_order_return_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    return_id INTEGER NOT NULL REFERENCES purchase_order_returns(id) ON DELETE CASCADE,
    purchase_order_item_id INTEGER NOT NULL REFERENCES purchase_order_items(id) ON DELETE RESTRICT,
    qty INTEGER NOT NULL CHECK (qty > 0)
);

-- source_id names a row of the table that source_type names, so it can carry
-- no foreign key; it is NULL for transfers and manual entries.
CREATE TABLE journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_date TEXT NOT NULL,
    memo TEXT,
    currency TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'SOS')),
    source_type TEXT CHECK (source_type IN ('sale', 'invoice', 'payment', 'manual', 'purchase_order', 'refund', 'transfer')),
    source_id INTEGER,
    created_by INTEGER REFERENCES users(id) ON DELETE RESTRICT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- The writer supplies every value, created_at included.
CREATE TABLE pending_error_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    error_type TEXT NOT NULL,
    message TEXT NOT NULL,
    stack_trace TEXT,
    context TEXT,
    app_version TEXT NOT NULL,
    os_platform TEXT NOT NULL,
    occurred_at TEXT NOT NULL,
    created_at TEXT NOT NULL
);

CREATE INDEX idx_accounts_parent ON accounts(parent_id);
CREATE INDEX idx_journal_lines_entry ON journal_lines(entry_id);
CREATE INDEX idx_journal_lines_account ON journal_lines(account_id);
CREATE INDEX idx_sales_customer ON sales(customer_id);
CREATE INDEX idx_sales_journal_entry ON sales(journal_entry_id);
CREATE INDEX idx_sale_items_sale ON sale_items(sale_id);
CREATE INDEX idx_sale_items_product ON sale_items(product_id);
CREATE INDEX idx_invoices_customer ON invoices(customer_id);
CREATE INDEX idx_invoice_items_invoice ON invoice_items(invoice_id);
CREATE INDEX idx_payments_invoice ON payments(invoice_id);
CREATE INDEX idx_payments_sale ON payments(sale_id);
CREATE INDEX idx_purchase_orders_supplier ON purchase_orders(supplier_id);
CREATE INDEX idx_purchase_order_items_po ON purchase_order_items(purchase_order_id);
CREATE INDEX idx_authorized_devices_token ON authorized_devices(token);
CREATE INDEX idx_sms_payment_notifications_matched ON sms_payment_notifications(matched_sale_id);
CREATE INDEX idx_refunds_sale ON refunds(sale_id);
CREATE INDEX idx_refund_items_refund ON refund_items(refund_id);
CREATE INDEX idx_stock_movements_product ON stock_movements(product_id);
CREATE INDEX idx_credit_notes_invoice ON credit_notes(invoice_id);
CREATE INDEX idx_credit_note_items_credit_note ON credit_note_items(credit_note_id);
CREATE INDEX idx_po_returns_po ON purchase_order_returns(purchase_order_id);
CREATE INDEX idx_po_return_items_return ON purchase_order_return_items(return_id);
