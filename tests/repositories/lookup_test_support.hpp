// A small shop on a fresh database for the tests of the single-row lookups,
// and the ways their results are shown in the tables of cases.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/token_digest.hpp"
#include "domain/records.hpp"
#include "repositories/invoice_lookups.hpp"
#include "repositories/product_lookups.hpp"
#include "repositories/purchase_order_lookups.hpp"

namespace shop::repositories::lookup_testing {

// Invoice 2 has two payments (6800 in all); invoice 1 none. Sale 1 is a
// walk-in mobile-money sale. Notification 2 is matched; 1 and 3 are pending.
inline std::string shop_rows() {
    // The two {} placeholders in the token column are filled in order with SHA-256 hex digests, so
    // device 1 stores the digest of "token-one" and device 2 the digest of "token-two", never the
    // plain text. Because fmt::format reads the SQL, a literal brace anywhere in it would have to
    // be doubled. Cashier 50 in both sales is the user inserted first. Invoice 2's line is 4 × 150
    // = 600, and purchase order 1's single line is 50 × 90 = 4500, equal to that order's total.
    return fmt::format(R"sql(
        INSERT INTO users (id, name, pin_hash, role) VALUES (50, 'Asha', 'x', 'cashier');
        INSERT INTO customers (id, name, phone, balance_cents, currency, guarantor_name, guarantor_phone) VALUES
            (1, 'Amina', '0612 345', 2500, 'USD', 'Yusuf', '0613'),
            (2, 'Bashir', '0700', 0, 'SOS', NULL, NULL);
        INSERT INTO suppliers (id, name, phone, balance_cents, currency) VALUES (1, 'Hodan Traders', NULL, 7500, 'USD');
        INSERT INTO products (id, sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, is_active,
                              is_taxable) VALUES
            (1, 'SOAP-1', 'Soap', 150, 90, 'USD', 12, 30, 1, 0),
            (2, NULL, 'Rice', 900, 700, 'SOS', 0, 5, 0, 1);
        INSERT INTO invoices (id, customer_id, invoice_date, due_date, total_cents, currency, status, discount_cents,
                              tax_cents, tax_rate_bps) VALUES
            (1, 1, '2024-05-01', NULL, 3000, 'USD', 'draft', 0, 0, 0),
            (2, 2, '2024-05-02', '2024-06-01', 11800, 'SOS', 'sent', 200, 1000, 1000);
        INSERT INTO invoice_items (id, invoice_id, product_id, description, qty, unit_price_cents, line_total_cents,
                                   credited_qty) VALUES
            (1, 1, NULL, 'Delivery', 1, 3000, 3000, 0),
            (2, 2, 1, 'Soap', 4, 150, 600, 1);
        INSERT INTO payments (id, payment_date, amount_cents, currency, method, reference_number, invoice_id) VALUES
            (1, '2024-05-10', 5000, 'SOS', 'cash', NULL, 2),
            (2, '2024-05-12', 1800, 'SOS', 'mobile_money', 'MP900', 2);
        INSERT INTO purchase_orders (id, supplier_id, order_date, total_cents, currency, status) VALUES
            (1, 1, '2024-04-01', 4500, 'USD', 'received'),
            (2, 1, '2024-04-03', 0, 'USD', 'draft');
        INSERT INTO purchase_order_items (id, purchase_order_id, product_id, qty, unit_cost_cents, line_total_cents,
                                          returned_qty) VALUES (1, 1, 1, 50, 90, 4500, 3);
        INSERT INTO sales (id, sale_date, customer_id, cashier_id, total_cents, currency, payment_method,
                           reference_number, discount_cents, tax_cents, tax_rate_bps) VALUES
            (1, '2024-05-03', NULL, 50, 1650, 'USD', 'mobile_money', 'MP123', 0, 150, 1000),
            (2, '2024-05-04', 1, 50, 300, 'USD', 'cash', NULL, 50, 0, 0);
        INSERT INTO sms_payment_notifications (id, amount_cents, sender_number, sms_timestamp, idempotency_key,
                                               received_at, matched_type, matched_id) VALUES
            (1, 500, '0612345', '1714555800', 'k-1', '2024-05-01 09:30:00', NULL, NULL),
            (2, 1250, '0700', '1714644000', 'k-2', '2024-05-02 10:00:00', 'sale', 2),
            (3, 1250, '0799', '1714730400', 'k-3', '2024-05-03 10:00:00', NULL, NULL);
        INSERT INTO authorized_devices (id, device_name, token, revoked, created_at) VALUES
            (1, 'Till 2', '{}', 0, '2024-05-01 08:00:00'),
            (2, 'Old phone', '{}', 1, '2024-04-01 08:00:00');
    )sql",
                       db::sha256_hex("token-one"), db::sha256_hex("token-two"));
}

// Each test gets its own temporary folder and a fresh connection seeded with shop_rows, so no test
// sees rows changed by another.
class LookupTest : public ::testing::Test {
protected:
    // The body runs only after both fields are built, so the schema from open_fresh_connection
    // already exists when the shop rows are inserted.
    LookupTest() { db::testing::exec(connection_, shop_rows()); }

    db::testing::TempFolder folder_;
    // folder_ is declared before this field, so the folder already exists when the connection
    // opens inside it. Swapping the two declarations would open the database in a path not yet
    // made.
    db::Connection connection_ = db::testing::open_fresh_connection(folder_.path());
};

// ---- How results are shown in the tables ----

inline std::string describe(std::int64_t value) { return std::to_string(value); }
// Each describe overload turns a lookup result into the single text a case table compares, so
// every case needs only one expected string.
inline std::string describe(bool value) { return value ? "true" : "false"; }
inline std::string describe(const std::string& value) { return value; }
inline std::string describe(const InvoiceStatusCustomerTotal& v) {
    // A record with status sent, customer 2 and total 11800 shows as "sent customer 2 total
    // 11800".
    return fmt::format("{} customer {} total {}", v.status, v.customer_id, v.total_cents);
}
inline std::string describe(const InvoiceCustomerTotal& v) {
    return fmt::format("customer {} total {}", v.customer_id, v.total_cents);
}
inline std::string describe(const InvoiceItemQuantities& v) {
    return fmt::format("qty {} credited {}", v.qty, v.credited_qty);
}
inline std::string describe(const InvoiceCredits& v) {
    // A credit of 300 spread over 2 notes shows as "300 in 2 notes".
    return fmt::format("{} in {} notes", v.credited_cents, v.note_count);
}
inline std::string describe(const PurchaseOrderItemQuantities& v) {
    return fmt::format("qty {} returned {}", v.qty, v.returned_qty);
}
inline std::string describe(const ProductPriceCost& v) {
    return fmt::format("price {} cost {}", v.price_cents, v.cost_cents);
}
template <typename T>
std::string describe(const std::optional<T>& value) {
    // An empty optional shows as "none". Otherwise the inner value goes through its own overload,
    // so a missing row and a found one are told apart in the same string.
    return value ? describe(*value) : "none";
}

template <typename T>
std::string shown(const Result<T>& result) {
    // A success shows the described value. A failure shows "error: " followed by the message,
    // which is the form that no_rows and the stored-text expectations match.
    return result ? describe(*result) : "error: " + result.error().message;
}

// For the lookups whose records are compared whole elsewhere.
template <typename T>
std::string presence(const Result<std::optional<T>>& result) {
    // The error is checked first, and a found record is never described, only reported as "found"
    // or "none".
    if (!result) return "error: " + result.error().message;
    return *result ? "found" : "none";
}

// The record a lookup by key found, or none; a failure fails the test.
template <typename T>
std::optional<T> found(const Result<std::optional<T>>& result) {
    if (!result) {
        // ADD_FAILURE records a non-fatal failure and the test keeps running. Returning nullopt
        // then also makes the caller's comparison against a real record fail.
        ADD_FAILURE() << result.error().message;
        return std::nullopt;
    }
    return *result;
}

using Lookup = std::function<std::string(db::Connection&)>;

// This is exactly what shown() yields when a single-row query finds no row for the key.
inline const std::string no_rows = "error: Query returned no rows";

// A lookup of a row that must exist: what it finds, and the failure for a
// row that is not there.
struct MustExistCase {
    const char* name;
    // This runs the lookup on a key present in shop_rows. missing runs the same lookup on a key
    // that is absent, such as 404.
    Lookup found;
    std::string expected;
    Lookup missing;
};

inline void expect_must_exist(db::Connection& connection, std::initializer_list<MustExistCase> cases) {
    for (const auto& c : cases) {
        // Both lookups run on the same seeded connection, and the case name is streamed into the
        // message so a failure points to its row of the table.
        EXPECT_EQ(c.found(connection), c.expected) << c.name;
        EXPECT_EQ(c.missing(connection), no_rows) << c.name;
    }
}

// Texts that no current code writes, as an older or edited file may hold:
// the table checks are switched off to store them, each case on its own
// fresh shop.
struct StoredTextCase {
    const char* name;
    const char* stored;
    Lookup run;
    std::string expected;
};

// Each case builds its own folder and connection, so a row rewritten by one case cannot reach the
// next.
inline void expect_stored_text_failures(std::initializer_list<StoredTextCase> cases) {
    for (const auto& c : cases) {
        // SCOPED_TRACE attaches the case name to any failure reported during this iteration.
        SCOPED_TRACE(c.name);
        db::testing::TempFolder folder;
        db::Connection connection = db::testing::open_fresh_connection(folder.path());
        db::testing::exec(connection, shop_rows());
        db::testing::exec(connection, std::string("PRAGMA ignore_check_constraints = ON;") + c.stored +
                                          "PRAGMA ignore_check_constraints = OFF;");
        EXPECT_EQ(c.run(connection), c.expected);
    }
}

// A paged-list request with only the given parts.
inline PageRequest request_with(std::optional<std::string> search, std::vector<FilterPair> filters = {},
                                std::optional<std::string> start_date = {},
                                std::optional<std::string> end_date = {}) {
    PageRequest request;
    request.search = std::move(search);
    // An empty vector leaves filters as the default-built PageRequest has them, rather than
    // setting an explicitly empty list.
    if (!filters.empty()) request.filters = std::move(filters);
    request.start_date = std::move(start_date);
    request.end_date = std::move(end_date);
    return request;
}

// The clause's values, all of them texts.
inline std::vector<std::string> value_texts(const PageClause& clause) {
    std::vector<std::string> texts;
    // std::get throws std::bad_variant_access if any value holds a non-string alternative, so this
    // helper suits only clauses whose values are all texts.
    for (const auto& value : clause.values) texts.push_back(std::get<std::string>(value.storage()));
    return texts;
}

struct CountCase {
    const char* name;
    std::function<Result<std::int64_t>(db::Connection&)> count;
    std::int64_t expected;
};

inline void expect_counts(db::Connection& connection, std::initializer_list<CountCase> cases) {
    // Both sides go through their text forms, so a failed count shows up as "error: …" against the
    // expected number instead of stopping the test.
    for (const auto& c : cases) EXPECT_EQ(shown(c.count(connection)), describe(c.expected)) << c.name;
}

}  // namespace shop::repositories::lookup_testing
