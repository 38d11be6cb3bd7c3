// The single-row lookups: fixed statements, their row readers and the page
// clauses that the page counts and their lists share.
#include "repositories/single_row.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "db/embedded_scripts.hpp"
#include "db/stored_text.hpp"
#include "db/token_digest.hpp"
#include "domain/stock_rules.hpp"
#include "repositories/money_totals.hpp"

namespace shop::repositories {

namespace {

// Reads a row's columns left to right. After the first column that fails,
// nothing more is read and finish() gives that column's error, so no record
// is ever built from part of a row.
class Columns {
public:
    explicit Columns(const db::Row& row) : row_(row) {}

    // Each call claims the next column index even after a failure and then returns a default T.
    // That lets a braced initializer call it once per field. Braced initializers are evaluated
    // left to right, which ties field order to column order.
    template <typename T>
    T next() {
        const int index = index_++;
        if (failure_) return T{};
        auto value = row_.get<T>(index);
        if (!value) {
            failure_ = std::move(value.error());
            return T{};
        }
        return std::move(*value);
    }

    template <typename T>
    Result<T> finish(T value) {
        // Call this only after every next(); it is the one place where a column error surfaces.
        if (failure_) return std::unexpected(std::move(*failure_));
        return value;
    }

private:
    const db::Row& row_;
    int index_ = 0;
    std::optional<CoreError> failure_;
};

using Values = std::initializer_list<db::SqlValue>;

template <typename Reader>
auto lookup(db::Connection& connection, std::string_view sql, Values values, Reader&& reader) {
    return db::query_single_row_sql(connection, sql, values, std::forward<Reader>(reader));
}

// The same, with the statement from the embedded scripts.
template <typename Reader>
auto lookup_script(db::Connection& connection, std::string_view script, Values values, Reader&& reader)
    -> std::invoke_result_t<Reader&, const db::Row&> {
    // The return type is spelled out because this body returns both a std::unexpected and the
    // query's Result, which plain auto could not reconcile. The statement text is fetched from the
    // embedded scripts on every call.
    auto sql = db::embedded_script(script);
    if (!sql) return std::unexpected(sql.error());
    return db::query_single_row_sql(connection, *sql, values, std::forward<Reader>(reader));
}

// A missing row becomes none; every other failure stays a failure.
template <typename T>
Result<std::optional<T>> none_when_missing(Result<T> found) {
    if (found) return std::optional<T>(std::move(*found));
    if (db::is_no_rows(found.error())) return std::nullopt;
    return std::unexpected(std::move(found.error()));
}

// Readers for statements that select exactly one column, at index 0.
Result<std::int64_t> integer_column(const db::Row& row) { return row.integer(0); }
Result<std::string> text_column(const db::Row& row) { return row.text(0); }

// Products and customers word their currency failure differently from the
// documents, and the screens already show both wordings.
Result<Currency> parse_currency_in_database(std::string_view text) {
    // Example: the text XYZ fails with "unknown currency in database: XYZ". The db::parse_currency
    // used for invoices, orders, suppliers and sales has its own wording.
    if (auto currency = enum_from_text<Currency>(text)) return *currency;
    return repository_error(fmt::format("unknown currency in database: {}", text));
}

// Eleven columns, in the order the single_row_invoice_with_customer script selects them.
// amount_paid_cents is not among them and is not set here.
Result<StoredInvoiceHeader> invoice_header_from_row(const db::Row& row) {
    Columns columns(row);
    StoredInvoiceHeader header{
        .id = columns.next<std::int64_t>(),
        .customer_id = columns.next<std::int64_t>(),
        .customer_name = columns.next<std::string>(),
        .invoice_date = columns.next<std::string>(),
        .due_date = columns.next<std::optional<std::string>>(),
        .total_cents = columns.next<std::int64_t>(),
        .currency = columns.next<std::string>(),
        .status = columns.next<std::string>(),
        .discount_cents = columns.next<std::int64_t>(),
        .tax_cents = columns.next<std::int64_t>(),
        .tax_rate_bps = columns.next<std::int64_t>(),
    };
    return columns.finish(std::move(header));
}

// Every column of invoices, and nothing else, may be a filter's field: the
// name goes into the statement's text.
constexpr std::array<std::string_view, 12> invoice_filter_columns = {
    "id",         "customer_id", "invoice_date",   "due_date",  "total_cents",  "currency",
    "status",     "journal_entry_id", "created_at", "discount_cents", "tax_cents", "tax_rate_bps"};

// Builds a WHERE clause whose ?n marks are numbered across all added conditions, with the values
// collected in the same order. One PageClause can then serve both a count statement and its list.
class ClauseBuilder {
public:
    // Adds one condition; its "{}" marks are numbered from the next parameter
    // on, one per value.
    void add(std::string_view condition, std::vector<std::string> values = {}) {
        std::string text;
        std::size_t from = 0;
        for (auto& value : values) {
            // Example: with one value already held, adding "(c.name LIKE ?{} OR c.phone LIKE ?{})"
            // with two values gives "(c.name LIKE ?2 OR c.phone LIKE ?3)" and three values in all.
            // Each value needs its own mark in the condition.
            const auto mark = condition.find("{}", from);
            text.append(condition.substr(from, mark - from));
            text += fmt::format("{}", clause_.values.size() + 1);
            clause_.values.emplace_back(std::move(value));
            from = mark + 2;
        }
        // Appends the text after the last mark, or the whole condition when no values are given,
        // as for "matched_type IS NULL".
        text.append(condition.substr(from));
        conditions_.push_back(std::move(text));
    }

    PageClause finish() && {
        // With no conditions the text is not set here, so the statement runs with no filter.
        if (!conditions_.empty()) clause_.text = fmt::format("WHERE {}", fmt::join(conditions_, " AND "));
        return std::move(clause_);
    }

private:
    std::vector<std::string> conditions_;
    PageClause clause_;
};

// Wraps the search in LIKE wildcards so it matches anywhere in the column.
std::string search_pattern(std::string_view search) { return fmt::format("%{}%", search); }

}  // namespace

// ---- Row readers ----

Result<StoredCustomer> customer_from_row(const db::Row& row) {
    // Seven columns in the SELECT order of query_customer. The currency stays text here and is
    // parsed later by customer_from_stored.
    Columns columns(row);
    StoredCustomer customer{
        .id = columns.next<std::int64_t>(),
        .name = columns.next<std::string>(),
        .phone = columns.next<std::string>(),
        .balance_cents = columns.next<std::int64_t>(),
        .currency = columns.next<std::string>(),
        .guarantor_name = columns.next<std::optional<std::string>>(),
        .guarantor_phone = columns.next<std::optional<std::string>>(),
    };
    return columns.finish(std::move(customer));
}

Result<Customer> customer_from_stored(const StoredCustomer& stored) {
    // Fails only on an unknown currency; every other field is copied as read.
    auto currency = parse_currency_in_database(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    return Customer{stored.id,        stored.name,           stored.phone,          stored.balance_cents,
                    *currency,        stored.guarantor_name, stored.guarantor_phone};
}

Result<Product> product_from_row(const db::Row& row) {
    Columns columns(row);
    // Named locals are used rather than a braced initializer because Product is built
    // positionally, after the currency check. The reads still run in column order.
    const auto id = columns.next<std::int64_t>();
    auto sku = columns.next<std::optional<std::string>>();
    auto name = columns.next<std::string>();
    const auto price_cents = columns.next<std::int64_t>();
    const auto cost_cents = columns.next<std::int64_t>();
    const auto currency_text = columns.next<std::string>();
    const auto stock_qty = columns.next<std::int64_t>();
    const auto warehouse_qty = columns.next<std::int64_t>();
    const auto is_active = columns.next<bool>();
    const auto is_taxable = columns.next<bool>();
    // finish(0) only asks whether any column failed. The real record is built once the currency
    // text, which can itself fail, is parsed.
    auto read = columns.finish(0);
    if (!read) return std::unexpected(read.error());
    auto currency = parse_currency_in_database(currency_text);
    if (!currency) return std::unexpected(currency.error());
    return Product{id,        std::move(sku), std::move(name), price_cents, cost_cents,
                   *currency, stock_qty,      warehouse_qty,   is_active,   is_taxable};
}

Result<AuthorizedDevice> device_from_row(const db::Row& row) {
    Columns columns(row);
    AuthorizedDevice device{
        .id = columns.next<std::int64_t>(),
        .device_name = columns.next<std::string>(),
        .created_at = columns.next<std::string>(),
        .revoked = columns.next<bool>(),
    };
    return columns.finish(std::move(device));
}

Result<Invoice> invoice_from_stored(const StoredInvoiceHeader& stored) {
    // Parses the stored currency text, then the status text; the first unknown text fails the
    // whole invoice.
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_invoice_status(stored.status);
    if (!status) return std::unexpected(status.error());
    return Invoice{stored.id,      stored.customer_id,    stored.invoice_date, stored.due_date,
                   stored.total_cents, *currency,         *status,             stored.discount_cents,
                   stored.tax_cents,   stored.tax_rate_bps};
}

Result<InvoiceDetail> invoice_detail_from_stored(const StoredInvoiceHeader& stored, std::vector<InvoiceLine> items,
                                                 std::vector<Payment> payments,
                                                 std::vector<CreditNote> credit_notes) {
    // invoice_from_stored is called only for its currency and status parsing. Every other detail
    // field comes straight from the stored header.
    auto invoice = invoice_from_stored(stored);
    if (!invoice) return std::unexpected(invoice.error());
    return InvoiceDetail{
        .id = stored.id,
        .customer_id = stored.customer_id,
        .customer_name = stored.customer_name,
        .invoice_date = stored.invoice_date,
        .due_date = stored.due_date,
        .total_cents = stored.total_cents,
        .amount_paid_cents = stored.amount_paid_cents,
        .currency = invoice->currency,
        .status = invoice->status,
        .items = std::move(items),
        .payments = std::move(payments),
        .discount_cents = stored.discount_cents,
        .credit_notes = std::move(credit_notes),
        .tax_cents = stored.tax_cents,
        .tax_rate_bps = stored.tax_rate_bps,
    };
}

Result<PurchaseOrderDetail> purchase_order_detail_from_stored(const StoredPurchaseOrderHeader& stored,
                                                              std::vector<PurchaseOrderItem> items,
                                                              std::vector<PurchaseOrderReturn> returns) {
    // The same order as for invoices: currency first, then status, and the first unknown text ends
    // the build.
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_purchase_order_status(stored.status);
    if (!status) return std::unexpected(status.error());
    return PurchaseOrderDetail{
        .id = stored.id,
        .supplier_id = stored.supplier_id,
        .supplier_name = stored.supplier_name,
        .order_date = stored.order_date,
        .total_cents = stored.total_cents,
        .currency = *currency,
        .status = *status,
        .items = std::move(items),
        .returns = std::move(returns),
    };
}

// The chosen column name is spliced into statement text, so it comes from stock_quantity_field and
// never from input.
std::string_view stock_column(FulfillmentLocation location) { return stock_quantity_field(location); }

// ---- Lookups of a row that must exist ----

Result<std::string> query_invoice_status(db::Connection& connection, std::int64_t invoice_id) {
    // These lookups do not use none_when_missing, so an unknown id stays an error for the caller.
    return lookup(connection, "SELECT status FROM invoices WHERE id = ?1", {invoice_id}, text_column);
}

Result<std::string> query_purchase_order_status(db::Connection& connection, std::int64_t purchase_order_id) {
    return lookup(connection, "SELECT status FROM purchase_orders WHERE id = ?1", {purchase_order_id},
                  text_column);
}

Result<InvoiceStatusCustomerTotal> query_invoice_status_customer_total(db::Connection& connection,
                                                                       std::int64_t invoice_id) {
    return lookup(connection, "SELECT status, customer_id, total_cents FROM invoices WHERE id = ?1", {invoice_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceStatusCustomerTotal found{
                          .status = columns.next<std::string>(),
                          .customer_id = columns.next<std::int64_t>(),
                          .total_cents = columns.next<std::int64_t>(),
                      };
                      return columns.finish(std::move(found));
                  });
}

Result<InvoiceCustomerTotal> query_invoice_customer_total(db::Connection& connection, std::int64_t invoice_id) {
    return lookup(connection, "SELECT customer_id, total_cents FROM invoices WHERE id = ?1", {invoice_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceCustomerTotal found{
                          .customer_id = columns.next<std::int64_t>(),
                          .total_cents = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<std::int64_t> query_invoice_customer_id(db::Connection& connection, std::int64_t invoice_id) {
    return lookup(connection, "SELECT customer_id FROM invoices WHERE id = ?1", {invoice_id}, integer_column);
}

Result<InvoiceItemQuantities> query_invoice_item_quantities(db::Connection& connection, std::int64_t invoice_item_id,
                                                            std::int64_t invoice_id) {
    // Both ids must match, so an item id that belongs to a different invoice reads as a missing
    // row.
    return lookup(connection, "SELECT qty, credited_qty FROM invoice_items WHERE id = ?1 AND invoice_id = ?2",
                  {invoice_item_id, invoice_id}, [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceItemQuantities found{
                          .qty = columns.next<std::int64_t>(),
                          .credited_qty = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<PurchaseOrderItemQuantities> query_purchase_order_item_quantities(db::Connection& connection,
                                                                         std::int64_t purchase_order_item_id,
                                                                         std::int64_t purchase_order_id) {
    // As with invoice items, an item of a different purchase order reads as a missing row.
    return lookup(connection,
                  "SELECT qty, returned_qty FROM purchase_order_items WHERE id = ?1 AND purchase_order_id = ?2",
                  {purchase_order_item_id, purchase_order_id}, [](const db::Row& row) {
                      Columns columns(row);
                      PurchaseOrderItemQuantities found{
                          .qty = columns.next<std::int64_t>(),
                          .returned_qty = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<bool> query_notification_is_matched(db::Connection& connection, std::int64_t notification_id) {
    // The IS NOT NULL test runs in SQL and comes back as a flag: true once matched_type holds any
    // value.
    return lookup(connection, "SELECT matched_type IS NOT NULL FROM sms_payment_notifications WHERE id = ?1",
                  {notification_id}, [](const db::Row& row) { return row.flag(0); });
}

Result<std::int64_t> query_product_stock(db::Connection& connection, std::int64_t product_id,
                                         FulfillmentLocation location) {
    // The column name is formatted into the statement, while the product id stays a bound
    // parameter.
    return lookup(connection, fmt::format("SELECT {} FROM products WHERE id = ?1", stock_column(location)),
                  {product_id}, integer_column);
}

Result<std::int64_t> query_product_cost(db::Connection& connection, std::int64_t product_id) {
    return lookup(connection, "SELECT cost_cents FROM products WHERE id = ?1", {product_id}, integer_column);
}

Result<ProductPriceCost> query_product_price_cost(db::Connection& connection, std::int64_t product_id) {
    return lookup(connection, "SELECT price_cents, cost_cents FROM products WHERE id = ?1", {product_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      ProductPriceCost found{
                          .price_cents = columns.next<std::int64_t>(),
                          .cost_cents = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<std::int64_t> query_purchase_order_supplier_id(db::Connection& connection, std::int64_t purchase_order_id) {
    return lookup(connection, "SELECT supplier_id FROM purchase_orders WHERE id = ?1", {purchase_order_id},
                  integer_column);
}

Result<std::int64_t> query_notification_id_by_key(db::Connection& connection, std::string_view idempotency_key) {
    return lookup(connection, "SELECT id FROM sms_payment_notifications WHERE idempotency_key = ?1",
                  {idempotency_key}, integer_column);
}

Result<std::int64_t> query_invoice_paid_total(db::Connection& connection, std::int64_t invoice_id) {
    // Sums amount_cents over the invoice's payments. The single summed value goes to shown_cents
    // with a label that names the invoice.
    auto paid = sum_columns<1>(connection, "SELECT amount_cents FROM payments WHERE invoice_id = ?1", {invoice_id});
    if (!paid) return std::unexpected(paid.error());
    return shown_cents((*paid)[0], fmt::format("the amount paid on invoice {}", invoice_id));
}

// ---- Lookups by key for reads ----

Result<std::optional<AuthorizedDevice>> query_device_by_token(db::Connection& connection, std::string_view token) {
    // The raw token is never queried: it is hashed to a hex SHA-256 digest first, so the token
    // column is compared against digests.
    return query_device_by_token_digest(connection, db::sha256_hex(token));
}

Result<std::optional<AuthorizedDevice>> query_device_by_token_digest(db::Connection& connection,
                                                                     std::string_view token_digest) {
    // An unknown digest gives none. A revoked device is still returned, with revoked set, for the
    // caller to judge.
    return none_when_missing(lookup(connection,
                                    "SELECT id, device_name, created_at, revoked FROM authorized_devices "
                                    "WHERE token = ?1",
                                    {token_digest}, device_from_row));
}

Result<std::optional<StoredCustomer>> query_customer(db::Connection& connection, std::int64_t customer_id) {
    return none_when_missing(lookup(connection,
                                    "SELECT id, name, phone, balance_cents, currency, guarantor_name, "
                                    "guarantor_phone FROM customers WHERE id = ?1",
                                    {customer_id}, customer_from_row));
}

Result<std::optional<Supplier>> query_supplier(db::Connection& connection, std::int64_t supplier_id) {
    auto found = none_when_missing(lookup(
        connection, "SELECT id, name, phone, balance_cents, currency FROM suppliers WHERE id = ?1", {supplier_id},
        [](const db::Row& row) {
            Columns columns(row);
            const auto id = columns.next<std::int64_t>();
            auto name = columns.next<std::string>();
            auto phone = columns.next<std::optional<std::string>>();
            const auto balance_cents = columns.next<std::int64_t>();
            auto currency = columns.next<std::string>();
            // The Supplier is built with an empty currency. The currency text rides beside it in
            // the pair until a row is known to exist.
            return columns.finish(std::pair{Supplier{id, std::move(name), std::move(phone), balance_cents, {}},
                                            std::move(currency)});
        }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    // The currency is parsed only after a row was found; an unknown text fails the lookup instead
    // of giving none.
    auto currency = db::parse_currency((*found)->second);
    if (!currency) return std::unexpected(currency.error());
    Supplier supplier = std::move((*found)->first);
    supplier.currency = *currency;
    return supplier;
}

Result<std::optional<Product>> query_product(db::Connection& connection, std::int64_t product_id) {
    return none_when_missing(
        lookup(connection, fmt::format("SELECT {} FROM products WHERE id = ?1", product_columns), {product_id},
               product_from_row));
}

Result<std::optional<Invoice>> query_invoice_with_customer(db::Connection& connection, std::int64_t invoice_id) {
    // Uses the same script as query_invoice_detail_header. The customer name it reads is dropped
    // by invoice_from_stored.
    auto found = none_when_missing(lookup_script(connection, "single_row_invoice_with_customer", {invoice_id},
                                                 [](const db::Row& row) {
                                                     return invoice_header_from_row(row);
                                                 }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    auto invoice = invoice_from_stored(**found);
    if (!invoice) return std::unexpected(invoice.error());
    return std::move(*invoice);
}

Result<std::optional<StoredInvoiceHeader>> query_invoice_detail_header(db::Connection& connection,
                                                                       std::int64_t invoice_id) {
    auto header = none_when_missing(
        lookup_script(connection, "single_row_invoice_with_customer", {invoice_id}, invoice_header_from_row));
    // A failure or a missing invoice is passed on unchanged. Only a found header costs the extra
    // payments query, whose sum is then written into the header's amount_paid_cents.
    if (!header || !*header) return header;
    auto paid = query_invoice_paid_total(connection, invoice_id);
    if (!paid) return std::unexpected(paid.error());
    (*header)->amount_paid_cents = *paid;
    return header;
}

Result<std::optional<PurchaseOrder>> query_purchase_order(db::Connection& connection,
                                                          std::int64_t purchase_order_id) {
    auto found = none_when_missing(lookup(
        connection, "SELECT id, supplier_id, order_date, total_cents, currency, status FROM purchase_orders "
                    "WHERE id = ?1",
        {purchase_order_id}, [](const db::Row& row) {
            Columns columns(row);
            // This statement does not join suppliers, so supplier_name is left empty and is not
            // part of the returned PurchaseOrder.
            StoredPurchaseOrderHeader header{
                .id = columns.next<std::int64_t>(),
                .supplier_id = columns.next<std::int64_t>(),
                .supplier_name = {},
                .order_date = columns.next<std::string>(),
                .total_cents = columns.next<std::int64_t>(),
                .currency = columns.next<std::string>(),
                .status = columns.next<std::string>(),
            };
            return columns.finish(std::move(header));
        }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    const auto& stored = **found;
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_purchase_order_status(stored.status);
    if (!status) return std::unexpected(status.error());
    return PurchaseOrder{stored.id, stored.supplier_id, stored.order_date, stored.total_cents, *currency, *status};
}

Result<std::optional<StoredPurchaseOrderHeader>> query_purchase_order_header(db::Connection& connection,
                                                                             std::int64_t purchase_order_id) {
    return none_when_missing(
        lookup_script(connection, "single_row_purchase_order_header", {purchase_order_id}, [](const db::Row& row) {
            Columns columns(row);
            StoredPurchaseOrderHeader header{
                .id = columns.next<std::int64_t>(),
                .supplier_id = columns.next<std::int64_t>(),
                .supplier_name = columns.next<std::string>(),
                .order_date = columns.next<std::string>(),
                .total_cents = columns.next<std::int64_t>(),
                .currency = columns.next<std::string>(),
                .status = columns.next<std::string>(),
            };
            return columns.finish(std::move(header));
        }));
}

Result<std::optional<SaleDetail>> query_sale_header(db::Connection& connection, std::int64_t sale_id) {
    // Holds the two enum columns as text until the whole row has been read. The sale id comes from
    // the argument, not from a column, so the script's first column is sale_date.
    struct StoredSale {
        SaleDetail sale;
        std::string currency;
        std::string payment_method;
    };
    auto found = none_when_missing(
        lookup_script(connection, "single_row_sale_header", {sale_id}, [sale_id](const db::Row& row) {
            Columns columns(row);
            StoredSale stored;
            stored.sale.id = sale_id;
            stored.sale.sale_date = columns.next<std::string>();
            stored.sale.customer_id = columns.next<std::optional<std::int64_t>>();
            stored.sale.cashier_id = columns.next<std::int64_t>();
            stored.sale.total_cents = columns.next<std::int64_t>();
            stored.currency = columns.next<std::string>();
            stored.payment_method = columns.next<std::string>();
            stored.sale.reference_number = columns.next<std::optional<std::string>>();
            stored.sale.discount_cents = columns.next<std::int64_t>();
            stored.sale.tax_cents = columns.next<std::int64_t>();
            stored.sale.tax_rate_bps = columns.next<std::int64_t>();
            return columns.finish(std::move(stored));
        }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    auto& stored = **found;
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto method = db::parse_payment_method(stored.payment_method);
    if (!method) return std::unexpected(method.error());
    stored.sale.currency = *currency;
    stored.sale.payment_method = *method;
    return std::move(stored.sale);
}

// ---- Page counts ----

PageClause customer_page_clause(const std::optional<std::string>& search) {
    // Even with no search the clause begins with WHERE. The single pattern is bound once as ?1 and
    // used for both name and phone.
    if (!search) return PageClause{"WHERE 1=1", {}};
    return PageClause{"WHERE name LIKE ?1 or phone LIKE ?1", {search_pattern(*search)}};
}

Result<PageClause> invoice_page_clause(const PageRequest& request) {
    ClauseBuilder clause;
    if (request.filters) {
        for (const auto& filter : *request.filters) {
            // The field name is formatted into SQL text, so any name outside the fixed column list
            // is refused before a statement is built. The filter's value is still bound as a
            // parameter.
            if (std::ranges::find(invoice_filter_columns, filter.field) == invoice_filter_columns.end()) {
                return invalid_input(fmt::format("unknown filter field: {}", filter.field));
            }
            // The doubled braces leave a literal {} for ClauseBuilder to number. Example: a
            // customer_id filter with value 7 plus the search ali give "WHERE iv.customer_id = ?1
            // AND (c.name LIKE ?2 OR c.phone LIKE ?3)" with the values 7, %ali% and %ali%.
            clause.add(fmt::format("iv.{} = ?{{}}", filter.field), {filter.value});
        }
    }
    if (request.search) {
        const auto pattern = search_pattern(*request.search);
        clause.add("(c.name LIKE ?{} OR c.phone LIKE ?{})", {pattern, pattern});
    }
    return std::move(clause).finish();
}

PageClause pending_notification_clause(const PageRequest& request) {
    ClauseBuilder clause;
    // Only notifications with no match yet are pending. This condition is always added, so the
    // clause is never empty.
    clause.add("matched_type IS NULL");
    if (request.search) {
        const auto pattern = search_pattern(*request.search);
        // The amount is also searchable as text with two decimals: 1250 cents prints as 12.50, so
        // a search for 12.5 finds it.
        clause.add("(sender_number LIKE ?{} OR printf('%.2f', amount_cents / 100.0) LIKE ?{})", {pattern, pattern});
    }
    // Both date bounds are inclusive and are compared with received_at as bound values.
    if (request.start_date) clause.add("received_at >= ?{}", {*request.start_date});
    if (request.end_date) clause.add("received_at <= ?{}", {*request.end_date});
    return std::move(clause).finish();
}

PageClause mobile_money_clause(const PageRequest& request) {
    ClauseBuilder clause;
    if (request.search) {
        const auto pattern = search_pattern(*request.search);
        // The same two-decimal text search as for notifications, applied here to tx_amount.
        clause.add("(tx_reference LIKE ?{} OR printf('%.2f', tx_amount / 100.0) LIKE ?{})", {pattern, pattern});
    }
    // Both date bounds are inclusive and are compared with tx_date as bound values.
    if (request.start_date) clause.add("tx_date >= ?{}", {*request.start_date});
    if (request.end_date) clause.add("tx_date <= ?{}", {*request.end_date});
    return std::move(clause).finish();
}

Result<std::int64_t> query_page_count(db::Connection& connection, std::string_view statement_prefix,
                                      const PageClause& clause) {
    // The clause text follows the prefix after a space. Its values bind, in order, to the ?n marks
    // the builder numbered.
    return db::query_single_row_sql(connection, fmt::format("{} {}", statement_prefix, clause.text), clause.values,
                                    integer_column);
}

Result<std::int64_t> query_customer_count(db::Connection& connection, const std::optional<std::string>& search) {
    return query_page_count(connection, "SELECT COUNT(*) FROM customers", customer_page_clause(search));
}

Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageRequest& request) {
    auto clause = invoice_page_clause(request);
    if (!clause) return std::unexpected(clause.error());
    // The aliases iv and c match the ones invoice_page_clause writes, so its filter and search
    // columns resolve against this join.
    return query_page_count(connection, "SELECT COUNT(*) FROM invoices iv JOIN customers c ON iv.customer_id = c.id",
                            *clause);
}

Result<std::int64_t> query_pending_notification_count(db::Connection& connection, const PageRequest& request) {
    return query_page_count(connection, "SELECT COUNT(*) FROM sms_payment_notifications",
                            pending_notification_clause(request));
}

Result<std::int64_t> query_mobile_money_count(db::Connection& connection, const PageRequest& request) {
    // The union is wrapped as a subquery named combined, so the clause's tx_reference, tx_amount
    // and tx_date name the union's output columns.
    return query_page_count(connection, fmt::format("SELECT COUNT(*) FROM ({}) combined", mobile_money_union),
                            mobile_money_clause(request));
}

}  // namespace shop::repositories
