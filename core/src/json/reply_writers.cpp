// Field order and keys of every reply record; the order here is the order the
// window's screens and the other terminals read, so it is part of the contract.
#include "json/reply_writers.hpp"

namespace shop {

// Each overload in this file follows one pattern: begin_object opens an object on the shared
// writer, each chained field call appends one key in call order, and end_object closes it. Every
// begin_object therefore needs its own end_object before the overload returns, or later output
// lands inside an unclosed object.
void write_json(json::Writer& w, const User& user) {
    w.begin_object()
        .field("id", user.id)
        .field("name", user.name)
        .field("role", user.role)
        .field("is_active", user.is_active)
        .end_object();
}

// parent_id and is_active are written from the record exactly as held. This overload picks no
// defaults and checks nothing about the account tree.
void write_json(json::Writer& w, const Account& account) {
    w.begin_object()
        .field("id", account.id)
        .field("name", account.name)
        .field("account_type", account.account_type)
        .field("parent_id", account.parent_id)
        .field("is_active", account.is_active)
        .end_object();
}

// The token's digest never reaches this record, so nothing here can leak it.
void write_json(json::Writer& w, const AuthorizedDevice& device) {
    // Only four keys are written: id, device_name, created_at and revoked. A revoked device is
    // still listed, with revoked set, rather than being left out.
    w.begin_object()
        .field("id", device.id)
        .field("device_name", device.device_name)
        .field("created_at", device.created_at)
        .field("revoked", device.revoked)
        .end_object();
}

void write_json(json::Writer& w, const MobileMoneySource& source) {
    // The reply key is "type" while the member is kind, so renaming the member leaves the wire key
    // unchanged. A renamed key, though, would break any reader of "type".
    w.begin_object().field("type", source.kind).field("id", source.id).end_object();
}

void write_json(json::Writer& w, const HealthCheckIssue& issue) {
    // The key names check and description match the members one to one.
    w.begin_object().field("check", issue.check).field("description", issue.description).end_object();
}

void write_json(json::Writer& w, const HealthCheckReport& report) {
    // issues goes through the writer's field overload for the vector, which writes each element
    // with the HealthCheckIssue overload above it.
    w.begin_object().field("checked_at", report.checked_at).field("issues", report.issues).end_object();
}

void write_json(json::Writer& w, const BackupInfo& backup) {
    // size_bytes is an unsigned 64-bit count written as held. file_name carries no folder, so a
    // reader cannot rebuild a full path from this reply alone.
    w.begin_object()
        .field("file_name", backup.file_name)
        .field("created_at", backup.created_at)
        .field("size_bytes", backup.size_bytes)
        .end_object();
}

void write_json(json::Writer& w, const PairResponse& response) {
    // This is a single-key object whose token text is written verbatim.
    w.begin_object().field("token", response.token).end_object();
}

void write_json(json::Writer& w, const DebugLogEntry& entry) {
    // The reply order is seq, level, source, message, which matches the struct's declaration.
    // debug_log_entry_value further down builds the same four keys as a standalone value for the
    // outgoing request instead.
    w.begin_object()
        .field("seq", entry.seq)
        .field("level", entry.level)
        .field("source", entry.source)
        .field("message", entry.message)
        .end_object();
}

void write_json(json::Writer& w, const ImportSkippedRow& row) {
    // row_number is passed through unchanged, so it keeps whatever numbering the import used, and
    // the screen shows the same row number the import counted.
    w.begin_object().field("row_number", row.row_number).field("name", row.name).end_object();
}

void write_json(json::Writer& w, const ImportRowError& row) {
    // This has the same shape as a skipped row, except that reason takes the place of name.
    w.begin_object().field("row_number", row.row_number).field("reason", row.reason).end_object();
}

void write_json(json::Writer& w, const ImportResult& result) {
    // The count comes first, then the two lists. A run with nothing skipped and no errors still
    // writes both keys, each with whatever the writer emits for an empty vector.
    w.begin_object()
        .field("imported_count", result.imported_count)
        .field("skipped_duplicates", result.skipped_duplicates)
        .field("errors", result.errors)
        .end_object();
}

// The stored line id stays out: the screens name a line by its product.
void write_json(json::Writer& w, const SaleDetailItem& item) {
    // All eight amounts and quantities are written as stored. This writer does no arithmetic, so
    // line_total_cents is not recomputed from qty and unit_price_cents, and refunded_qty is not
    // checked against qty.
    w.begin_object()
        .field("product_id", item.product_id)
        .field("product_name", item.product_name)
        .field("qty", item.qty)
        .field("unit_price_cents", item.unit_price_cents)
        .field("line_total_cents", item.line_total_cents)
        .field("cost_cents", item.cost_cents)
        .field("refunded_qty", item.refunded_qty)
        .field("tax_cents", item.tax_cents)
        .end_object();
}

void write_json(json::Writer& w, const RefundItem& item) {
    // This record has only product_id, product_name and qty. Unlike a sale line, it carries no
    // prices or totals.
    w.begin_object()
        .field("product_id", item.product_id)
        .field("product_name", item.product_name)
        .field("qty", item.qty)
        .end_object();
}

void write_json(json::Writer& w, const Refund& refund) {
    // items comes between journal_entry_id and the four amounts. gross, discount, tax and total
    // pass through unchanged, and any relation among them is for the caller to keep.
    w.begin_object()
        .field("id", refund.id)
        .field("refund_date", refund.refund_date)
        .field("reason", refund.reason)
        .field("journal_entry_id", refund.journal_entry_id)
        .field("items", refund.items)
        .field("gross_cents", refund.gross_cents)
        .field("discount_cents", refund.discount_cents)
        .field("tax_cents", refund.tax_cents)
        .field("total_cents", refund.total_cents)
        .end_object();
}

void write_json(json::Writer& w, const SaleDetail& sale) {
    // The screens tell "never refunded" by null, so an empty list is written
    // as null too rather than as [].
    const bool has_refunds = sale.refunds && !sale.refunds->empty();
    // The chain stops after items because the next key depends on has_refunds. The three
    // statements together still write items, refunds, discount_cents in that order. For example,
    // refunds that are present but empty give "refunds": null, and two stored refunds give a
    // two-element array of Refund objects.
    w.begin_object()
        .field("id", sale.id)
        .field("sale_date", sale.sale_date)
        .field("customer_id", sale.customer_id)
        .field("cashier_id", sale.cashier_id)
        .field("total_cents", sale.total_cents)
        .field("currency", sale.currency)
        .field("payment_method", sale.payment_method)
        .field("reference_number", sale.reference_number)
        .field("items", sale.items);
    // When has_refunds is true, the optional is both engaged and non-empty, so dereferencing it
    // here is guarded by the test above.
    if (has_refunds) w.field("refunds", *sale.refunds);
    else w.field("refunds", nullptr);
    // The chain resumes on the same writer, so these keys follow refunds inside the object still
    // open from begin_object.
    w.field("discount_cents", sale.discount_cents)
        .field("tax_cents", sale.tax_cents)
        .field("tax_rate_bps", sale.tax_rate_bps)
        .end_object();
}

void write_json(json::Writer& w, const SaleSummary& sale) {
    // This is the short list form of a sale: it uses entry_date rather than sale_date and adds
    // customer_name. It carries no items or refunds.
    w.begin_object()
        .field("id", sale.id)
        .field("entry_date", sale.entry_date)
        .field("total_cents", sale.total_cents)
        .field("customer_name", sale.customer_name)
        .end_object();
}

void write_json(json::Writer& w, const InvoiceLine& line) {
    // Unlike SaleDetailItem, the invoice line keeps its id and adds description and
    // fulfillment_location. credited_qty plays the part that refunded_qty plays for sales.
    w.begin_object()
        .field("id", line.id)
        .field("description", line.description)
        .field("qty", line.qty)
        .field("unit_price_cents", line.unit_price_cents)
        .field("product_id", line.product_id)
        .field("product_name", line.product_name)
        .field("fulfillment_location", line.fulfillment_location)
        .field("cost_cents", line.cost_cents)
        .field("credited_qty", line.credited_qty)
        .field("tax_cents", line.tax_cents)
        .end_object();
}

void write_json(json::Writer& w, const Payment& payment) {
    // A payment has no id key. A payment is identified only by its date, amount, method and
    // reference.
    w.begin_object()
        .field("payment_date", payment.payment_date)
        .field("amount_cents", payment.amount_cents)
        .field("method", payment.method)
        .field("reference_number", payment.reference_number)
        .end_object();
}

void write_json(json::Writer& w, const CreditNoteItem& item) {
    // A credit-note line carries a description alongside the product, in the fourth-from-last
    // position before qty.
    w.begin_object()
        .field("product_id", item.product_id)
        .field("product_name", item.product_name)
        .field("description", item.description)
        .field("qty", item.qty)
        .end_object();
}

void write_json(json::Writer& w, const CreditNote& note) {
    // This mirrors the refund layout, with credit_date and no amount keys. The items list goes
    // through the CreditNoteItem overload.
    w.begin_object()
        .field("id", note.id)
        .field("credit_date", note.credit_date)
        .field("reason", note.reason)
        .field("journal_entry_id", note.journal_entry_id)
        .field("items", note.items)
        .end_object();
}

void write_json(json::Writer& w, const InvoiceDetail& invoice) {
    // customer_name sits third here, while InvoiceSummary puts it after created_at. Readers of the
    // two replies cannot rely on the same key positions. payments and credit_notes are lists
    // written through their own overloads.
    w.begin_object()
        .field("id", invoice.id)
        .field("customer_id", invoice.customer_id)
        .field("customer_name", invoice.customer_name)
        .field("invoice_date", invoice.invoice_date)
        .field("due_date", invoice.due_date)
        .field("total_cents", invoice.total_cents)
        .field("amount_paid_cents", invoice.amount_paid_cents)
        .field("amount_credited_cents", invoice.amount_credited_cents)
        .field("currency", invoice.currency)
        .field("status", invoice.status)
        .field("items", invoice.items)
        .field("payments", invoice.payments)
        .field("discount_cents", invoice.discount_cents)
        .field("credit_notes", invoice.credit_notes)
        .field("tax_cents", invoice.tax_cents)
        .field("tax_rate_bps", invoice.tax_rate_bps)
        .end_object();
}

void write_json(json::Writer& w, const InvoiceSummary& invoice) {
    // The summary adds created_at and the paid, discount and credited amounts, but has no tax keys
    // and no lists. amount_credited_cents comes last.
    w.begin_object()
        .field("id", invoice.id)
        .field("customer_id", invoice.customer_id)
        .field("invoice_date", invoice.invoice_date)
        .field("due_date", invoice.due_date)
        .field("total_cents", invoice.total_cents)
        .field("currency", invoice.currency)
        .field("status", invoice.status)
        .field("created_at", invoice.created_at)
        .field("customer_name", invoice.customer_name)
        .field("amount_paid_cents", invoice.amount_paid_cents)
        .field("discount_cents", invoice.discount_cents)
        .field("amount_credited_cents", invoice.amount_credited_cents)
        .end_object();
}

void write_json(json::Writer& w, const Invoice& invoice) {
    // The plain invoice has the tax keys but none of the paid or credited amounts, and no
    // customer_name.
    w.begin_object()
        .field("id", invoice.id)
        .field("customer_id", invoice.customer_id)
        .field("invoice_date", invoice.invoice_date)
        .field("due_date", invoice.due_date)
        .field("total_cents", invoice.total_cents)
        .field("currency", invoice.currency)
        .field("status", invoice.status)
        .field("discount_cents", invoice.discount_cents)
        .field("tax_cents", invoice.tax_cents)
        .field("tax_rate_bps", invoice.tax_rate_bps)
        .end_object();
}

void write_json(json::Writer& w, const ArAgingRow& row) {
    // The five age buckets and total_cents are written as held. This overload does not sum the
    // buckets into the total.
    w.begin_object()
        .field("customer_id", row.customer_id)
        .field("customer_name", row.customer_name)
        .field("current_cents", row.current_cents)
        .field("days_1_30_cents", row.days_1_30_cents)
        .field("days_31_60_cents", row.days_31_60_cents)
        .field("days_61_90_cents", row.days_61_90_cents)
        .field("days_90_plus_cents", row.days_90_plus_cents)
        .field("total_cents", row.total_cents)
        .end_object();
}

void write_json(json::Writer& w, const PurchaseOrderItem& item) {
    // A purchase line keeps its id, unlike a refund or credit-note line. returned_qty comes before
    // fulfillment_location.
    w.begin_object()
        .field("id", item.id)
        .field("product_id", item.product_id)
        .field("product_name", item.product_name)
        .field("qty", item.qty)
        .field("unit_cost_cents", item.unit_cost_cents)
        .field("returned_qty", item.returned_qty)
        .field("fulfillment_location", item.fulfillment_location)
        .end_object();
}

void write_json(json::Writer& w, const PurchaseOrderReturnItem& item) {
    // This has the same three keys as RefundItem, in the same order.
    w.begin_object()
        .field("product_id", item.product_id)
        .field("product_name", item.product_name)
        .field("qty", item.qty)
        .end_object();
}

void write_json(json::Writer& w, const PurchaseOrderReturn& order_return) {
    // Each entry in items is written by the PurchaseOrderReturnItem overload just above.
    w.begin_object()
        .field("id", order_return.id)
        .field("return_date", order_return.return_date)
        .field("reason", order_return.reason)
        .field("journal_entry_id", order_return.journal_entry_id)
        .field("items", order_return.items)
        .end_object();
}

void write_json(json::Writer& w, const PurchaseOrderDetail& order) {
    // The detail form adds supplier_name, items and returns to the plain PurchaseOrder keys.
    // supplier_name is inserted right after supplier_id.
    w.begin_object()
        .field("id", order.id)
        .field("supplier_id", order.supplier_id)
        .field("supplier_name", order.supplier_name)
        .field("order_date", order.order_date)
        .field("total_cents", order.total_cents)
        .field("currency", order.currency)
        .field("status", order.status)
        .field("items", order.items)
        .field("returns", order.returns)
        .end_object();
}

void write_json(json::Writer& w, const PurchaseOrder& order) {
    // This is the list form: six scalar keys with no supplier name and no lines.
    w.begin_object()
        .field("id", order.id)
        .field("supplier_id", order.supplier_id)
        .field("order_date", order.order_date)
        .field("total_cents", order.total_cents)
        .field("currency", order.currency)
        .field("status", order.status)
        .end_object();
}

void write_json(json::Writer& w, const Product& product) {
    // The two quantities, stock_qty and warehouse_qty, are written separately. This writer neither
    // adds them together nor compares them with anything.
    w.begin_object()
        .field("id", product.id)
        .field("sku", product.sku)
        .field("name", product.name)
        .field("price_cents", product.price_cents)
        .field("cost_cents", product.cost_cents)
        .field("currency", product.currency)
        .field("stock_qty", product.stock_qty)
        .field("warehouse_qty", product.warehouse_qty)
        .field("is_active", product.is_active)
        .field("is_taxable", product.is_taxable)
        .end_object();
}

void write_json(json::Writer& w, const StockMovement& movement) {
    // qty_change and reason are written as stored. This overload does not check that the
    // movement's sign agrees with its reason.
    w.begin_object()
        .field("id", movement.id)
        .field("qty_change", movement.qty_change)
        .field("reason", movement.reason)
        .field("created_at", movement.created_at)
        .end_object();
}

void write_json(json::Writer& w, const Customer& customer) {
    // The guarantor fields follow the balance and currency. CustomerDetail below repeats these
    // seven keys by hand.
    w.begin_object()
        .field("id", customer.id)
        .field("name", customer.name)
        .field("phone", customer.phone)
        .field("balance_cents", customer.balance_cents)
        .field("currency", customer.currency)
        .field("guarantor_name", customer.guarantor_name)
        .field("guarantor_phone", customer.guarantor_phone)
        .end_object();
}

void write_json(json::Writer& w, const CustomerInvoice& invoice) {
    // amount_credited_cents comes after status here. In InvoiceSummary it is the last key, and
    // status sits elsewhere.
    w.begin_object()
        .field("id", invoice.id)
        .field("invoice_date", invoice.invoice_date)
        .field("due_date", invoice.due_date)
        .field("total_cents", invoice.total_cents)
        .field("amount_paid_cents", invoice.amount_paid_cents)
        .field("status", invoice.status)
        .field("amount_credited_cents", invoice.amount_credited_cents)
        .end_object();
}

// One flat object: the customer's own fields, then its invoices.
void write_json(json::Writer& w, const CustomerDetail& detail) {
    // The customer's seven keys are copied from the Customer overload rather than nested under
    // their own key. If that overload changes, this list must change with it, or the two replies
    // will differ.
    const Customer& customer = detail.customer;
    w.begin_object()
        .field("id", customer.id)
        .field("name", customer.name)
        .field("phone", customer.phone)
        .field("balance_cents", customer.balance_cents)
        .field("currency", customer.currency)
        .field("guarantor_name", customer.guarantor_name)
        .field("guarantor_phone", customer.guarantor_phone)
        .field("invoices", detail.invoices)
        .end_object();
}

void write_json(json::Writer& w, const Supplier& supplier) {
    // A supplier has the same first five keys as a customer, with no guarantor fields.
    w.begin_object()
        .field("id", supplier.id)
        .field("name", supplier.name)
        .field("phone", supplier.phone)
        .field("balance_cents", supplier.balance_cents)
        .field("currency", supplier.currency)
        .end_object();
}

void write_json(json::Writer& w, const SmsPaymentNotification& notification) {
    // idempotency_key and match_reason go out in the reply along with matched_sale_id. The screens
    // can therefore see why an SMS was matched, and against which sale.
    w.begin_object()
        .field("id", notification.id)
        .field("amount_cents", notification.amount_cents)
        .field("sender_number", notification.sender_number)
        .field("sms_timestamp", notification.sms_timestamp)
        .field("idempotency_key", notification.idempotency_key)
        .field("matched_sale_id", notification.matched_sale_id)
        .field("received_at", notification.received_at)
        .field("match_reason", notification.match_reason)
        .end_object();
}

void write_json(json::Writer& w, const MobileMoneyTransaction& transaction) {
    // source goes through the writer's field overload for its type. For a MobileMoneySource, that
    // is the two-key object written further up.
    w.begin_object()
        .field("source", transaction.source)
        .field("date", transaction.date)
        .field("amount_cents", transaction.amount_cents)
        .field("reference_number", transaction.reference_number)
        .field("is_reconciled", transaction.is_reconciled)
        .end_object();
}

void write_json(json::Writer& w, const JournalEntryDetailLine& line) {
    // Each line carries both debit_cents and credit_cents as stored. The writer does not enforce
    // that only one of them is non-zero.
    w.begin_object()
        .field("account_id", line.account_id)
        .field("account_name", line.account_name)
        .field("debit_cents", line.debit_cents)
        .field("credit_cents", line.credit_cents)
        .end_object();
}

void write_json(json::Writer& w, const JournalEntryDetail& entry) {
    // The detail form carries source_id, related_sale_id, created_by and the full lines list. Its
    // totals are left for the reader to add up from lines.
    w.begin_object()
        .field("id", entry.id)
        .field("entry_date", entry.entry_date)
        .field("memo", entry.memo)
        .field("source_type", entry.source_type)
        .field("source_id", entry.source_id)
        .field("related_sale_id", entry.related_sale_id)
        .field("created_by", entry.created_by)
        .field("lines", entry.lines)
        .end_object();
}

void write_json(json::Writer& w, const JournalEntryPageItem& entry) {
    // The page form has no source_id and no lines. Instead it has precomputed debit and credit
    // totals plus a single amount_cents.
    w.begin_object()
        .field("id", entry.id)
        .field("entry_date", entry.entry_date)
        .field("memo", entry.memo)
        .field("source_type", entry.source_type)
        .field("created_by", entry.created_by)
        .field("total_debit_cents", entry.total_debit_cents)
        .field("total_credit_cents", entry.total_credit_cents)
        .field("amount_cents", entry.amount_cents)
        .end_object();
}

void write_json(json::Writer& w, const JournalEntrySummary& entry) {
    // The summary has source_id and both totals, but no created_by and no amount_cents.
    w.begin_object()
        .field("id", entry.id)
        .field("entry_date", entry.entry_date)
        .field("memo", entry.memo)
        .field("source_type", entry.source_type)
        .field("source_id", entry.source_id)
        .field("total_debit_cents", entry.total_debit_cents)
        .field("total_credit_cents", entry.total_credit_cents)
        .end_object();
}

void write_json(json::Writer& w, const AccountLedgerLine& line) {
    // A ledger line names its entry by entry_id, with the same date and memo keys the entry forms
    // use.
    w.begin_object()
        .field("entry_id", line.entry_id)
        .field("entry_date", line.entry_date)
        .field("memo", line.memo)
        .field("debit_cents", line.debit_cents)
        .field("credit_cents", line.credit_cents)
        .end_object();
}

void write_json(json::Writer& w, const TrialBalanceRow& row) {
    // The keys are total_debits and total_credits, without the _cents suffix the other amount keys
    // carry. Readers must use these exact names.
    w.begin_object()
        .field("account_id", row.account_id)
        .field("total_debits", row.total_debits)
        .field("total_credits", row.total_credits)
        .end_object();
}

void write_json(json::Writer& w, const AccountBalance& line) {
    // This is one account line inside a balance sheet list, written for each element of assets,
    // liabilities and equity_accounts.
    w.begin_object()
        .field("account_id", line.account_id)
        .field("account_name", line.account_name)
        .field("balance_cents", line.balance_cents)
        .end_object();
}

void write_json(json::Writer& w, const BalanceSheet& sheet) {
    // Each list is followed by its own total. All totals, including current_earnings_cents and the
    // combined liabilities-and-equity figure, are written as held and are not computed here.
    w.begin_object()
        .field("as_of_date", sheet.as_of_date)
        .field("assets", sheet.assets)
        .field("total_assets_cents", sheet.total_assets_cents)
        .field("liabilities", sheet.liabilities)
        .field("total_liabilities_cents", sheet.total_liabilities_cents)
        .field("equity_accounts", sheet.equity_accounts)
        .field("total_equity_cents", sheet.total_equity_cents)
        .field("current_earnings_cents", sheet.current_earnings_cents)
        .field("total_liabilities_and_equity_cents", sheet.total_liabilities_and_equity_cents)
        .end_object();
}

void write_json(json::Writer& w, const AccountAmount& line) {
    // This is the account line of the income statement's two lists. It has the same shape as
    // AccountBalance, except that amount_cents replaces balance_cents.
    w.begin_object()
        .field("account_id", line.account_id)
        .field("account_name", line.account_name)
        .field("amount_cents", line.amount_cents)
        .end_object();
}

void write_json(json::Writer& w, const IncomeStatement& statement) {
    // The seven scalar figures come first, from revenue down to net income, and the two account
    // lists come last. This writer does not check that net revenue or profit follow from the other
    // figures.
    w.begin_object()
        .field("start_date", statement.start_date)
        .field("end_date", statement.end_date)
        .field("revenue_cents", statement.revenue_cents)
        .field("discount_cents", statement.discount_cents)
        .field("net_revenue_cents", statement.net_revenue_cents)
        .field("cogs_cents", statement.cogs_cents)
        .field("gross_profit_cents", statement.gross_profit_cents)
        .field("operating_expenses_cents", statement.operating_expenses_cents)
        .field("net_income_cents", statement.net_income_cents)
        .field("revenue_accounts", statement.revenue_accounts)
        .field("expense_accounts", statement.expense_accounts)
        .end_object();
}

void write_json(json::Writer& w, const EquityStatement& statement) {
    // Beginning, net income, contributions, draws and ending equity are written as five
    // independent numbers. Nothing here reconciles them.
    w.begin_object()
        .field("start_date", statement.start_date)
        .field("end_date", statement.end_date)
        .field("beginning_equity_cents", statement.beginning_equity_cents)
        .field("net_income_cents", statement.net_income_cents)
        .field("contributions_cents", statement.contributions_cents)
        .field("draws_cents", statement.draws_cents)
        .field("ending_equity_cents", statement.ending_equity_cents)
        .end_object();
}

void write_json(json::Writer& w, const CashFlowBySource& line) {
    // Each by_source entry pairs a source_type with its net cash.
    w.begin_object().field("source_type", line.source_type).field("net_cash_cents", line.net_cash_cents).end_object();
}

void write_json(json::Writer& w, const CashFlowStatement& statement) {
    // by_source sits between beginning_cash_cents and net_change_cents. net_change_cents and
    // ending_cash_cents are written as held, not derived from the list.
    w.begin_object()
        .field("start_date", statement.start_date)
        .field("end_date", statement.end_date)
        .field("beginning_cash_cents", statement.beginning_cash_cents)
        .field("by_source", statement.by_source)
        .field("net_change_cents", statement.net_change_cents)
        .field("ending_cash_cents", statement.ending_cash_cents)
        .end_object();
}

// The writer puts out a rate that is not finite as null, so a bad stored
// value never produces text the page cannot parse.
void write_json(json::Writer& w, const AppSettings& settings) {
    // There are twenty-one keys. Account ids, business details and tax fields are interleaved
    // rather than grouped, and because key order is part of the contract, that interleaving has to
    // stay as it is.
    w.begin_object()
        .field("default_cash_account_id", settings.default_cash_account_id)
        .field("default_mobile_money_account_id", settings.default_mobile_money_account_id)
        .field("default_revenue_account_id", settings.default_revenue_account_id)
        .field("default_ar_account_id", settings.default_ar_account_id)
        .field("default_usd_to_sos_rate", settings.default_usd_to_sos_rate)
        .field("low_stock_threshold", settings.low_stock_threshold)
        .field("default_ap_account_id", settings.default_ap_account_id)
        .field("default_inventory_account_id", settings.default_inventory_account_id)
        .field("default_cogs_account_id", settings.default_cogs_account_id)
        .field("logo_path", settings.logo_path)
        .field("business_name", settings.business_name)
        .field("default_discount_account_id", settings.default_discount_account_id)
        .field("default_general_expense_account_id", settings.default_general_expense_account_id)
        .field("business_address", settings.business_address)
        .field("business_phone", settings.business_phone)
        .field("tax_id", settings.tax_id)
        .field("default_opening_balance_equity_account_id", settings.default_opening_balance_equity_account_id)
        .field("device_identifier", settings.device_identifier)
        .field("tax_rate_bps", settings.tax_rate_bps)
        .field("tax_label", settings.tax_label)
        .field("default_tax_payable_account_id", settings.default_tax_payable_account_id)
        .end_object();
}

// ---- JSON values for the request bodies sent to the vendor's server.

json::Value debug_log_entry_value(const DebugLogEntry& entry) {
    // This builds a standalone json::Value, rather than streaming through a Writer, so the result
    // can be kept and placed inside a larger request body. It uses the same four keys as the reply
    // form.
    return json::Object{
        {"seq", json::Value(entry.seq)},
        {"level", json::Value(entry.level)},
        {"source", json::Value(entry.source)},
        {"message", json::Value(entry.message)},
    };
}

json::Value debug_log_value(const std::vector<DebugLogEntry>& entries) {
    // The array is reserved to the input's size, so the push_back loop never reallocates. An empty
    // input yields an empty array.
    json::Array items;
    items.reserve(entries.size());
    for (const auto& entry : entries) items.push_back(debug_log_entry_value(entry));
    return items;
}

namespace {

// An absent optional becomes JSON null. An engaged one is written as its text even when that text
// is empty, so only absence gives null.
json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value(nullptr);
}

}  // namespace

// stack_trace and context are always present as keys, either null or text, so the receiving side
// sees the same seven keys for every report.
json::Value error_report_payload(const ErrorReport& report) {
    return json::Object{
        {"error_type", json::Value(report.error_type)},
        {"message", json::Value(report.message)},
        {"stack_trace", optional_text(report.stack_trace)},
        {"context", optional_text(report.context)},
        {"app_version", json::Value(report.app_version)},
        {"os_platform", json::Value(report.os_platform)},
        {"occurred_at", json::Value(report.occurred_at)},
    };
}

json::Value error_report_payloads(const std::vector<ErrorReport>& reports) {
    // The array is built in input order with one payload per report. An empty queue gives an empty
    // array rather than null.
    json::Array items;
    items.reserve(reports.size());
    for (const auto& report : reports) items.push_back(error_report_payload(report));
    return items;
}

}  // namespace shop
