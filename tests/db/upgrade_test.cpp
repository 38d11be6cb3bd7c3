// Upgrading databases of older shapes, built here from SQL: the upgrade steps
// one by one, a start that stopped between any two of them, a step that
// fails half-way, and the numbered migrations.
#include "db/schema.hpp"

#include <fmt/format.h>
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

class UpgradeTest : public ::testing::Test {
protected:
    // Every test upgrades this one file name in its own temp folder; fresh.sqlite beside it is the
    // reference for the current shape.
    std::filesystem::path path() const { return folder_.path() / "harbek.sqlite"; }

    // Builds the oldest shape from a SQL fixture over a raw connection, so no upgrade runs while
    // the file is being made.
    void make_oldest_database() {
        auto raw = testing::open_raw(path());
        testing::exec(raw, testing::read_fixture("oldest_database.sql"));
    }

    // A database with every upgrade step in place but none of the numbered
    // migrations, at the given version.
    void make_pre_tax_database(std::int32_t version, const std::string& setup_sql = {}) {
        auto raw = testing::open_raw(path());
        ASSERT_TRUE(create_new_schema(raw));
        testing::exec(raw, fmt::format("PRAGMA user_version = {};", version) + setup_sql);
    }

    // Throws instead of returning the error, so tests can use the connection directly and a failed
    // open ends the test with SQLite's message.
    Connection open() {
        auto opened = open_database(path());
        if (!opened) throw std::runtime_error(opened.error().message);
        return std::move(*opened);
    }

    // Opens a brand new database beside the upgraded one; its schema shape is what every upgrade
    // has to end with.
    std::vector<std::string> fresh_shape() {
        auto fresh = open_database(folder_.path() / "fresh.sqlite");
        if (!fresh) throw std::runtime_error(fresh.error().message);
        return testing::schema_shape(*fresh);
    }

    testing::TempFolder folder_;
};

// What the rows of the oldest fixture must look like once it is current.
void expect_fixture_rows_kept(Connection& connection) {
    EXPECT_THAT(texts_of(connection, "SELECT id, entry_date, memo, source_type, source_id, created_by FROM "
                                     "journal_entries ORDER BY id"),
                ElementsAre("1|2023-01-10|POS sale|sale|1|2", "2|2023-01-11|Owner float|manual|NULL|1",
                            "3|2023-01-12|Invoice #1 sent|invoice|1|1"));
    EXPECT_THAT(texts_of(connection, "SELECT entry_id, account_id, debit_cents, credit_cents FROM journal_lines "
                                     "ORDER BY id"),
                ElementsAre("1|1|2400|0", "1|2|0|2400", "2|4|1000|0", "2|1|0|1000", "3|3|2500|0", "3|2|0|2500"));
    // Hodan's phone reads 0000000000: customer 1 has no phone before the phone step (see the
    // failing-step test), and the step writes this placeholder.
    EXPECT_THAT(texts_of(connection, "SELECT id, name, phone, balance_cents, guarantor_name FROM customers ORDER BY id"),
                ElementsAre("1|Hodan|0000000000|0|NULL", "2|Farah|252611111111|2500|NULL"));
    EXPECT_THAT(texts_of(connection, "SELECT id, product_id, qty_change, reason, location, reference_type, "
                                     "reference_id, created_by FROM stock_movements ORDER BY id"),
                ElementsAre("1|1|9|purchase|store|NULL|NULL|1", "2|1|-2|sale|store|sale|1|2",
                            "3|2|20|correction|store|NULL|NULL|1"));
    EXPECT_THAT(texts_of(connection, "SELECT id, journal_entry_id, customer_id, discount_cents, tax_cents, "
                                     "is_reconciled FROM sales"),
                ElementsAre("1|1|1|0|0|0"));
    EXPECT_THAT(texts_of(connection, "SELECT qty, fulfillment_location, cost_cents, refunded_qty, tax_cents FROM "
                                     "sale_items"),
                ElementsAre("2|store|0|0|0"));
    EXPECT_THAT(texts_of(connection, "SELECT description, fulfillment_location, cost_cents, credited_qty FROM "
                                     "invoice_items ORDER BY id"),
                ElementsAre("Sugar|store|NULL|0", "Delivery|store|NULL|0"));
    EXPECT_THAT(texts_of(connection, "SELECT name, warehouse_qty, is_taxable FROM products ORDER BY id"),
                ElementsAre("Rice 5kg|0|1", "Sugar|0|1"));
    // An empty foreign_key_check shows that each rebuilt table still points only at rows that
    // exist.
    EXPECT_EQ(int_of(connection, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

// The upgraded file must match a freshly created one in shape, and foreign keys must be back on
// after the rebuilds.
TEST_F(UpgradeTest, TheOldestDatabaseEndsWithTheCurrentSchemaAndAllItsRows) {
    make_oldest_database();
    auto connection = open();

    EXPECT_EQ(testing::schema_shape(connection), fresh_shape());
    EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 45);
    EXPECT_EQ(int_of(connection, "PRAGMA foreign_keys"), 1);
    expect_fixture_rows_kept(connection);

    // A business that had a chart gets its Tax Payable account and the setting.
    EXPECT_THAT(texts_of(connection, "SELECT id, name, type, parent_id, is_active FROM accounts WHERE name = 'Tax "
                                     "Payable'"),
                ElementsAre("5|Tax Payable|liability|NULL|1"));
    // The setting points at the account the upgrade just made, id 5.
    EXPECT_EQ(int_of(connection, "SELECT default_tax_payable_account_id FROM app_settings WHERE id = 1"), 5);
    // The owner who already exists is kept and nobody is seeded beside them.
    EXPECT_THAT(texts_of(connection, "SELECT name FROM users ORDER BY id"), ElementsAre("Amina", "Omar"));
}

TEST_F(UpgradeTest, RebuiltTablesStayReferencedAndNeverHandOutAnIdAgain) {
    make_oldest_database();
    auto connection = open();

    // The lines still belong to their rebuilt entry: deleting it takes them along,
    // and an entry a sale names cannot go.
    testing::exec(connection, "DELETE FROM journal_entries WHERE id = 2");
    // Entry 2's lines were deleted along with it, so the cascade survived the rebuild.
    EXPECT_EQ(int_of(connection, "SELECT COUNT(*) FROM journal_lines WHERE entry_id = 2"), 0);
    // Sale 1 names entry 1 and customer 1, so both deletes are refused; entry 77 does not exist,
    // so the line insert is refused too.
    EXPECT_FALSE(connection.execute("DELETE FROM journal_entries WHERE id = 1"));
    EXPECT_FALSE(connection.execute("DELETE FROM customers WHERE id = 1"));
    EXPECT_FALSE(connection.execute("INSERT INTO journal_lines (entry_id, account_id) VALUES (77, 1)"));

    // Ids 4 of journal_entries and stock_movements and 3 of customers were used
    // before the rebuilds and must not come back.
    testing::exec(connection,
                  "INSERT INTO journal_entries (entry_date, source_type) VALUES ('2024-01-01', 'transfer');"
                  "INSERT INTO stock_movements (product_id, qty_change, reason) VALUES (1, 1, 'refund');"
                  "INSERT INTO customers (name, phone) VALUES ('New', '2');");
    // The kept rows end at 3 and 2, yet the new rows get 5, 5 and 4, because the ids used before
    // the rebuilds stay spent.
    EXPECT_EQ(int_of(connection, "SELECT MAX(id) FROM journal_entries"), 5);
    EXPECT_EQ(int_of(connection, "SELECT MAX(id) FROM stock_movements"), 5);
    EXPECT_EQ(int_of(connection, "SELECT MAX(id) FROM customers"), 4);
}

// The steps run by hand on a raw connection, so no version number is written and user_version is
// still 0 at the end.
TEST_F(UpgradeTest, EachStepRunsOnlyWhileItsChangeIsMissing) {
    make_oldest_database();
    auto connection = testing::open_raw(path());
    testing::exec(connection, "PRAGMA foreign_keys = ON");
    for (const auto& step : upgrade_steps()) {
        // A step must see its change missing before it runs and present after it, because that
        // check decides whether a step runs on a later open.
        auto before = step_is_missing(connection, step);
        ASSERT_TRUE(before) << step.script << ": " << before.error().message;
        EXPECT_TRUE(*before) << step.script << " found its change already in the oldest database";
        auto ran = run_upgrade_step(connection, step);
        ASSERT_TRUE(ran) << step.script << ": " << ran.error().message;
        auto after = step_is_missing(connection, step);
        ASSERT_TRUE(after) << step.script;
        EXPECT_FALSE(*after) << step.script << " still finds its change missing";
        // Each step is checked for leaving a transaction open or foreign keys switched off.
        EXPECT_FALSE(connection.in_transaction()) << step.script;
        EXPECT_EQ(int_of(connection, "PRAGMA foreign_keys"), 1) << step.script;
    }
    // The source index of the first rebuild went with the later rebuilds.
    EXPECT_EQ(int_of(connection, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_journal_entries_source'"), 0);
    EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 0);
}

// A start that stopped after any number of steps is completed by the next.
class InterruptedUpgradeTest : public UpgradeTest, public ::testing::WithParamInterface<std::size_t> {};

// The parameter is how many steps ran before the connection closed; with 0, the oldest file goes
// straight to open_database.
TEST_P(InterruptedUpgradeTest, TheNextStartCompletesIt) {
    make_oldest_database();
    {
        auto connection = testing::open_raw(path());
        // The interrupted file is in WAL mode, so the completion has to work on a database in that
        // journal mode as well.
        testing::exec(connection, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
        const auto steps = upgrade_steps();
        for (std::size_t i = 0; i < GetParam(); ++i) ASSERT_TRUE(run_upgrade_step(connection, steps[i]));
    }
    auto connection = open();
    EXPECT_EQ(testing::schema_shape(connection), fresh_shape());
    EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 45);
    expect_fixture_rows_kept(connection);
}

// One test for each count of completed steps, from 0 through 37.
INSTANTIATE_TEST_SUITE_P(AfterEachStep, InterruptedUpgradeTest, ::testing::Range<std::size_t>(0, 38));

TEST_F(UpgradeTest, AStepThatFailsHalfWayLeavesItsTableAsItWas) {
    make_oldest_database();
    {
        // Something already holds the name the phone rebuild needs.
        auto raw = testing::open_raw(path());
        testing::exec(raw, "CREATE TABLE customers_new (x)");
    }
    // Opening stops at the blocked step and returns SQLite's message; the steps before it are
    // already committed.
    auto failed = open_database(path());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "table customers_new already exists");
    {
        auto raw = testing::open_raw(path());
        testing::exec(raw, "PRAGMA foreign_keys = ON");
        // The assertion on the script name keeps this index tied to the phone step if the list of
        // steps changes.
        const auto& phone_step = upgrade_steps()[24];
        ASSERT_EQ(phone_step.script, "0026_require_customer_phone");
        ASSERT_FALSE(run_upgrade_step(raw, phone_step));
        // A failed rebuild leaves no transaction open and references enforced again.
        EXPECT_FALSE(raw.in_transaction());
        EXPECT_EQ(int_of(raw, "PRAGMA foreign_keys"), 1);
        // The placeholder phone was written in the same transaction and is gone again.
        EXPECT_EQ(text_of(raw, "SELECT phone FROM customers WHERE id = 1"), std::nullopt);
        // phone is still nullable, so the rebuilt table did not replace the original one.
        EXPECT_EQ(int_of(raw, "SELECT \"notnull\" FROM pragma_table_info('customers') WHERE name = 'phone'"), 0);
        // The steps before it stay done.
        EXPECT_EQ(int_of(raw, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'refunds'"), 1);
        // With the blocker dropped, the next open completes the upgrade from the phone step
        // onwards and loses no rows.
        testing::exec(raw, "DROP TABLE customers_new");
    }
    auto connection = open();
    EXPECT_EQ(testing::schema_shape(connection), fresh_shape());
    expect_fixture_rows_kept(connection);
}

TEST_F(UpgradeTest, AReferenceBrokenBeforeTheUpgradeDoesNotStopIt) {
    make_oldest_database();
    {
        auto raw = testing::open_raw(path());  // foreign keys off, as a careless tool would leave them
        testing::exec(raw, "INSERT INTO stock_movements (id, product_id, qty_change, reason) VALUES (9, 99, 1, "
                           "'correction')");
    }
    // The orphaned movement survives and still shows in foreign_key_check, yet the version reaches
    // 45, so a broken reference the upgrade did not make does not block it.
    auto connection = open();
    EXPECT_THAT(texts_of(connection, "SELECT \"table\", rowid, parent FROM pragma_foreign_key_check"),
                ElementsAre("stock_movements|9|products"));
    EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 45);
}

// Each case starts at version 41 with every step done, so only the numbered migrations run on it.
TEST_F(UpgradeTest, TheTaxMigrationFindsOrMakesTheTaxPayableAccount) {
    struct Case {
        const char* name;
        const char* accounts_sql;
        std::vector<std::string> tax_accounts;
        std::optional<std::int64_t> setting;
    };
    // With no accounts, nothing is made and the setting stays NULL; with Cash as id 1, Tax Payable
    // is added as id 2; with two matches that differ in case, none is added and the lower id, 4,
    // is chosen.
    const std::vector<Case> cases = {
        {"no chart yet", "", {}, std::nullopt},
        {"a chart without one", "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset');",
         {"2|Tax Payable|liability"}, 2},
        {"one in capitals and one in lower case",
         "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset'), (4, 'TAX PAYABLE', 'liability'), (7, "
         "'tax payable', 'liability');",
         {"4|TAX PAYABLE|liability", "7|tax payable|liability"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a newly made file, not from the previous case's result.
        std::filesystem::remove(path());
        make_pre_tax_database(41, c.accounts_sql);
        auto connection = open();
        EXPECT_EQ(texts_of(connection, "SELECT id, name, type FROM accounts WHERE lower(name) = 'tax payable' ORDER "
                                       "BY id"),
                  c.tax_accounts);
        auto setting = query_single_row_sql(connection, "SELECT default_tax_payable_account_id FROM app_settings",
                                            {}, [](const Row& row) { return row.optional_integer(0); });
        ASSERT_TRUE(setting);
        EXPECT_EQ(*setting, c.setting);
        EXPECT_EQ(int_of(connection, "PRAGMA user_version"), 45);
    }
}

TEST_F(UpgradeTest, TheVersionDecidesWhichMigrationsRun) {
    struct Case {
        const char* name;
        std::int32_t version_before;
        bool has_migrated_columns;  // a database already past the migrations
        std::int64_t version_after;
    };
    // Versions 0 and 40 both end at 45; 46 is already past this program's migrations, so it is
    // left at 46 with its shape unchanged.
    const Case cases[] = {
        {"never numbered", 0, false, 45},
        {"new-database number", 40, false, 45},
        {"newer than this program", 46, true, 46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path());
        if (c.has_migrated_columns) {
            // A normal open makes a current database, and its connection is dropped at once so the
            // raw connection can set the higher version.
            open();
            auto raw = testing::open_raw(path());
            testing::exec(raw, fmt::format("PRAGMA user_version = {}", c.version_before));
        } else {
            // The user and the refund give the refund migration a row to fill, and each of its
            // four amount columns comes out as 0.
            make_pre_tax_database(c.version_before,
                                  "INSERT INTO users (name, pin_hash) VALUES ('U', 'h');"
                                  "INSERT INTO refunds (sale_id, refund_date, created_by) VALUES (1, '2024-01-01', 1);");
        }
        auto connection = open();
        EXPECT_EQ(int_of(connection, "PRAGMA user_version"), c.version_after);
        EXPECT_EQ(testing::schema_shape(connection), fresh_shape());
        if (!c.has_migrated_columns) {
            EXPECT_THAT(texts_of(connection, "SELECT gross_cents, discount_cents, tax_cents, total_cents FROM refunds"),
                        ElementsAre("0|0|0|0"));
        }
    }
}

TEST_F(UpgradeTest, AFailingMigrationIsUndoneWithItsVersionAndStopsTheRest) {
    // The refund amounts cannot be added twice.
    make_pre_tax_database(41, "ALTER TABLE refunds ADD COLUMN gross_cents INTEGER NOT NULL DEFAULT 0;");
    auto failed = open_database(path());
    ASSERT_FALSE(failed);
    // A failed migration returns SQLite's own message.
    EXPECT_EQ(failed.error().message, "duplicate column name: gross_cents");

    auto raw = testing::open_raw(path());
    // Version 42 shows that the migration before the failing one was committed with its number,
    // while the failing one kept neither its number nor its other added column.
    EXPECT_EQ(int_of(raw, "PRAGMA user_version"), 42);  // the tax migration before it stays
    EXPECT_EQ(int_of(raw, "SELECT COUNT(*) FROM pragma_table_info('refunds') WHERE name = 'discount_cents'"), 0);
    EXPECT_EQ(int_of(raw, "SELECT COUNT(*) FROM pragma_table_info('products') WHERE name = 'is_taxable'"), 1);
}

}  // namespace
}  // namespace shop::db
