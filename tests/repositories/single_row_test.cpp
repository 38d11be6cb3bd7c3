// The single-row lookups against a small shop on a fresh database: what each
// finds, what a missing row gives, the strict column kinds, stored texts
// outside their sets, and the page counts with their clauses.
#include "repositories/single_row.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/token_digest.hpp"
#include "db/transaction.hpp"

namespace shop::repositories {
namespace {

// Opens a fresh database file in the folder and throws on failure, so a fixture member initialiser
// can use it. The open connection is moved out of the result.
db::Connection open_fresh(const std::filesystem::path& folder) {
    auto connection = db::testing::open_fresh_database(folder / "harbek.sqlite");
    if (!connection) throw std::runtime_error(connection.error().message);
    return std::move(*connection);
}

// Invoice 2 has two payments (6800 in all); invoice 1 none. Sale 1 is a
// walk-in mobile-money sale. Notification 2 is matched; 1 and 3 are pending.
std::string shop_rows() {
    // fmt::format replaces the two {} in the device inserts with SHA-256 hex digests, so the table
    // holds digests and never the tokens. The SQL must contain no other braces, because fmt would
    // read any brace as a placeholder. Product 2 has no SKU, is inactive and is taxable. Invoice
    // 2's line has 1 credited, and order 1's line has 3 returned.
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

class SingleRowTest : public ::testing::Test {
protected:
    // The shop rows go in from the constructor, after the members are initialised, so every test
    // starts from the same data.
    SingleRowTest() { db::testing::exec(connection_, shop_rows()); }

    db::testing::TempFolder folder_;
    // Declared after folder_, so the folder exists when the database opens inside it.
    db::Connection connection_ = open_fresh(folder_.path());
};

// ---- How results are shown in the tables ----

std::string describe(std::int64_t value) { return std::to_string(value); }
std::string describe(bool value) { return value ? "true" : "false"; }
std::string describe(const std::string& value) { return value; }
// Each overload turns one result type into a short text, so the table cases compare plain strings.
std::string describe(const InvoiceStatusCustomerTotal& v) {
    return fmt::format("{} customer {} total {}", v.status, v.customer_id, v.total_cents);
}
std::string describe(const InvoiceCustomerTotal& v) {
    return fmt::format("customer {} total {}", v.customer_id, v.total_cents);
}
std::string describe(const InvoiceItemQuantities& v) {
    return fmt::format("qty {} credited {}", v.qty, v.credited_qty);
}
std::string describe(const PurchaseOrderItemQuantities& v) {
    return fmt::format("qty {} returned {}", v.qty, v.returned_qty);
}
std::string describe(const ProductPriceCost& v) { return fmt::format("price {} cost {}", v.price_cents, v.cost_cents); }
template <typename T>
std::string describe(const std::optional<T>& value) {
    // Recurses into the overload for the held type, so an optional of any described type prints as
    // its value or "none".
    return value ? describe(*value) : "none";
}

template <typename T>
std::string shown(const Result<T>& result) {
    // The value's text, or "error: " followed by the message, which is the form the expected texts
    // use.
    return result ? describe(*result) : "error: " + result.error().message;
}

// For the lookups whose records are compared whole elsewhere.
template <typename T>
std::string presence(const Result<std::optional<T>>& result) {
    if (!result) return "error: " + result.error().message;
    // Only whether a record came back, for lookups whose full records are compared in other tests.
    return *result ? "found" : "none";
}

// The record a lookup by key found, or none; a failure fails the test.
template <typename T>
std::optional<T> found(const Result<std::optional<T>>& result) {
    if (!result) {
        // ADD_FAILURE is non-fatal: the test records the failure and carries on with none.
        ADD_FAILURE() << result.error().message;
        return std::nullopt;
    }
    return *result;
}

using Lookup = std::function<std::string(db::Connection&)>;

// ---- Lookups of a row that must exist ----

struct MustExistCase {
    const char* name;
    // Runs a lookup that should find a row and shows its result as text.
    Lookup found;
    std::string expected;
    // Runs the same lookup with a key that matches no row.
    Lookup missing;
};

TEST_F(SingleRowTest, LookupsOfARowThatMustExist) {
    // Every missing case must fail with exactly this error. These lookups never answer with an
    // empty value.
    const std::string no_rows = "error: Query returned no rows";
    // The found and missing lookups differ only in the key. The invoice line and order line cases
    // use an existing line under the wrong parent, and the idempotency key case changes only the
    // letter case.
    const MustExistCase cases[] = {
        {"invoice status", [](auto& c) { return shown(query_invoice_status(c, 2)); }, "sent",
         [](auto& c) { return shown(query_invoice_status(c, 404)); }},
        {"purchase order status", [](auto& c) { return shown(query_purchase_order_status(c, 1)); }, "received",
         [](auto& c) { return shown(query_purchase_order_status(c, 404)); }},
        {"invoice status, customer and total",
         [](auto& c) { return shown(query_invoice_status_customer_total(c, 2)); }, "sent customer 2 total 11800",
         [](auto& c) { return shown(query_invoice_status_customer_total(c, 404)); }},
        {"invoice customer and total", [](auto& c) { return shown(query_invoice_customer_total(c, 1)); },
         "customer 1 total 3000", [](auto& c) { return shown(query_invoice_customer_total(c, 404)); }},
        {"invoice customer", [](auto& c) { return shown(query_invoice_customer_id(c, 2)); }, "2",
         [](auto& c) { return shown(query_invoice_customer_id(c, 404)); }},
        {"invoice line of its own invoice", [](auto& c) { return shown(query_invoice_item_quantities(c, 2, 2)); },
         "qty 4 credited 1",
         // The line exists, but on invoice 2.
         [](auto& c) { return shown(query_invoice_item_quantities(c, 2, 1)); }},
        {"purchase order line of its own order",
         [](auto& c) { return shown(query_purchase_order_item_quantities(c, 1, 1)); }, "qty 50 returned 3",
         [](auto& c) { return shown(query_purchase_order_item_quantities(c, 1, 2)); }},
        {"matched notification", [](auto& c) { return shown(query_notification_is_matched(c, 2)); }, "true",
         [](auto& c) { return shown(query_notification_is_matched(c, 404)); }},
        {"pending notification", [](auto& c) { return shown(query_notification_is_matched(c, 1)); }, "false",
         [](auto& c) { return shown(query_notification_is_matched(c, 404)); }},
        {"store stock", [](auto& c) { return shown(query_product_stock(c, 1, FulfillmentLocation::Store)); }, "12",
         [](auto& c) { return shown(query_product_stock(c, 404, FulfillmentLocation::Store)); }},
        {"warehouse stock",
         [](auto& c) { return shown(query_product_stock(c, 1, FulfillmentLocation::Warehouse)); }, "30",
         [](auto& c) { return shown(query_product_stock(c, 404, FulfillmentLocation::Warehouse)); }},
        {"product cost", [](auto& c) { return shown(query_product_cost(c, 1)); }, "90",
         [](auto& c) { return shown(query_product_cost(c, 404)); }},
        {"product price and cost", [](auto& c) { return shown(query_product_price_cost(c, 2)); },
         "price 900 cost 700", [](auto& c) { return shown(query_product_price_cost(c, 404)); }},
        {"purchase order supplier", [](auto& c) { return shown(query_purchase_order_supplier_id(c, 2)); }, "1",
         [](auto& c) { return shown(query_purchase_order_supplier_id(c, 404)); }},
        {"notification by idempotency key", [](auto& c) { return shown(query_notification_id_by_key(c, "k-3")); },
         "3", [](auto& c) { return shown(query_notification_id_by_key(c, "K-3")); }},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the message, so a failing row of the table says which
        // lookup it was.
        EXPECT_EQ(c.found(connection_), c.expected) << c.name;
        EXPECT_EQ(c.missing(connection_), no_rows) << c.name;
    }
}

TEST_F(SingleRowTest, PaidTotalIsZeroWithoutPaymentsAndSeesTheCallersOwnInsert) {
    // 6800 is 5000 plus 1800. Invoice 1 has no payments and invoice 404 does not exist, yet both
    // give 0, so this lookup does not fail on a missing row.
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 2)), "6800");
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 1)), "0");
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 404)), "0");

    std::string inside;
    // The payment is inserted and summed through the transaction's connection c. The total read
    // inside, 6900, is 6800 plus the new 100.
    auto rolled_back = db::with_transaction(connection_, [&](db::Connection& c) -> Result<void> {
        auto inserted = c.execute(
            "INSERT INTO payments (payment_date, amount_cents, method, invoice_id) VALUES ('2024-05-20', 100, "
            "'cash', 2)");
        if (!inserted) return std::unexpected(inserted.error());
        inside = shown(query_invoice_paid_total(c, 2));
        // Returning an error makes with_transaction fail, and the unchanged 6800 read afterwards
        // shows the insert was undone.
        return repository_error("undo");
    });
    ASSERT_FALSE(rolled_back);
    EXPECT_EQ(inside, "6900");
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 2)), "6800");
}

// Payments written behind the services may sum past 64 bits: the paid total
// is exact up to 2^63 - 1 and refused by its invoice beyond.
TEST_F(SingleRowTest, PaidTotalPastSixtyFourBitsIsRefusedByItsInvoice) {
    struct Case {
        const char* name;
        const char* payments;  // on invoice 1
        const char* expected;
    };
    // 2^62 + (2^62 - 1) = 2^63 - 1 = 9223372036854775807, the largest 64-bit signed value, and it
    // is returned exact. 2^62 twice is 2^63, one past it, and gives the error.
    const Case cases[] = {
        {"2^62 and 2^62 - 1", "(4611686018427387904), (4611686018427387903)", "9223372036854775807"},
        {"2^62 twice", "(4611686018427387904), (4611686018427387904)",
         "error: the amount paid on invoice 1 is too large to show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's payments first, so each case sums only its own two. The
        // SELECT from VALUES inserts one payment per listed amount.
        db::testing::exec(connection_, fmt::format("DELETE FROM payments WHERE invoice_id = 1;"
                                                   "INSERT INTO payments (amount_cents, method, invoice_id) "
                                                   "SELECT column1, 'cash', 1 FROM (VALUES {})",
                                                   c.payments));
        EXPECT_EQ(shown(query_invoice_paid_total(connection_, 1)), c.expected);
        auto header = query_invoice_detail_header(connection_, 1);
        // The invoice detail header carries the same paid total, so it must show the same number
        // or the same error text.
        EXPECT_EQ(header ? std::to_string((*header)->amount_paid_cents) : "error: " + header.error().message,
                  c.expected);
    }
}

// ---- Lookups by key: the whole record, or none ----

TEST_F(SingleRowTest, DevicesAreFoundByTheDigestOfTheirToken) {
    // The lookup hashes the token it is given and matches the stored digest. Device 2 is still
    // found even though it is revoked, and its flag reads true.
    EXPECT_EQ(found(query_device_by_token(connection_, "token-one")),
              std::optional(AuthorizedDevice{1, "Till 2", "2024-05-01 08:00:00", false}));
    EXPECT_EQ(found(query_device_by_token(connection_, "token-two")),
              std::optional(AuthorizedDevice{2, "Old phone", "2024-04-01 08:00:00", true}));
    // The digest lookup takes the stored hex text as it is, without hashing it again.
    EXPECT_EQ(found(query_device_by_token_digest(connection_, db::sha256_hex("token-one"))),
              std::optional(AuthorizedDevice{1, "Till 2", "2024-05-01 08:00:00", false}));

    const struct {
        const char* name;
        std::string token;
    } unknown[] = {
        {"unknown token", "token-three"},
        {"other case", "TOKEN-ONE"},
        {"trailing space", "token-one "},
        // What a stolen backup holds is no token.
        {"the stored digest itself", db::sha256_hex("token-one")},
    };
    // Matching is exact on the digest of the whole text, so a change of case, a trailing space or
    // the digest itself finds nothing.
    for (const auto& c : unknown) EXPECT_EQ(presence(query_device_by_token(connection_, c.token)), "none") << c.name;
}

TEST_F(SingleRowTest, RecordsReadByKey) {
    // StoredCustomer keeps the currency as the stored text. customer_from_stored converts it to a
    // Currency value.
    const StoredCustomer amina{1, "Amina", "0612 345", 2500, "USD", "Yusuf", "0613"};
    EXPECT_EQ(found(query_customer(connection_, 1)), std::optional(amina));
    EXPECT_EQ(customer_from_stored(amina), (Customer{1, "Amina", "0612 345", 2500, Currency::USD, "Yusuf", "0613"}));
    auto bashir = query_customer(connection_, 2);
    ASSERT_TRUE(bashir && *bashir);
    // NULL guarantor columns come through as empty optionals.
    EXPECT_EQ(customer_from_stored(**bashir), (Customer{2, "Bashir", "0700", 0, Currency::SOS, {}, {}}));

    EXPECT_EQ(found(query_supplier(connection_, 1)),
              std::optional(Supplier{1, "Hodan Traders", {}, 7500, Currency::USD}));

    EXPECT_EQ(found(query_product(connection_, 1)),
              std::optional(Product{1, "SOAP-1", "Soap", 150, 90, Currency::USD, 12, 30, true, false}));
    EXPECT_EQ(found(query_product(connection_, 2)),
              std::optional(Product{2, {}, "Rice", 900, 700, Currency::SOS, 0, 5, false, true}));

    EXPECT_EQ(found(query_invoice_with_customer(connection_, 2)),
              std::optional(Invoice{2, 2, "2024-05-02", "2024-06-01", 11800, Currency::SOS, InvoiceStatus::Sent, 200,
                                    1000, 1000}));
    EXPECT_EQ(found(query_invoice_with_customer(connection_, 1)),
              std::optional(Invoice{1, 1, "2024-05-01", {}, 3000, Currency::USD, InvoiceStatus::Draft, 0, 0, 0}));

    // The header keeps the currency and status as text. Its last field, 6800, is the paid total
    // the query adds beside the invoice's own columns.
    const StoredInvoiceHeader header{2, 2, "Bashir", "2024-05-02", "2024-06-01", 11800, "SOS", "sent", 200, 1000,
                                     1000, 6800};
    EXPECT_EQ(found(query_invoice_detail_header(connection_, 2)), std::optional(header));
    auto unpaid = query_invoice_detail_header(connection_, 1);
    ASSERT_TRUE(unpaid && *unpaid);
    EXPECT_EQ((*unpaid)->amount_paid_cents, 0);

    const std::vector<Payment> payments{{"2024-05-10", 5000, PaymentMethod::Cash, {}}};
    // The paid amount in the result is the header's 6800, not a sum of the single 5000 payment
    // passed in. Assembly copies the header total instead of summing.
    auto detail = invoice_detail_from_stored(header, {}, payments, {});
    ASSERT_TRUE(detail) << detail.error().message;
    EXPECT_EQ(*detail, (InvoiceDetail{.id = 2,
                                      .customer_id = 2,
                                      .customer_name = "Bashir",
                                      .invoice_date = "2024-05-02",
                                      .due_date = "2024-06-01",
                                      .total_cents = 11800,
                                      .amount_paid_cents = 6800,
                                      .currency = Currency::SOS,
                                      .status = InvoiceStatus::Sent,
                                      .items = {},
                                      .payments = payments,
                                      .discount_cents = 200,
                                      .credit_notes = {},
                                      .tax_cents = 1000,
                                      .tax_rate_bps = 1000}));

    EXPECT_EQ(found(query_purchase_order(connection_, 1)),
              std::optional(PurchaseOrder{1, 1, "2024-04-01", 4500, Currency::USD, PurchaseOrderStatus::Received}));
    // Unlike query_purchase_order, the header holds the supplier's name and keeps the currency and
    // status as text until it is assembled.
    const StoredPurchaseOrderHeader order{1, 1, "Hodan Traders", "2024-04-01", 4500, "USD", "received"};
    EXPECT_EQ(found(query_purchase_order_header(connection_, 1)), std::optional(order));
    auto order_detail = purchase_order_detail_from_stored(order, {}, {});
    ASSERT_TRUE(order_detail) << order_detail.error().message;
    EXPECT_EQ(*order_detail, (PurchaseOrderDetail{1, 1, "Hodan Traders", "2024-04-01", 4500, Currency::USD,
                                                  PurchaseOrderStatus::Received, {}, {}}));
}

TEST_F(SingleRowTest, SaleHeaderOfAWalkInAndOfACustomer) {
    // Fields left unset keep SaleDetail's defaults. The walk-in sale has no customer, and the cash
    // sale below has no reference, tax or tax rate.
    SaleDetail walk_in;
    walk_in.id = 1;
    walk_in.sale_date = "2024-05-03";
    walk_in.cashier_id = 50;
    walk_in.total_cents = 1650;
    walk_in.payment_method = PaymentMethod::MobileMoney;
    walk_in.reference_number = "MP123";
    walk_in.tax_cents = 150;
    walk_in.tax_rate_bps = 1000;
    EXPECT_EQ(found(query_sale_header(connection_, 1)), std::optional(walk_in));

    SaleDetail credit_sale;
    credit_sale.id = 2;
    credit_sale.sale_date = "2024-05-04";
    credit_sale.customer_id = 1;
    credit_sale.cashier_id = 50;
    credit_sale.total_cents = 300;
    credit_sale.discount_cents = 50;
    EXPECT_EQ(found(query_sale_header(connection_, 2)), std::optional(credit_sale));
}

TEST_F(SingleRowTest, LookupsByKeyGiveNoneForAMissingRow) {
    const struct {
        const char* name;
        Lookup run;
    } cases[] = {
        {"customer", [](auto& c) { return presence(query_customer(c, 404)); }},
        {"supplier", [](auto& c) { return presence(query_supplier(c, 404)); }},
        {"product", [](auto& c) { return presence(query_product(c, 404)); }},
        {"invoice", [](auto& c) { return presence(query_invoice_with_customer(c, 404)); }},
        {"invoice detail header", [](auto& c) { return presence(query_invoice_detail_header(c, 404)); }},
        {"purchase order", [](auto& c) { return presence(query_purchase_order(c, 404)); }},
        {"purchase order header", [](auto& c) { return presence(query_purchase_order_header(c, 404)); }},
        {"sale header", [](auto& c) { return presence(query_sale_header(c, 404)); }},
        {"device digest", [](auto& c) { return presence(query_device_by_token_digest(c, "0")); }},
    };
    // Each lookup by key answers a missing row with an empty optional, not an error. This differs
    // from the must-exist lookups above.
    for (const auto& c : cases) EXPECT_EQ(c.run(connection_), "none") << c.name;
}

// ---- Stored enumeration texts outside their sets ----

// Texts that no current code writes, as an older or edited file may hold:
// the table checks are switched off to store them.
TEST(SingleRowStoredTextTest, StoredTextsOutsideTheirSetsFailTheRead) {
    // Each case opens its own fresh database, so one case's edited row never reaches the next.
    const struct {
        const char* name;
        const char* stored;
        Lookup run;
        std::string expected;
    } cases[] = {
        {"customer currency in lower case", "UPDATE customers SET currency = 'usd' WHERE id = 1;",
         [](auto& c) {
             // The customer query returns the currency as stored text, so a lower-case code passes
             // the query and fails only in customer_from_stored.
             auto stored = query_customer(c, 1);
             if (!stored || !*stored) return presence(stored);
             auto customer = customer_from_stored(**stored);
             return customer ? std::string("read") : customer.error().message;
         },
         "unknown currency in database: usd"},
        {"supplier currency with a trailing space", "UPDATE suppliers SET currency = 'USD ' WHERE id = 1;",
         [](auto& c) { return presence(query_supplier(c, 1)); }, "error: unknown currency: USD "},
        {"product currency", "UPDATE products SET currency = 'EUR' WHERE id = 2;",
         [](auto& c) { return presence(query_product(c, 2)); }, "error: unknown currency in database: EUR"},
        {"invoice status", "UPDATE invoices SET status = 'Sent' WHERE id = 2;",
         [](auto& c) { return presence(query_invoice_with_customer(c, 2)); }, "error: unknown invoice status: Sent"},
        {"invoice currency tested before its status",
         "UPDATE invoices SET currency = 'usd', status = 'bogus' WHERE id = 2;",
         [](auto& c) { return presence(query_invoice_with_customer(c, 2)); }, "error: unknown currency: usd"},
        {"invoice detail tested only when assembled", "UPDATE invoices SET status = 'archived' WHERE id = 2;",
         [](auto& c) {
             // The detail header keeps the status as text, so an unknown status surfaces only when
             // invoice_detail_from_stored converts it.
             auto header = query_invoice_detail_header(c, 2);
             if (!header || !*header) return presence(header);
             auto detail = invoice_detail_from_stored(**header, {}, {}, {});
             return detail ? std::string("assembled") : detail.error().message;
         },
         "unknown invoice status: archived"},
        {"purchase order status", "UPDATE purchase_orders SET status = 'cancelled' WHERE id = 1;",
         [](auto& c) { return presence(query_purchase_order(c, 1)); }, "error: unknown PO status: cancelled"},
        {"purchase order currency tested before its status",
         "UPDATE purchase_orders SET currency = 'KES', status = 'cancelled' WHERE id = 1;",
         [](auto& c) { return presence(query_purchase_order(c, 1)); }, "error: unknown currency: KES"},
        {"purchase order detail tested only when assembled",
         "UPDATE purchase_orders SET status = 'cancelled' WHERE id = 1;",
         [](auto& c) {
             auto header = query_purchase_order_header(c, 1);
             if (!header || !*header) return presence(header);
             auto detail = purchase_order_detail_from_stored(**header, {}, {});
             return detail ? std::string("assembled") : detail.error().message;
         },
         "unknown PO status: cancelled"},
        {"sale payment method", "UPDATE sales SET payment_method = 'card' WHERE id = 2;",
         [](auto& c) { return presence(query_sale_header(c, 2)); }, "error: unknown payment method: card"},
        {"sale currency tested before its payment method",
         "UPDATE sales SET currency = 'sos', payment_method = 'card' WHERE id = 2;",
         [](auto& c) { return presence(query_sale_header(c, 2)); }, "error: unknown currency: sos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::testing::TempFolder folder;
        db::Connection connection = open_fresh(folder.path());
        db::testing::exec(connection, shop_rows());
        db::testing::exec(connection, std::string("PRAGMA ignore_check_constraints = ON;") + c.stored +
                                          "PRAGMA ignore_check_constraints = OFF;");
        EXPECT_EQ(c.run(connection), c.expected);
    }
}

// ---- The single-row query and the column kinds ----

enum class Kind { Integer, OptionalInteger, Text, OptionalText, Flag };

// One query, its bound values, which column to read and how to read it, and the expected shown
// result.
struct QueryCase {
    const char* name;
    const char* sql;
    std::vector<db::SqlValue> values;
    Kind kind;
    int index;
    std::string expected;
};

// Reads one column with the Row accessor for the kind, so each strict accessor is tried on the
// same stored values.
std::string read_as(const db::Row& row, Kind kind, int index) {
    switch (kind) {
        case Kind::Integer:
            return shown(row.integer(index));
        case Kind::OptionalInteger:
            return shown(row.optional_integer(index));
        case Kind::Text:
            return shown(row.text(index));
        case Kind::OptionalText:
            return shown(row.optional_text(index));
        case Kind::Flag:
            return shown(row.flag(index));
    }
    // Every enumerator returns inside the switch; this line only gives the function a return on
    // every path.
    return "unreachable";
}

TEST_F(SingleRowTest, SingleRowQueryReadsTheFirstRowWithStrictKinds) {
    db::testing::exec(connection_,
                      "CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n INTEGER);"
                      "INSERT INTO kinds VALUES (7, 2.5, '42', x'00ff', NULL);");
    // The reads are strict. NULL is neither 0 nor empty text, a real or digit text is not an
    // integer, and a flag takes any non-zero integer but no text. The parameter count is the
    // highest ?N used, so ?1 + ?3 needs three values, and ?1 used twice takes one.
    const QueryCase cases[] = {
        {"integer", "SELECT i FROM kinds", {}, Kind::Integer, 0, "7"},
        {"first of several rows", "SELECT column1 FROM (VALUES (5), (6), (7))", {}, Kind::Integer, 0, "5"},
        {"null is not 0", "SELECT n FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Null at index: 0, name: n"},
        {"null as optional", "SELECT n FROM kinds", {}, Kind::OptionalInteger, 0, "none"},
        {"real is not an integer", "SELECT r FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Real at index: 0, name: r"},
        {"digits in text are not an integer", "SELECT t FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Text at index: 0, name: t"},
        {"digits in text as optional integer", "SELECT t FROM kinds", {}, Kind::OptionalInteger, 0,
         "error: Invalid column type Text at index: 0, name: t"},
        {"text", "SELECT i, t FROM kinds", {}, Kind::Text, 1, "42"},
        {"integer is not text", "SELECT i FROM kinds", {}, Kind::Text, 0,
         "error: Invalid column type Integer at index: 0, name: i"},
        {"blob is not text", "SELECT b FROM kinds", {}, Kind::OptionalText, 0,
         "error: Invalid column type Blob at index: 0, name: b"},
        {"null is not empty text", "SELECT n FROM kinds", {}, Kind::Text, 0,
         "error: Invalid column type Null at index: 0, name: n"},
        {"null as optional text", "SELECT n FROM kinds", {}, Kind::OptionalText, 0, "none"},
        {"flag from any non-zero integer", "SELECT 2", {}, Kind::Flag, 0, "true"},
        {"flag from 0", "SELECT 0", {}, Kind::Flag, 0, "false"},
        {"flag from text", "SELECT 'yes'", {}, Kind::Flag, 0,
         "error: Invalid column type Text at index: 0, name: 'yes'"},
        {"column beyond the row", "SELECT i FROM kinds", {}, Kind::Integer, 3, "error: Invalid column index: 3"},
        {"no row", "SELECT i FROM kinds WHERE i = ?1", {8}, Kind::Integer, 0, "error: Query returned no rows"},
        {"too few values", "SELECT i FROM kinds WHERE i = ?1", {}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 0, needed 1"},
        {"too many values", "SELECT i FROM kinds WHERE i = ?1", {7, 8}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 2, needed 1"},
        {"count is the highest number", "SELECT ?1 + ?3", {1, 2}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 2, needed 3"},
        {"more than the highest number", "SELECT ?1 + ?3", {1, 2, 3, 4, 5}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 4, needed 3"},
        {"a repeated number takes one value", "SELECT ?1 || ?1", {"ab"}, Kind::Text, 0, "abab"},
        {"text is bound as text", "SELECT typeof(?1)", {"7"}, Kind::Text, 0, "text"},
        {"a statement that does not prepare", "SELECT nope FROM kinds", {}, Kind::Integer, 0,
         "error: no such column: nope"},
    };
    for (const auto& c : cases) {
        // Copied before the lambda so the reader captures plain values instead of the loop's case
        // reference.
        const auto kind = c.kind;
        const auto index = c.index;
        auto result = query_single_row_sql(connection_, c.sql, c.values,
                                           [&](const db::Row& row) -> Result<std::string> {
                                               auto read = read_as(row, kind, index);
                                               // Turns the "error: " text back into a repository
                                               // error; 7 is the length of that prefix. The shown
                                               // result then matches the read error exactly.
                                               if (read.starts_with("error: ")) return repository_error(read.substr(7));
                                               return read;
                                           });
        EXPECT_EQ(shown(result), c.expected) << c.name;
    }
}

TEST_F(SingleRowTest, TextThatIsNotUtf8ReadsWithTheReplacementCharacter) {
    auto result = query_single_row_sql(connection_, "SELECT CAST(x'41ff42' AS TEXT)", {},
                                       [](const db::Row& row) { return row.text(0); });
    ASSERT_TRUE(result) << result.error().message;
    // A byte that is not valid UTF-8 is replaced, not refused, so text() still succeeds.
    EXPECT_EQ(*result, "A\xEF\xBF\xBD" "B");
}

TEST_F(SingleRowTest, RowReaderStopsAtTheFirstColumnThatFails) {
    // The name (index 2) is NULL and the currency (index 5) an integer: the
    // name is reported, and no product is built from the rest.
    auto result = query_single_row_sql(connection_, "SELECT 1, NULL, NULL AS name, 150, 90, 7, 0, 0, 1, 1", {},
                                       product_from_row);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Invalid column type Null at index: 2, name: name");
}

TEST_F(SingleRowTest, APreparedStatementServesOneLookupAfterAnother) {
    auto statement = db::Statement::prepare(connection_, "SELECT name FROM customers WHERE id = ?1");
    ASSERT_TRUE(statement) << statement.error().message;
    const auto name = [](const db::Row& row) { return row.text(0); };
    // The missing lookup sits between the two reads of customer 1, which shows a failed lookup
    // does not spoil the statement for the next one.
    const std::vector<db::SqlValue> first{1}, second{2}, missing{404};
    EXPECT_EQ(shown(query_single_row(*statement, first, name)), "Amina");
    EXPECT_EQ(shown(query_single_row(*statement, second, name)), "Bashir");
    EXPECT_EQ(shown(query_single_row(*statement, missing, name)), "error: Query returned no rows");
    EXPECT_EQ(shown(query_single_row(*statement, first, name)), "Amina");
}

// ---- Page clauses and counts ----

std::vector<std::string> value_texts(const PageClause& clause) {
    std::vector<std::string> texts;
    // std::get throws if a value is not a string, so this helper serves only clauses whose values
    // are all text.
    for (const auto& value : clause.values) texts.push_back(std::get<std::string>(value.storage()));
    return texts;
}

PageRequest request_with(std::optional<std::string> search, std::vector<FilterPair> filters = {},
                         std::optional<std::string> start_date = {}, std::optional<std::string> end_date = {}) {
    PageRequest request;
    request.search = std::move(search);
    // An empty list leaves the filters at the PageRequest default instead of an explicit empty
    // list.
    if (!filters.empty()) request.filters = std::move(filters);
    request.start_date = std::move(start_date);
    request.end_date = std::move(end_date);
    return request;
}

TEST(PageClauseTest, ConditionsAreNumberedInTheOrderTheyAreAdded) {
    auto invoices = invoice_page_clause(request_with("bash", {{"status", "sent"}, {"currency", "SOS"}}));
    ASSERT_TRUE(invoices) << invoices.error().message;
    // Filters are numbered first, then the search takes ?3 and ?4 as two separate values.
    // next_parameter gives 5, the first free number for anything appended.
    EXPECT_EQ(invoices->text, "WHERE iv.status = ?1 AND iv.currency = ?2 AND (c.name LIKE ?3 OR c.phone LIKE ?4)");
    EXPECT_EQ(value_texts(*invoices), (std::vector<std::string>{"sent", "SOS", "%bash%", "%bash%"}));
    EXPECT_EQ(invoices->next_parameter(), 5u);

    auto no_invoice_conditions = invoice_page_clause(PageRequest{});
    ASSERT_TRUE(no_invoice_conditions);
    EXPECT_EQ(no_invoice_conditions->text, "");

    EXPECT_EQ(customer_page_clause(std::nullopt).text, "WHERE 1=1");
    EXPECT_TRUE(customer_page_clause(std::nullopt).values.empty());
    const auto customers = customer_page_clause("am");
    // The customer clause uses ?1 twice and binds the pattern once. With no search it still gives
    // a WHERE, unlike the invoice clause, which gives empty text.
    EXPECT_EQ(customers.text, "WHERE name LIKE ?1 or phone LIKE ?1");
    EXPECT_EQ(value_texts(customers), (std::vector<std::string>{"%am%"}));

    EXPECT_EQ(pending_notification_clause(PageRequest{}).text, "WHERE matched_type IS NULL");
    const auto pending = pending_notification_clause(request_with("5.00", {}, "2024-05-01", "2024-05-31"));
    // The amount is matched as its two-decimal text: 500 cents becomes "5.00".
    EXPECT_EQ(pending.text,
              "WHERE matched_type IS NULL AND (sender_number LIKE ?1 OR printf('%.2f', amount_cents / 100.0) LIKE "
              "?2) AND received_at >= ?3 AND received_at <= ?4");
    EXPECT_EQ(value_texts(pending), (std::vector<std::string>{"%5.00%", "%5.00%", "2024-05-01", "2024-05-31"}));

    EXPECT_EQ(mobile_money_clause(PageRequest{}).text, "");
    // An end date alone adds only the upper bound.
    const auto mobile = mobile_money_clause(request_with({}, {}, {}, "2024-05-31"));
    EXPECT_EQ(mobile.text, "WHERE tx_date <= ?1");
    EXPECT_EQ(value_texts(mobile), (std::vector<std::string>{"2024-05-31"}));
}

TEST(PageClauseTest, InvoiceFilterFieldsOutsideTheColumnsAreRefused) {
    // Only exact column names pass. Spacing, a table prefix, another case, quotes, parentheses and
    // SQL fragments are all refused with the field named in the message.
    const char* refused[] = {"name", "status ", "iv.status", "Status", "'status'", "(status)",
                             "status = status OR 1", "status; DROP TABLE invoices"};
    for (const char* field : refused) {
        auto clause = invoice_page_clause(request_with({}, {{"status", "sent"}, {field, "x"}}));
        ASSERT_FALSE(clause) << field;
        EXPECT_EQ(clause.error(), CoreError::invalid_input(std::string("unknown filter field: ") + field));
    }
}

struct CountCase {
    const char* name;
    std::function<Result<std::int64_t>(db::Connection&)> count;
    std::int64_t expected;
};

TEST_F(SingleRowTest, PageCounts) {
    // Among the pending notifications, 500 shows as "5.00" and 1250 as "12.50". "5.0" and "00"
    // therefore match one each, and sender 0700 belongs only to the matched notification. The text
    // total 11800 matches because SQLite applies the integer column's affinity to the bound value.
    const CountCase cases[] = {
        {"customers", [](auto& c) { return query_customer_count(c, std::nullopt); }, 2},
        {"customers by name, any case", [](auto& c) { return query_customer_count(c, "AM"); }, 1},
        {"customers by phone", [](auto& c) { return query_customer_count(c, "07"); }, 1},
        {"customers by empty search", [](auto& c) { return query_customer_count(c, ""); }, 2},
        {"invoices", [](auto& c) { return query_invoice_page_count(c, PageRequest{}); }, 2},
        {"invoices by status",
         [](auto& c) { return query_invoice_page_count(c, request_with({}, {{"status", "sent"}})); }, 1},
        {"invoices by total, bound as text",
         [](auto& c) { return query_invoice_page_count(c, request_with({}, {{"total_cents", "11800"}})); }, 1},
        {"invoices by customer name",
         [](auto& c) { return query_invoice_page_count(c, request_with("BASH")); }, 1},
        {"invoices by customer phone",
         [](auto& c) { return query_invoice_page_count(c, request_with("0612")); }, 1},
        {"invoices by status and search",
         [](auto& c) { return query_invoice_page_count(c, request_with("bash", {{"status", "draft"}})); }, 0},
        {"pending notifications never count matched ones",
         [](auto& c) { return query_pending_notification_count(c, PageRequest{}); }, 2},
        {"pending by amount with two decimals",
         [](auto& c) { return query_pending_notification_count(c, request_with("5.00")); }, 1},
        {"pending by part of the amount",
         [](auto& c) { return query_pending_notification_count(c, request_with("5.0")); }, 1},
        {"pending by the cents", [](auto& c) { return query_pending_notification_count(c, request_with("00")); }, 1},
        {"pending by sender", [](auto& c) { return query_pending_notification_count(c, request_with("0700")); }, 0},
        {"pending on one bare date counts nothing after its midnight",
         [](auto& c) {
             // The received_at text starts with the bare date and runs longer, so it sorts after
             // it and fails <=. The 09:30 notification is left out.
             return query_pending_notification_count(c, request_with({}, {}, "2024-05-01", "2024-05-01"));
         },
         0},
        {"pending between two dates",
         [](auto& c) {
             // The end date of 2024-05-02 takes in notification 1. Notification 3, received on
             // 2024-05-03, stays out.
             return query_pending_notification_count(c, request_with({}, {}, "2024-05-01", "2024-05-02"));
         },
         1},
        {"mobile money sales and payments", [](auto& c) { return query_mobile_money_count(c, PageRequest{}); }, 2},
        {"mobile money by reference", [](auto& c) { return query_mobile_money_count(c, request_with("MP1")); }, 1},
        {"mobile money by amount", [](auto& c) { return query_mobile_money_count(c, request_with("16.50")); }, 1},
        {"mobile money from a date",
         [](auto& c) { return query_mobile_money_count(c, request_with({}, {}, "2024-05-04")); }, 1},
        {"mobile money on one date",
         [](auto& c) { return query_mobile_money_count(c, request_with({}, {}, "2024-05-03", "2024-05-03")); }, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.count(connection_)), describe(c.expected)) << c.name;

    // An unknown filter field fails before any count is run.
    auto refused = query_invoice_page_count(connection_, request_with({}, {{"customer_name", "x"}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), CoreError::invalid_input("unknown filter field: customer_name"));
}

TEST_F(SingleRowTest, ACountClauseMustBeGivenItsValues) {
    const PageClause without_value{"WHERE name LIKE ?1 or phone LIKE ?1", {}};
    // query_page_count binds the clause's values as given. A count that does not match the highest
    // ?N surfaces as the query's parameter error.
    EXPECT_EQ(shown(query_page_count(connection_, "SELECT COUNT(*) FROM customers", without_value)),
              "error: Wrong number of parameters passed to query. Got 0, needed 1");
    const PageClause two_values{"WHERE name LIKE ?1 or phone LIKE ?1", {"%a%", "%a%"}};
    EXPECT_EQ(shown(query_page_count(connection_, "SELECT COUNT(*) FROM customers", two_values)),
              "error: Wrong number of parameters passed to query. Got 2, needed 1");
}

// Runs on a database with no shop rows. Every count gives 0, and the paid total still gives 0 for
// an invoice that does not exist.
TEST(SingleRowEmptyTest, CountsAreZeroOnEmptyTables) {
    db::testing::TempFolder folder;
    db::Connection connection = open_fresh(folder.path());
    EXPECT_EQ(shown(query_customer_count(connection, std::nullopt)), "0");
    EXPECT_EQ(shown(query_customer_count(connection, "a")), "0");
    EXPECT_EQ(shown(query_invoice_page_count(connection, request_with("a", {{"status", "sent"}}))), "0");
    EXPECT_EQ(shown(query_pending_notification_count(connection, request_with("a", {}, "2024-01-01"))), "0");
    EXPECT_EQ(shown(query_mobile_money_count(connection, PageRequest{})), "0");
    EXPECT_EQ(shown(query_invoice_paid_total(connection, 1)), "0");
}

}  // namespace
}  // namespace shop::repositories
