// Keys, declared order and presence of the records only the local network
// sends. Each bound is the one the window's reader holds the same key to.
#include "json/lan/records.hpp"

namespace shop::json {

// Each SHOP_FIELDS(Record, ...) below defines RecordSchema<Record>::fields() as a function-local
// static list, built on first call. Its order is the array form's positions, so moving an entry
// changes what every array body means. A field with a rule is read first and then checked under
// its own key. A field_or entry takes its fallback when its key is absent or the array ends before
// it, and only such trailing entries may be left off an array. with_alias lets a second key fill
// the field while refusals name the first. The short name ends at the #undef.
#define SHOP_FIELDS SHOP_RECORD_FIELDS

// ---- Sales and refunds

SHOP_FIELDS(network::SaleLineItemRequest,
            field("product_id", &R::product_id),
            field("qty", &R::qty, quantity),
            field_or("fulfillment_location", &R::fulfillment_location, FulfillmentLocation::Store))

SHOP_FIELDS(network::RecordSaleRequest,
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
            field("discount_cents", &R::discount_cents, amount_ceiling),
            field("discount_account_id", &R::discount_account_id),
            field_or("idempotency_key", &R::idempotency_key, std::nullopt, short_text))

SHOP_FIELDS(network::SearchSalesLanInput,
            field("total_cents", &R::total_cents),
            field("start_date", &R::start_date),
            field("end_date", &R::end_date))

SHOP_FIELDS(network::NewRefundInput,
            field("sale_id", &R::sale_id),
            field("items", &R::items),
            field("reason", &R::reason, long_text),
            field("created_at", &R::created_at, calendar_date).with_alias("entry_date"),
            field("payment_account_id", &R::payment_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

// ---- Invoices and credit notes

SHOP_FIELDS(network::NewInvoiceInput,
            field("customer_id", &R::customer_id),
            field("invoice_date", &R::invoice_date, calendar_date),
            field("due_date", &R::due_date, calendar_date),
            field("currency", &R::currency),
            field("items", &R::items),
            field("discount_cents", &R::discount_cents, amount_ceiling))

SHOP_FIELDS(network::SendInvoiceInput,
            field("invoice_id", &R::invoice_id),
            field("entry_date", &R::entry_date, calendar_date),
            field("ar_account_id", &R::ar_account_id),
            field("revenue_account_id", &R::revenue_account_id),
            field("cogs_account_id", &R::cogs_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("discount_account_id", &R::discount_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(network::CreditNoteLanInput,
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

SHOP_FIELDS(network::InvoiceIdLanInput, field("invoiceId", &R::invoice_id))

// ---- Purchase orders and returns

SHOP_FIELDS(network::PurchaseOrderReturnLanInput,
            field("purchase_order_id", &R::purchase_order_id),
            field("items", &R::items),
            field("reason", &R::reason, long_text),
            field("entry_date", &R::entry_date, calendar_date),
            field("ap_account_id", &R::ap_account_id),
            field("inventory_account_id", &R::inventory_account_id),
            field("created_by", &R::created_by))

SHOP_FIELDS(network::PurchaseOrderIdLanInput, field("poId", &R::po_id))

// ---- Products and stock

SHOP_FIELDS(network::ProductIdLanInput, field("productId", &R::product_id))

// ---- Customers and suppliers

SHOP_FIELDS(network::NewCustomerInput,
            field("name", &R::name, short_text),
            field("phone", &R::phone, short_text),
            field("currency", &R::currency),
            field("guarantor_name", &R::guarantor_name, short_text),
            field("guarantor_phone", &R::guarantor_phone, short_text),
            field_or("opening_balance_cents", &R::opening_balance_cents, 0, amount_ceiling),
            field("ar_account_id", &R::ar_account_id),
            field("opening_balance_offset_account_id", &R::opening_balance_offset_account_id),
            field("created_by", &R::created_by))

// ---- Accounts, journal and statements

SHOP_FIELDS(network::AccountIdParam, field("accountId", &R::account_id))

SHOP_FIELDS(network::EntryIdParam, field("entryId", &R::entry_id))

SHOP_FIELDS(network::IncomeStatementExportLanInput,
            field("start_date", &R::start_date, calendar_date),
            field("end_date", &R::end_date, calendar_date),
            field("cogs_account_id", &R::cogs_account_id),
            field_or("discount_account_id", &R::discount_account_id, std::optional<std::int64_t>{}))

// ---- Staff

SHOP_FIELDS(network::LoginInput, field("pin", &R::pin, secret))

SHOP_FIELDS(network::DeactivateUserLanInput, field("user_id", &R::user_id))

SHOP_FIELDS(network::ReactivateUserLanInput,
            field("user_id", &R::user_id, secret),
            field("pin", &R::pin, secret))

// ---- Payments and reconciliation

SHOP_FIELDS(network::PaymentCandidatesLanInput,
            field("invoice_id", &R::invoice_id),
            field("balance_cents", &R::balance_cents))

// ---- Pairing

SHOP_FIELDS(network::PairRequest,
            field("device_name", &R::device_name, secret),
            field("code", &R::code, secret))

#undef SHOP_FIELDS

}  // namespace shop::json
