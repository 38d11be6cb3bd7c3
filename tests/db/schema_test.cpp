// The schema every database has once opened, new or upgraded: its tables and
// indexes, and what its constraints accept and refuse.
#include "db/schema.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop::db {
namespace {

using testing::int_of;
using testing::text_of;
using testing::texts_of;
using ::testing::ElementsAre;

// Throws on failure so that tests and fixtures can take a Connection by value.
Connection open_or_fail(const std::filesystem::path& path) {
    auto opened = open_database(path);
    if (!opened) throw std::runtime_error(opened.error().message);
    return std::move(*opened);
}

// Builds the oldest schema from the fixture through open_raw and closes it at the end of the
// block; open_database then has to bring that file up to the current schema.
Connection open_upgraded_from_oldest(const std::filesystem::path& path) {
    {
        auto raw = testing::open_raw(path);
        testing::exec(raw, testing::read_fixture("oldest_database.sql"));
    }
    return open_or_fail(path);
}

// A new file gets every table, a single settings row with its defaults, one seeded owner and no
// accounts.
TEST(NewDatabaseTest, HasTheWholeSchemaTheSettingsRowAndTheSeededOwner) {
    testing::TempFolder folder;
    auto connection = open_or_fail(folder.path() / "harbek.sqlite");

    EXPECT_THAT(texts_of(connection, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite_%' ORDER BY name"),
                ElementsAre("accounts", "app_settings", "authorized_devices", "credit_note_items", "credit_notes",
                            "customers", "invoice_items", "invoices", "journal_day_totals", "journal_entries", "journal_lines",
                            "payments", "pending_error_reports", "products", "purchase_order_items",
                            "purchase_order_return_items", "purchase_order_returns", "purchase_orders",
                            "refund_items", "refunds", "sale_items", "sales", "sms_payment_notifications",
                            "stock_movements", "suppliers", "users"));
    // Ordering by rowid lists the indexes in the order they were created, not by name.
    EXPECT_THAT(
        texts_of(connection, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                             "ORDER BY rowid"),
        ElementsAre("idx_accounts_parent", "idx_journal_lines_entry", "idx_journal_lines_account",
                    "idx_sales_customer", "idx_sales_journal_entry", "idx_sale_items_sale", "idx_sale_items_product",
                    "idx_invoices_customer", "idx_invoice_items_invoice", "idx_payments_invoice", "idx_payments_sale",
                    "idx_purchase_orders_supplier", "idx_purchase_order_items_po", "idx_authorized_devices_token",
                    "idx_sms_payment_notifications_matched", "idx_refunds_sale", "idx_refund_items_refund",
                    "idx_stock_movements_product", "idx_credit_notes_invoice", "idx_credit_note_items_credit_note",
                    "idx_po_returns_po", "idx_po_return_items_return", "idx_sales_idempotency_key",
                    "idx_journal_lines_account_amounts", "idx_journal_entries_date", "idx_journal_entries_source_date",
                    "idx_invoices_date"));

    // The schema version a fully built database records, the same one an upgraded database must
    // reach.
    EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 45);
    EXPECT_EQ(int_of(connection, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(text_of(connection, "PRAGMA journal_mode"), "wal");

    EXPECT_THAT(texts_of(connection, "SELECT id, tax_rate_bps, tax_label, default_cash_account_id, "
                                     "default_tax_payable_account_id, device_identifier FROM app_settings"),
                ElementsAre("1|0|Tax|NULL|NULL|NULL"));
    EXPECT_THAT(texts_of(connection, "SELECT name, pin_hash, role, is_active FROM users"),
                ElementsAre("Default Owner|unset|owner|1"));
    EXPECT_EQ(int_of(connection, "SELECT COUNT(*) FROM accounts"), 0);
}

TEST(NewDatabaseTest, ColumnsEndInTheOrderTheyWereAdded) {
    testing::TempFolder folder;
    auto connection = open_or_fail(folder.path() / "harbek.sqlite");
    auto columns = [&](const std::string& table) {
        return texts_of(connection, "SELECT name FROM pragma_table_info('" + table + "')");
    };
    EXPECT_THAT(columns("refunds"), ElementsAre("id", "sale_id", "refund_date", "reason", "journal_entry_id",
                                                "created_by", "created_at", "gross_cents", "discount_cents",
                                                "tax_cents", "total_cents"));
    EXPECT_THAT(columns("products"),
                ElementsAre("id", "sku", "name", "price_cents", "cost_cents", "currency", "stock_qty", "is_active",
                            "created_at", "warehouse_qty", "is_taxable"));
    auto settings = columns("app_settings");
    // Checking the count first keeps settings[17] and the last-three slice inside the vector.
    ASSERT_EQ(settings.size(), 22u);
    EXPECT_EQ(settings[17], "default_opening_balance_equity_account_id");
    EXPECT_THAT(std::vector(settings.end() - 3, settings.end()),
                ElementsAre("tax_rate_bps", "tax_label", "default_tax_payable_account_id"));
}

// A second opening must find nothing to do: the same shape, a schema_version cookie that has not
// changed, and still only the one seeded user.
TEST(NewDatabaseTest, OpeningASecondTimeChangesNothing) {
    testing::TempFolder folder;
    const auto path = folder.path() / "harbek.sqlite";
    std::vector<std::string> first;
    std::int64_t schema_cookie = 0;
    {
        auto connection = open_or_fail(path);
        first = testing::schema_shape(connection);
        schema_cookie = int_of(connection, "PRAGMA schema_version");
    }
    auto again = open_or_fail(path);
    EXPECT_EQ(testing::schema_shape(again), first);
    // The engine bumps this on every schema change, so no step ran.
    EXPECT_EQ(int_of(again, "PRAGMA schema_version"), schema_cookie);
    EXPECT_EQ(int_of(again, "SELECT COUNT(*) FROM users"), 1);
}

// Upgrading from the oldest fixture must give exactly the new schema and version 45; the index
// idx_journal_entries_source, which a new database never has, is also absent after the upgrade.
TEST(UpgradedDatabaseTest, HasTheSameSchemaAsANewOne) {
    testing::TempFolder folder;
    auto fresh = open_or_fail(folder.path() / "fresh.sqlite");
    auto upgraded = open_upgraded_from_oldest(folder.path() / "old.sqlite");
    EXPECT_EQ(testing::schema_shape(upgraded), testing::schema_shape(fresh));
    EXPECT_EQ(int_of(upgraded, "PRAGMA user_version"), 45);
    EXPECT_EQ(int_of(upgraded, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_journal_entries_source'"), 0);
}

// What one row can show, on a new and on an upgraded database alike.
class ConstraintTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const auto path = folder_.path() / "harbek.sqlite";
        connection_.emplace(GetParam() ? open_upgraded_from_oldest(path) : open_or_fail(path));
        testing::exec(*connection_,
                      "DELETE FROM sales; DELETE FROM payments; DELETE FROM invoice_items; DELETE FROM invoices;"
                      "DELETE FROM stock_movements; DELETE FROM sale_items; DELETE FROM journal_entries;"
                      "DELETE FROM products; DELETE FROM customers;"
                      "DELETE FROM accounts WHERE parent_id IS NOT NULL; DELETE FROM accounts;"
                      "INSERT INTO users (id, name, pin_hash) VALUES (50, 'Cashier', 'h');"
                      "INSERT INTO accounts (id, name, type) VALUES (10, 'Cash', 'asset'), (11, 'Sales', 'income');"
                      "UPDATE app_settings SET default_cash_account_id = 10, default_revenue_account_id = 11;"
                      "INSERT INTO journal_entries (id, entry_date, source_type, created_by) VALUES (1, "
                      "'2024-01-01', 'manual', 50);"
                      "INSERT INTO customers (id, name, phone) VALUES (1, 'C', '1');"
                      "INSERT INTO products (id, name, price_cents) VALUES (1, 'P', 100);"
                      "INSERT INTO sales (id, cashier_id, total_cents, payment_method) VALUES (1, 50, 0, 'cash');"
                      "INSERT INTO sale_items (id, sale_id, product_id, qty, unit_price_cents, line_total_cents) "
                      "VALUES (1, 1, 1, 1, 0, 0);"
                      "INSERT INTO invoices (id, customer_id, total_cents) VALUES (1, 1, 0);"
                      "INSERT INTO sms_payment_notifications (id, amount_cents, sender_number, sms_timestamp, "
                      "idempotency_key, matched_sale_id, matched_type, matched_id) VALUES (1, 500, '1', 't', 'k', 1, "
                      "'sale', 1);");
    }

    testing::TempFolder folder_;
    std::optional<Connection> connection_;
};

// Each case either succeeds or fails with the engine's exact message; a nullptr error means the
// statement must succeed.
TEST_P(ConstraintTest, AcceptsAndRefusesWhatOneRowCanShow) {
    struct Case {
        const char* sql;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {"INSERT INTO app_settings (id) VALUES (2)", "CHECK constraint failed: id = 1"},
        {"UPDATE app_settings SET id = 3", "CHECK constraint failed: id = 1"},
        {"INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (1, 10, 5, 5)",
         "CHECK constraint failed: NOT (debit_cents > 0 AND credit_cents > 0)"},
        {"INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (1, 10, -1)",
         "CHECK constraint failed: debit_cents >= 0"},
        {"INSERT INTO journal_lines (entry_id, account_id, credit_cents) VALUES (1, 10, -1)",
         "CHECK constraint failed: credit_cents >= 0"},
        {"INSERT INTO journal_lines (entry_id, account_id) VALUES (1, 10)", nullptr},
        {"INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (1, 99, 1)",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO journal_entries (entry_date, source_type) VALUES ('2024-01-01', 'gift')",
         "CHECK constraint failed: source_type IN ('sale', 'invoice', 'payment', 'manual', 'purchase_order', "
         "'refund', 'transfer')"},
        {"INSERT INTO journal_entries (entry_date, source_type) VALUES ('2024-01-01', 'transfer')", nullptr},
        {"INSERT INTO journal_entries (entry_date, source_type) VALUES ('2024-01-01', NULL)", nullptr},
        {"INSERT INTO users (name, pin_hash, role) VALUES ('X', 'h', 'admin')",
         "CHECK constraint failed: role IN ('owner', 'bookkeeper', 'cashier')"},
        {"INSERT INTO authorized_devices (device_name, token) VALUES ('a', 't'), ('b', 't')",
         "UNIQUE constraint failed: authorized_devices.token"},
        {"INSERT INTO products (name, price_cents, stock_qty, warehouse_qty) VALUES ('N', 1, -5, -2)", nullptr},
        {"INSERT INTO products (sku, name, price_cents) VALUES ('S', 'A', 1), ('S', 'B', 1)",
         "UNIQUE constraint failed: products.sku"},
        {"INSERT INTO products (name, price_cents) VALUES ('A', 1), ('B', 1)", nullptr},
        {"INSERT INTO payments (amount_cents, method) VALUES (100, 'cash')",
         "CHECK constraint failed: invoice_id IS NOT NULL OR sale_id IS NOT NULL"},
        {"INSERT INTO payments (amount_cents, method, sale_id) VALUES (0, 'cash', 1)",
         "CHECK constraint failed: amount_cents > 0"},
        {"INSERT INTO sale_items (sale_id, product_id, qty, unit_price_cents, line_total_cents) VALUES (1, 1, 0, 1, 0)",
         "CHECK constraint failed: qty > 0"},
        {"INSERT INTO stock_movements (product_id, qty_change, reason) VALUES (1, 1, 'theft')",
         "CHECK constraint failed: reason IN ('sale', 'manual_adjustment', 'purchase', 'correction', 'transfer', "
         "'invoice', 'refund')"},
        {"INSERT INTO stock_movements (product_id, qty_change, reason, location) VALUES (1, 1, 'refund', 'van')",
         "CHECK constraint failed: location IN ('store', 'warehouse')"},
        {"INSERT INTO customers (name, phone) VALUES ('No phone', NULL)",
         "NOT NULL constraint failed: customers.phone"},
        {"INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, idempotency_key) "
         "VALUES (1, '1', 't', 'k')",
         "UNIQUE constraint failed: sms_payment_notifications.idempotency_key"},
        {"DELETE FROM accounts WHERE id = 10", nullptr},  // only settings name it: they fall back to NULL
        {"DELETE FROM sales WHERE id = 1", nullptr},     // its line goes with it; the match keeps its kind
    };
    for (const auto& c : cases) {
        // Each case runs inside a savepoint, so that every case sees the rows from SetUp.
        testing::exec(*connection_, "SAVEPOINT probe");
        auto result = connection_->execute_batch(c.sql);
        if (c.error) {
            ASSERT_FALSE(result) << c.sql;
            EXPECT_EQ(result.error().message, c.error) << c.sql;
        } else {
            // The streamed message is built only when the expectation fails, so error() is read
            // only from a failed result.
            EXPECT_TRUE(result) << c.sql << ": " << result.error().message;
        }
        // Checked before the rollback: deleting account 10 empties the default cash account
        // setting instead of being refused.
        if (std::string_view(c.sql) == "DELETE FROM accounts WHERE id = 10") {
            EXPECT_EQ(text_of(*connection_, "SELECT default_cash_account_id FROM app_settings"), std::nullopt);
        }
        // Deleting sale 1 removes its line, and the notification loses only matched_sale_id while
        // matched_type and matched_id stay.
        if (std::string_view(c.sql) == "DELETE FROM sales WHERE id = 1") {
            EXPECT_EQ(int_of(*connection_, "SELECT COUNT(*) FROM sale_items"), 0);
            EXPECT_THAT(texts_of(*connection_, "SELECT matched_sale_id, matched_type, matched_id FROM "
                                               "sms_payment_notifications"),
                        ElementsAre("NULL|sale|1"));
        }
        // Undoes the case and drops the savepoint, so the next case starts from the same state.
        testing::exec(*connection_, "ROLLBACK TO probe; RELEASE probe");
    }
}

// Rows that others still name must not be deleted; user 50 is named by journal entry 1 and by sale
// 1. Deleting a journal entry takes its lines with it.
TEST_P(ConstraintTest, RefusesDeletesThatOthersRelyOn) {
    testing::exec(*connection_,
                  "INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (1, 11, 0);"
                  "INSERT INTO accounts (id, name, type, parent_id) VALUES (12, 'Till', 'asset', 10);"
                  "INSERT INTO accounts (id, name, type) VALUES (13, 'Opening Equity', 'equity');"
                  "UPDATE app_settings SET default_opening_balance_equity_account_id = 13;"
                  "INSERT INTO payments (amount_cents, method, invoice_id) VALUES (5, 'cash', 1);");
    const char* refused[] = {
        "DELETE FROM accounts WHERE id = 11",  // a line posts to it
        "DELETE FROM accounts WHERE id = 10",  // a sub-account names it
        "DELETE FROM accounts WHERE id = 13",  // the opening-balance-equity setting names it
        "DELETE FROM invoices WHERE id = 1",   // a payment names it
        "DELETE FROM products WHERE id = 1",   // a sale line names it
        "DELETE FROM users WHERE id = 50",
    };
    for (const char* sql : refused) {
        auto result = connection_->execute_batch(sql);
        ASSERT_FALSE(result) << sql;
        EXPECT_EQ(result.error().message, "FOREIGN KEY constraint failed") << sql;
    }
    testing::exec(*connection_, "DELETE FROM journal_entries WHERE id = 1");
    EXPECT_EQ(int_of(*connection_, "SELECT COUNT(*) FROM journal_lines"), 0);
}

// Runs each constraint test on a new database and on an upgraded one, named New and Upgraded.
INSTANTIATE_TEST_SUITE_P(NewAndUpgraded, ConstraintTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Upgraded" : "New"; });

// Name lookups are exact and case-sensitive: an index name is not a table, and an unknown table
// gives false rather than an error.
TEST(SchemaTestsTest, FindTablesAndColumnsByTheirExactNames) {
    testing::TempFolder folder;
    auto connection = open_or_fail(folder.path() / "harbek.sqlite");
    struct Case {
        Result<bool> got;
        bool expected;
    };
    const Case cases[] = {
        {table_exists(connection, "accounts"), true},
        {table_exists(connection, "Accounts"), false},
        {table_exists(connection, "idx_accounts_parent"), false},  // an index is no table
        {column_exists(connection, "sales", "discount_cents"), true},
        {column_exists(connection, "sales", "Discount_cents"), false},
        {column_exists(connection, "no_such_table", "id"), false},
        {journal_entries_allows_purchase_order(connection), true},
    };
    // The index is streamed with each failure because the cases have no names.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(cases[i].got) << i;
        EXPECT_EQ(*cases[i].got, cases[i].expected) << i;
    }
    // On a database opened as new, no upgrade step may report itself as missing; otherwise opening
    // it again would run that step.
    for (const auto& step : upgrade_steps()) {
        auto missing = step_is_missing(connection, step);
        ASSERT_TRUE(missing) << step.script;
        EXPECT_FALSE(*missing) << step.script;
    }
}

}  // namespace
}  // namespace shop::db
