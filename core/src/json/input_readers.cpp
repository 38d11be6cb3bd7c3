// Keys, declared order and presence of every input record. A field read with
// `field` is required, or optional when its member is an optional; `field_or`
// gives the value a missing key (or a short array) takes. A rule after the
// member holds every text, amount, quantity and date to its bounds, so no
// command can store one past them. `amount_ceiling` and `quantity_ceiling`
// check the high end only where the service refuses the low side in its own
// words ("discount cannot be negative").
#include "json/input_readers.hpp"

#include <optional>

namespace shop::json {

namespace {

// A named std::nullopt, used as the field_or default of optional members: is_taxable, the customer
// and supplier accounts and their offset accounts, and default_tax_payable_account_id. A missing
// key, or an array that stops before the element, leaves the member empty. An optional member read
// with plain field does not let a short array through. Other records spell the same default as
// std::nullopt or as an empty std::optional, with the same result.
constexpr std::nullopt_t absent = std::nullopt;

}  // namespace

// A short local name for SHOP_RECORD_FIELDS, undefined again at the end of the file. In each use
// the member pointers name the record as R, and the order of the field entries is the order of
// that record's array form. Adding a member anywhere but last shifts every later element of the
// array, so arrays sent in the old order would put values into the wrong members. A rule written
// after the member pointer bounds that value, and secret keeps the value out of that field's
// refusal.
#define SHOP_FIELDS SHOP_RECORD_FIELDS

// ---- Sales and refunds

SHOP_FIELDS(NewSaleInput,
            field("entry_date", &R::entry_date, calendar_date),
            field("cashier_id", &R::cashier_id),
            field("customer_id", &R::customer_id),
            field("items", &R::items),
            field("payment_method", &R::payment_method),
            field("payment_account_id", &R::payment_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("currency", &R::currency),
            field("reference_number", &R::reference_number, short_text),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("discount_cents", &R::discount_cents, amount_ceiling),
            field("fulfillment_location", &R::fulfillment_location, short_text),
            field_or("idempotency_key", &R::idempotency_key, std::nullopt, short_text))

// A sale's line has no default location: the register always names one.
SHOP_FIELDS(SaleLineItemInput,
            field("product_id", &R::product_id),
            field("qty", &R::qty, quantity),
            field("fulfillment_location", &R::fulfillment_location))

SHOP_FIELDS(GetSaleDetailInput, field("entryId", &R::entry_id))

SHOP_FIELDS(NewRefundInput,
            field("sale_id", &R::sale_id),
            field("items", &R::items),
            field("reason", &R::reason, long_text),
            field("entry_date", &R::entry_date, calendar_date),
            field("payment_account_id", &R::payment_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(RefundLineItemInput,
            field("product_id", &R::product_id),
            field("qty", &R::qty, quantity_ceiling),
            field_or("fulfillment_location", &R::fulfillment_location, FulfillmentLocation::Store))

// ---- Staff
//
// A record that carries a PIN or token hides the value in every field's
// refusal: in the array form a value out of place may be the secret itself.

SHOP_FIELDS(NewUserInput,
            field("name", &R::name, short_text, secret),
            field("pin", &R::pin, secret),
            field("role", &R::role, secret))

SHOP_FIELDS(FirstUserInput,
            field("name", &R::name, short_text, secret),
            field("pin", &R::pin, secret))

SHOP_FIELDS(ReactivateUserInput,
            field("user_id", &R::user_id, secret),
            field("pin", &R::pin, secret))

// ---- Accounts, journal and statements

SHOP_FIELDS(NewAccountInput,
            field("name", &R::name, short_text),
            field("account_type", &R::account_type),
            field("parent_id", &R::parent_id))

SHOP_FIELDS(NewJournalEntryInput,
            field("entry_date", &R::entry_date, calendar_date),
            field("memo", &R::memo, long_text),
            field("currency", &R::currency),
            field("lines", &R::lines),
            field("created_by", &R::created_by))

SHOP_FIELDS(JournalLineInput,
            field("account_id", &R::account_id),
            field("debit_cents", &R::debit_cents, amount),
            field("credit_cents", &R::credit_cents, amount))

SHOP_FIELDS(Journalentrydetailinput, field("entryId", &R::entry_id))

SHOP_FIELDS(FundTransferInput,
            field("from_account_id", &R::from_account_id),
            field("to_account_id", &R::to_account_id),
            field("amount_cents", &R::amount_cents, amount_ceiling),
            field("entry_date", &R::entry_date, calendar_date),
            field("memo", &R::memo, long_text),
            field("created_by", &R::created_by))

SHOP_FIELDS(IncomeStatementInput,
            field("start_date", &R::start_date, calendar_date),
            field("end_date", &R::end_date, calendar_date),
            field("cogs_account_id", &R::cogs_account_id),
            // A shop without a discount account must still see its income statement.
            field_or("discount_account_id", &R::discount_account_id, std::optional<std::int64_t>{}))

SHOP_FIELDS(BalanceSheetInput, field("as_of_date", &R::as_of_date, calendar_date))

SHOP_FIELDS(CashFlowInput,
            field("start_date", &R::start_date, calendar_date),
            field("end_date", &R::end_date, calendar_date),
            field("cash_account_id", &R::cash_account_id),
            field("mobile_money_account_id", &R::mobile_money_account_id))

SHOP_FIELDS(EquityStatementInput,
            field("start_date", &R::start_date, calendar_date),
            field("end_date", &R::end_date, calendar_date))

// ---- Invoices and credit notes

SHOP_FIELDS(NewInvoiceInput,
            field("customer_id", &R::customer_id),
            field("invoice_date", &R::invoice_date, calendar_date),
            field("due_date", &R::due_date, calendar_date),
            field("currency", &R::currency),
            field("discount_cents", &R::discount_cents, amount_ceiling),
            field("items", &R::items))

SHOP_FIELDS(InvoiceLineItemInput,
            field("description", &R::description, long_text),
            field("qty", &R::qty, quantity),
            field("unit_price_cents", &R::unit_price_cents, amount),
            field("product_id", &R::product_id),
            field("product_name", &R::product_name, short_text),
            field_or("fulfillment_location", &R::fulfillment_location, FulfillmentLocation::Store))

// Sending and voiding carry the same accounts in different orders; the array
// forms depend on it.
SHOP_FIELDS(SendInvoiceInput,
            field("invoice_id", &R::invoice_id),
            field("entry_date", &R::entry_date, calendar_date),
            field("ar_account_id", &R::ar_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by),
            field("discount_account_id", &R::discount_account_id))

SHOP_FIELDS(VoidInvoiceInput,
            field("invoice_id", &R::invoice_id),
            field("entry_date", &R::entry_date, calendar_date),
            field("ar_account_id", &R::ar_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(RecordPaymentInput,
            field("invoice_id", &R::invoice_id),
            field("payment_date", &R::payment_date, calendar_date),
            field("amount_cents", &R::amount_cents, amount_ceiling),
            field("currency", &R::currency),
            field("method", &R::method),
            field("reference_number", &R::reference_number, short_text),
            field("ar_account_id", &R::ar_account_id),
            field("payment_account_id", &R::payment_account_id),
            field("created_by", &R::created_by),
            field("matched_notification_id", &R::matched_notification_id))

SHOP_FIELDS(NewCreditNoteInput,
            field("invoice_id", &R::invoice_id),
            field("items", &R::items),
            field("reason", &R::reason, long_text),
            field("entry_date", &R::entry_date, calendar_date),
            field("ar_account_id", &R::ar_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(CreditNoteLineItemInput,
            field("invoice_item_id", &R::invoice_item_id),
            field("qty", &R::qty, quantity_ceiling))

// ---- Products and stock

// is_taxable is defaulted as well as optional, so a nine-element array reads.
SHOP_FIELDS(NewProductInput,
            field("sku", &R::sku, short_text),
            field("name", &R::name, short_text),
            field("price_cents", &R::price_cents, amount),
            field("cost_cents", &R::cost_cents, amount),
            field("currency", &R::currency),
            field("stock_qty", &R::stock_qty, quantity_ceiling),
            field("opening_stock_offset_account_id", &R::opening_stock_offset_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by),
            field_or("is_taxable", &R::is_taxable, absent))

SHOP_FIELDS(UpdateProductInput,
            field("id", &R::id),
            field("sku", &R::sku, short_text),
            field("name", &R::name, short_text),
            field("price_cents", &R::price_cents, amount),
            field("cost_cents", &R::cost_cents, amount),
            field_or("is_taxable", &R::is_taxable, absent))

SHOP_FIELDS(AdjustStockInput,
            field("product_id", &R::product_id),
            field("qty_change", &R::qty_change, signed_quantity),
            field("reason", &R::reason),
            field("offset_account_id", &R::offset_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(TransferStockInput,
            field("product_id", &R::product_id),
            field("qty", &R::qty, quantity_ceiling),
            field("direction", &R::direction),
            field("created_by", &R::created_by))

// ---- Customers and suppliers

// The accounts and the opening balance are defaulted, so a short array lets
// them take their defaults and fails on created_by.
SHOP_FIELDS(NewCustomerInput,
            field("name", &R::name, short_text),
            field("phone", &R::phone, short_text),
            field("currency", &R::currency),
            field("guarantor_name", &R::guarantor_name, short_text),
            field("guarantor_phone", &R::guarantor_phone, short_text),
            field_or("ar_account_id", &R::ar_account_id, absent),
            field_or("opening_balance_offset_account_id", &R::opening_balance_offset_account_id, absent),
            field_or("opening_balance_cents", &R::opening_balance_cents, 0, amount_ceiling),
            field("created_by", &R::created_by))

SHOP_FIELDS(CustomerUpdate,
            field("id", &R::id),
            field("name", &R::name, short_text),
            field("phone", &R::phone, short_text),
            field("guarantor_name", &R::guarantor_name, short_text),
            field("guarantor_phone", &R::guarantor_phone, short_text))

SHOP_FIELDS(GetCustomerDetailInput, field("customerId", &R::customer_id))

SHOP_FIELDS(NewSupplierInput,
            field("name", &R::name, short_text),
            field("phone", &R::phone, short_text),
            field("currency", &R::currency),
            field_or("ap_account_id", &R::ap_account_id, absent),
            field_or("opening_balance_offset_account_id", &R::opening_balance_offset_account_id, absent),
            field_or("opening_balance_cents", &R::opening_balance_cents, 0, amount_ceiling),
            field("created_by", &R::created_by))

// ---- Purchase orders and returns

SHOP_FIELDS(NewPurchaseOrderInput,
            field("supplier_id", &R::supplier_id),
            field("order_date", &R::order_date, calendar_date),
            field("currency", &R::currency),
            field("items", &R::items),
            field("created_by", &R::created_by))

SHOP_FIELDS(PurchaseOrderLineItemInput,
            field("product_id", &R::product_id),
            field("qty", &R::qty, quantity),
            field("unit_cost_cents", &R::unit_cost_cents, amount))

SHOP_FIELDS(ReceivePurchaseOrderInput,
            field("po_id", &R::po_id),
            field("entry_date", &R::entry_date, calendar_date),
            field("ap_account_id", &R::ap_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by),
            field_or("item_locations", &R::item_locations, std::vector<ReceiveLineLocationInput>{}))

SHOP_FIELDS(ReceiveLineLocationInput,
            field("purchase_order_item_id", &R::purchase_order_item_id),
            field_or("fulfillment_location", &R::fulfillment_location, FulfillmentLocation::Store))

SHOP_FIELDS(NewPurchaseOrderReturnInput,
            field("purchase_order_id", &R::purchase_order_id),
            field("items", &R::items),
            field("reason", &R::reason, long_text),
            field("entry_date", &R::entry_date, calendar_date),
            field("ap_account_id", &R::ap_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(PurchaseOrderReturnLineItemInput,
            field("purchase_order_item_id", &R::purchase_order_item_id),
            field("qty", &R::qty, quantity_ceiling))

// ---- Payment notifications and reconciliation

SHOP_FIELDS(NewSmsPaymentNotification,
            field("amount_cents", &R::amount_cents, positive_amount),
            field("sender_number", &R::sender_number, short_text),
            // Shown beside the sale it may pay for, so it must be a real moment.
            field("sms_timestamp", &R::sms_timestamp, rfc3339_time),
            field("idempotency_key", &R::idempotency_key, short_text))

SHOP_FIELDS(MatchSmsPaymentInput,
            field("notification_id", &R::notification_id),
            field("sale_id", &R::sale_id))

SHOP_FIELDS(MarkReconciledInput,
            field("source", &R::source),
            field("reconciled", &R::reconciled))

// ---- Paged lists

SHOP_FIELDS(PageRequest,
            field("page", &R::page),
            field("page_size", &R::page_size),
            field("search", &R::search, short_text),
            field("sort_by", &R::sort_by, short_text),
            field("sort_order", &R::sort_order, short_text),
            field("filters", &R::filters),
            field("start_date", &R::start_date, calendar_date),
            field("end_date", &R::end_date, calendar_date))

SHOP_FIELDS(FilterPair,
            field("field", &R::field, short_text),
            field("value", &R::value, short_text))

// ---- Spreadsheet imports

SHOP_FIELDS(ImportProductsBytesInput,
            field("fileBase64", &R::file_base64),
            field("created_by", &R::created_by),
            field("inventory_account_id", &R::inventory_account_id),
            field("offset_account_id", &R::offset_account_id))

SHOP_FIELDS(ImportCustomersBytesInput,
            field("fileBase64", &R::file_base64),
            field("created_by", &R::created_by),
            field("ar_account_id", &R::ar_account_id),
            field("offset_account_id", &R::offset_account_id))

SHOP_FIELDS(ImportSuppliersBytesInput,
            field("fileBase64", &R::file_base64),
            field("created_by", &R::created_by),
            field("ap_account_id", &R::ap_account_id),
            field("offset_account_id", &R::offset_account_id))

// ---- Settings and reports

// Every field may be left out of the object; an array may stop after the
// eighteenth element, the last three taking their defaults.
SHOP_FIELDS(AppSettings,
            field("default_cash_account_id", &R::default_cash_account_id),
            field("default_mobile_money_account_id", &R::default_mobile_money_account_id),
            field("default_revenue_account_id", &R::default_revenue_account_id),
            field("default_ar_account_id", &R::default_ar_account_id),
            field("default_usd_to_sos_rate", &R::default_usd_to_sos_rate),
            field("low_stock_threshold", &R::low_stock_threshold, count),
            field("default_ap_account_id", &R::default_ap_account_id),
            field("default_inventory_account_id", &R::default_inventory_account_id),
            field("default_cogs_account_id", &R::default_cogs_account_id),
            field("logo_path", &R::logo_path, long_text),
            field("business_name", &R::business_name, short_text),
            field("default_discount_account_id", &R::default_discount_account_id),
            field("default_general_expense_account_id", &R::default_general_expense_account_id),
            field("business_address", &R::business_address, long_text),
            field("business_phone", &R::business_phone, short_text),
            field("tax_id", &R::tax_id, short_text),
            field("default_opening_balance_equity_account_id", &R::default_opening_balance_equity_account_id),
            field("device_identifier", &R::device_identifier, short_text),
            field_or("tax_rate_bps", &R::tax_rate_bps, 0),
            field_or("tax_label", &R::tax_label, default_tax_label, short_text),
            field_or("default_tax_payable_account_id", &R::default_tax_payable_account_id, absent))

SHOP_FIELDS(SaveSecondaryConfigInput,
            field("primary_ip", &R::primary_ip, short_text, secret),
            field("primary_port", &R::primary_port, secret),
            field("device_token", &R::device_token, short_text, secret))

SHOP_FIELDS(ReportErrorInput,
            field("error_type", &R::error_type),
            field("message", &R::message),
            field("stack_trace", &R::stack_trace),
            field("context", &R::context))

SHOP_FIELDS(SubmitBugReportInput,
            field("description", &R::description, long_text),
            field("contact_info", &R::contact_info, short_text))

#undef SHOP_FIELDS

}  // namespace shop::json
