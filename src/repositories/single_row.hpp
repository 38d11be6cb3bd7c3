// The single-row lookups of the trading repositories: a document's status
// before it changes, stock before it is taken out, a header before its lines,
// a page's total count. Each runs one fixed statement on the connection its
// caller holds locked (inside the caller's transaction, when there is one) and
// reads the first row with strict column kinds.
//
// Lookups of a row that an operation needs in order to go on return the
// row's values and pass "Query returned no rows" on as their failure. Lookups
// by key for a read operation return none for a missing row. Stored
// enumeration texts are kept as texts where the caller must read more before
// it may test them, and tested here otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/device_records.hpp"
#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "domain/purchase_order_records.hpp"
#include "domain/records.hpp"
#include "domain/sale_records.hpp"

namespace shop::repositories {

// The single-row query itself lives with the rest of the query layer.
using db::query_single_row;
using db::query_single_row_sql;

// ---- Row shapes ----

struct InvoiceStatusCustomerTotal {
    std::string status;  // the stored text
    std::int64_t customer_id = 0;
    std::int64_t total_cents = 0;
    bool operator==(const InvoiceStatusCustomerTotal&) const = default;
};

struct InvoiceCustomerTotal {
    std::int64_t customer_id = 0;
    std::int64_t total_cents = 0;
    bool operator==(const InvoiceCustomerTotal&) const = default;
};

struct InvoiceItemQuantities {
    std::int64_t qty = 0;
    std::int64_t credited_qty = 0;
    bool operator==(const InvoiceItemQuantities&) const = default;
};

struct PurchaseOrderItemQuantities {
    std::int64_t qty = 0;
    std::int64_t returned_qty = 0;
    bool operator==(const PurchaseOrderItemQuantities&) const = default;
};

struct ProductPriceCost {
    std::int64_t price_cents = 0;
    std::int64_t cost_cents = 0;
    bool operator==(const ProductPriceCost&) const = default;
};

// A customers row as stored; the currency text is tested by the caller once
// it has read what it needs (a customer's detail reads its invoices first).
struct StoredCustomer {
    std::int64_t id = 0;
    std::string name;
    std::string phone;
    std::int64_t balance_cents = 0;
    std::string currency;
    std::optional<std::string> guarantor_name;
    std::optional<std::string> guarantor_phone;
    bool operator==(const StoredCustomer&) const = default;
};

// An invoice joined with its customer, the texts untested.
struct StoredInvoiceHeader {
    std::int64_t id = 0;
    std::int64_t customer_id = 0;
    std::string customer_name;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;
    std::string currency;
    std::string status;
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t tax_rate_bps = 0;
    std::int64_t amount_paid_cents = 0;  // read by the detail header only
    bool operator==(const StoredInvoiceHeader&) const = default;
};

// A purchase order joined with its supplier, the texts untested.
struct StoredPurchaseOrderHeader {
    std::int64_t id = 0;
    std::int64_t supplier_id = 0;
    std::string supplier_name;
    std::string order_date;
    std::int64_t total_cents = 0;
    std::string currency;
    std::string status;
    bool operator==(const StoredPurchaseOrderHeader&) const = default;
};

// ---- Row readers ----

// Columns id, name, phone, balance_cents, currency, guarantor_name,
// guarantor_phone, in this order.
Result<StoredCustomer> customer_from_row(const db::Row& row);
// "unknown currency in database: {}" for a currency outside its set.
Result<Customer> customer_from_stored(const StoredCustomer& stored);

// The columns every product statement selects, in this order.
inline constexpr std::string_view product_columns =
    "id, sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, is_active, is_taxable";
// Reads product_columns; "unknown currency in database: {}" for a currency
// outside its set.
Result<Product> product_from_row(const db::Row& row);

// Columns id, device_name, created_at, revoked.
Result<AuthorizedDevice> device_from_row(const db::Row& row);

// Tests the currency, then the status.
Result<Invoice> invoice_from_stored(const StoredInvoiceHeader& stored);
Result<InvoiceDetail> invoice_detail_from_stored(const StoredInvoiceHeader& stored, std::vector<InvoiceLine> items,
                                                 std::vector<Payment> payments,
                                                 std::vector<CreditNote> credit_notes);
Result<PurchaseOrderDetail> purchase_order_detail_from_stored(const StoredPurchaseOrderHeader& stored,
                                                              std::vector<PurchaseOrderItem> items,
                                                              std::vector<PurchaseOrderReturn> returns);

// "stock_qty" for the store, "warehouse_qty" for the warehouse: the only
// texts ever put into a statement as a stock column.
std::string_view stock_column(FulfillmentLocation location);

// ---- Lookups of a row that must exist ("Query returned no rows" otherwise) ----

Result<std::string> query_invoice_status(db::Connection& connection, std::int64_t invoice_id);
Result<std::string> query_purchase_order_status(db::Connection& connection, std::int64_t purchase_order_id);
Result<InvoiceStatusCustomerTotal> query_invoice_status_customer_total(db::Connection& connection,
                                                                       std::int64_t invoice_id);
Result<InvoiceCustomerTotal> query_invoice_customer_total(db::Connection& connection, std::int64_t invoice_id);
Result<std::int64_t> query_invoice_customer_id(db::Connection& connection, std::int64_t invoice_id);
// A line id of another invoice finds no row.
Result<InvoiceItemQuantities> query_invoice_item_quantities(db::Connection& connection, std::int64_t invoice_item_id,
                                                            std::int64_t invoice_id);
Result<PurchaseOrderItemQuantities> query_purchase_order_item_quantities(db::Connection& connection,
                                                                         std::int64_t purchase_order_item_id,
                                                                         std::int64_t purchase_order_id);
Result<bool> query_notification_is_matched(db::Connection& connection, std::int64_t notification_id);
Result<std::int64_t> query_product_stock(db::Connection& connection, std::int64_t product_id,
                                         FulfillmentLocation location);
Result<std::int64_t> query_product_cost(db::Connection& connection, std::int64_t product_id);
Result<ProductPriceCost> query_product_price_cost(db::Connection& connection, std::int64_t product_id);
Result<std::int64_t> query_purchase_order_supplier_id(db::Connection& connection, std::int64_t purchase_order_id);
Result<std::int64_t> query_notification_id_by_key(db::Connection& connection, std::string_view idempotency_key);

// ---- Aggregates: always one row ----

// 0 for an invoice without payments. The payments are summed in 128 bits, and
// a total past 64 refused by the invoice's number.
Result<std::int64_t> query_invoice_paid_total(db::Connection& connection, std::int64_t invoice_id);

// ---- Lookups by key for reads: none for a missing row ----

// The table keeps only SHA-256 hex digests of device tokens, so the token is
// digested before it is looked up.
Result<std::optional<AuthorizedDevice>> query_device_by_token(db::Connection& connection, std::string_view token);
Result<std::optional<AuthorizedDevice>> query_device_by_token_digest(db::Connection& connection,
                                                                     std::string_view token_digest);
Result<std::optional<StoredCustomer>> query_customer(db::Connection& connection, std::int64_t customer_id);
// The currency is tested: "unknown currency: {}".
Result<std::optional<Supplier>> query_supplier(db::Connection& connection, std::int64_t supplier_id);
Result<std::optional<Product>> query_product(db::Connection& connection, std::int64_t product_id);
// The invoice with its customer's name read and dropped; currency, then
// status tested.
Result<std::optional<Invoice>> query_invoice_with_customer(db::Connection& connection, std::int64_t invoice_id);
// With the paid total; nothing tested, since the detail reads its lines first.
Result<std::optional<StoredInvoiceHeader>> query_invoice_detail_header(db::Connection& connection,
                                                                       std::int64_t invoice_id);
// Currency, then status tested.
Result<std::optional<PurchaseOrder>> query_purchase_order(db::Connection& connection,
                                                          std::int64_t purchase_order_id);
// Nothing tested, since the detail reads its lines and returns first.
Result<std::optional<StoredPurchaseOrderHeader>> query_purchase_order_header(db::Connection& connection,
                                                                             std::int64_t purchase_order_id);
// The sale's own fields with its id, currency then payment method tested;
// the items and refunds are left for the caller to read.
Result<std::optional<SaleDetail>> query_sale_header(db::Connection& connection, std::int64_t sale_id);

// ---- Page counts ----

// A WHERE clause with its values in parameter order, built for one request.
// The list statement of the same page uses the same clause and numbers its
// LIMIT and OFFSET from next_parameter() on.
struct PageClause {
    std::string text;  // "WHERE …", or empty when there is no condition
    std::vector<db::SqlValue> values;
    [[nodiscard]] std::size_t next_parameter() const { return values.size() + 1; }
};

// "WHERE 1=1" without a search text; otherwise "WHERE name LIKE ?1 or phone
// LIKE ?1" with the one pattern "%{search}%".
PageClause customer_page_clause(const std::optional<std::string>& search);
// The filter pairs on columns of invoices, then the search on the customer's
// name or phone. A field that is not an invoice column is refused with
// InvalidInput before any statement runs.
Result<PageClause> invoice_page_clause(const PageRequest& request);
// Unmatched notifications, then search, start and end date.
PageClause pending_notification_clause(const PageRequest& request);
// Search, start and end date over the union below.
PageClause mobile_money_clause(const PageRequest& request);

// The mobile-money sales and invoice payments as one table, with the columns
// src, id, tx_date, tx_amount, tx_reference and is_reconciled; the page lists
// from the same union that it counts.
inline constexpr std::string_view mobile_money_union =
    "SELECT 'sale' as src, id, sale_date as tx_date, total_cents as tx_amount, reference_number as tx_reference, "
    "is_reconciled\n"
    "    FROM sales WHERE payment_method = 'mobile_money'\n"
    "    UNION ALL\n"
    "    SELECT 'payment' as src, id, payment_date as tx_date, amount_cents as tx_amount, reference_number as "
    "tx_reference, is_reconciled\n"
    "    FROM payments WHERE method = 'mobile_money'";

Result<std::int64_t> query_customer_count(db::Connection& connection, const std::optional<std::string>& search);
Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageRequest& request);
Result<std::int64_t> query_pending_notification_count(db::Connection& connection, const PageRequest& request);
Result<std::int64_t> query_mobile_money_count(db::Connection& connection, const PageRequest& request);

// A count over the given clause: `statement_prefix` followed by a space and
// the clause, so a clause-less statement ends in that space.
Result<std::int64_t> query_page_count(db::Connection& connection, std::string_view statement_prefix,
                                      const PageClause& clause);

}  // namespace shop::repositories
