// The ledger health check against hand-worked books on a fresh database: the
// scenario's rows beside the exact issues they must produce.
#include "repositories/health_check_repo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "domain/time_text.hpp"
#include "fakes/fake_clock.hpp"

namespace shop {
namespace {

using namespace std::chrono;

// The chart every scenario posts to. Account 7 is an asset account that a
// payables setting may name by mistake.
constexpr const char* chart = R"sql(
    INSERT INTO accounts (id, name, type) VALUES
        (1, 'Cash', 'asset'), (2, 'Receivables', 'asset'), (3, 'Sales', 'income'),
        (4, 'Payables', 'liability'), (5, 'Inventory', 'asset'), (6, 'Owner equity', 'equity'),
        (7, 'Payables held as asset', 'asset');
)sql";

// The time is in whole seconds, so the report's stamp has no fraction; every case in both suites
// reads this same time.
const auto fixed_time = sys_days{2024y / March / 5} + 14h + 7min + 9s;

// One scenario: SQL run after the chart, and the issues, in order, that the check must return.
struct LedgerCase {
    const char* name;
    const char* books;  // rows added to the chart
    std::vector<HealthCheckIssue> expected;
    // Lets gtest print a case by its name instead of dumping the struct's bytes when a test fails.
    friend void PrintTo(const LedgerCase& c, std::ostream* out) { *out << c.name; }
};

// Issues as readable lines, so a failure shows the texts that differ.
std::vector<std::string> lines_of(const std::vector<HealthCheckIssue>& issues) {
    std::vector<std::string> lines;
    // Each issue becomes 'check: description', so a failing comparison shows the whole differing
    // text and its position.
    for (const auto& issue : issues) lines.push_back(issue.check + ": " + issue.description);
    return lines;
}

// Each test instance builds its own temporary database. The default member initializers run in
// declaration order, so folder_ exists before open_fresh_shared reads its path, and shared_ exists
// before repo_ takes it.
class HealthCheckRepoTest : public ::testing::TestWithParam<LedgerCase> {
protected:
    void exec(const std::string& sql) {
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }

    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    // The clock always reads fixed_time, so checked_at is known in advance.
    HealthCheckRepo repo_{shared_, std::make_shared<testing::FakeClock>(fixed_time)};
};

TEST_P(HealthCheckRepoTest, ReportsTheDriftOfTheBooks) {
    // The chart goes in first, since the books' lines and settings refer to accounts 1 to 7.
    exec(chart);
    exec(GetParam().books);
    auto report = repo_.check_ledger_health();
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->checked_at, "2024-03-05T14:07:09+00:00");
    // Issues are compared as an ordered list, so a check reporting in the wrong order fails even
    // with the right texts.
    EXPECT_EQ(lines_of(report->issues), lines_of(GetParam().expected));
}

// A difference is the parties' or the stock's total minus the account's balance. For receivables,
// 160000 − 12500 = 147500 against 150000 owed gives $25.00, and 1000 against 1050 gives $-0.50.
// Payables in liability account 4 take credits less debits, 10000 − 2500 = 7500, which matches the
// suppliers. In asset account 7 the balance is debits less credits, 2500 − 10000 = −7500, so 7500
// − (−7500) gives $150.00. Stock counts store and warehouse: 5 × 1000 = 5000 against 6000 gives
// $-10.00.
const LedgerCase ledger_cases[] = {
    {"EmptyBooks", "", {}},
    {"UnbalancedEntriesOnlyWhileNoDefaultAccountIsSet",
     R"sql(
        -- 12 is short on credits, 13 has no credit side, 14 has no lines, 15 balances.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (12, '2024-01-02', 'manual'), (13, '2024-01-03', 'manual'),
            (14, '2024-01-04', 'manual'), (15, '2024-01-05', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (12, 1, 5000, 0), (12, 3, 0, 4000),
            (13, 1, 700, 0),
            (15, 1, 900, 0), (15, 3, 0, 900);
        -- Parties and stock that no control account is set to check.
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 2500);
        INSERT INTO suppliers (name, balance_cents) VALUES ('Hodan Traders', 7500);
        INSERT INTO products (name, price_cents, cost_cents, stock_qty) VALUES ('Soap', 150, 90, 10);
     )sql",
     {{"unbalanced_entry", "Journal entry #12 doesn't balance: debits 5000, credits 4000"},
      {"unbalanced_entry", "Journal entry #13 doesn't balance: debits 700, credits 0"}}},
    {"ReceivablesShortOfWhatCustomersOwe",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 100000), ('Bashir', '0700', 50000);
        -- Receivables: debits 160000, credits 12500, balance 147500 against 150000 owed.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'invoice'), (2, '2024-01-03', 'payment');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 2, 160000, 0), (1, 3, 0, 160000),
            (2, 1, 12500, 0), (2, 2, 0, 12500);
     )sql",
     {{"control_account_mismatch",
       "Customer balances total $1500.00 doesn't match the control account's $1475.00 (difference $25.00)"}}},
    {"CustomerBalanceWithNoReceivableLines",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 2500);
     )sql",
     {{"control_account_mismatch",
       "Customer balances total $25.00 doesn't match the control account's $0.00 (difference $25.00)"}}},
    {"ReceivablesAboveWhatCustomersOwe",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 1000);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'invoice');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 2, 1050, 0), (1, 3, 0, 1050);
     )sql",
     {{"control_account_mismatch",
       "Customer balances total $10.00 doesn't match the control account's $10.50 (difference $-0.50)"}}},
    {"PayablesInALiabilityAccountMatchTheSuppliers",
     R"sql(
        UPDATE app_settings SET default_ap_account_id = 4;
        INSERT INTO suppliers (name, balance_cents) VALUES ('Hodan Traders', 5000), ('Ilwad Imports', 2500);
        -- Payables: credits 10000, debits 2500, a credit balance of 7500.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'purchase_order'), (2, '2024-01-03', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 10000, 0), (1, 4, 0, 10000),
            (2, 4, 2500, 0), (2, 1, 0, 2500);
     )sql",
     {}},
    {"PayablesInAnAssetAccountCompareAsADebitBalance",
     R"sql(
        UPDATE app_settings SET default_ap_account_id = 7;
        INSERT INTO suppliers (name, balance_cents) VALUES ('Hodan Traders', 5000), ('Ilwad Imports', 2500);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'purchase_order'), (2, '2024-01-03', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 10000, 0), (1, 7, 0, 10000),
            (2, 7, 2500, 0), (2, 1, 0, 2500);
     )sql",
     {{"control_account_mismatch",
       "Supplier balances total $75.00 doesn't match the control account's $-75.00 (difference $150.00)"}}},
    {"StockValueMatchesTheInventoryAccount",
     R"sql(
        UPDATE app_settings SET default_inventory_account_id = 5;
        -- 3 in the store and 2 in the warehouse at 1000: 5000.
        INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) VALUES
            ('Rice', 1500, 1000, 3, 2);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 5000, 0), (1, 6, 0, 5000);
     )sql",
     {}},
    {"StockValueBelowTheInventoryAccount",
     R"sql(
        UPDATE app_settings SET default_inventory_account_id = 5;
        INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) VALUES
            ('Rice', 1500, 1000, 3, 2);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 6000, 0), (1, 6, 0, 6000);
     )sql",
     {{"inventory_valuation_mismatch",
       "Product stock value $50.00 doesn't match the inventory account's $60.00 (difference $-10.00)"}}},
    {"EveryCheckReportsInItsOrder",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2, default_ap_account_id = 4, default_inventory_account_id = 5;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 300);
        INSERT INTO suppliers (name, balance_cents) VALUES ('Hodan Traders', 400);
        -- 2 × 250 + 1 × 100 = 600 in stock.
        INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) VALUES
            ('Soap', 400, 250, 1, 1), ('Salt', 200, 100, 1, 0);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (8, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (8, 2, 100, 0), (8, 4, 0, 100), (8, 5, 700, 0), (8, 6, 0, 600);
     )sql",
     {{"unbalanced_entry", "Journal entry #8 doesn't balance: debits 800, credits 700"},
      {"control_account_mismatch",
       "Customer balances total $3.00 doesn't match the control account's $1.00 (difference $2.00)"},
      {"control_account_mismatch",
       "Supplier balances total $4.00 doesn't match the control account's $1.00 (difference $3.00)"},
      {"inventory_valuation_mismatch",
       "Product stock value $6.00 doesn't match the inventory account's $7.00 (difference $-1.00)"}}},
    {"DifferenceBeyondSixtyFourBitsIsTakenExactly",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('Amina', '0612', 9223372036854775807);
        -- Receivables in credit by one cent: the difference is 2^63 cents.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (1, 1, 1, 0), (1, 2, 0, 1);
     )sql",
     {{"control_account_mismatch",
       "Customer balances total $92233720368547760.00 doesn't match the control account's $-0.01 "
       "(difference $92233720368547760.00)"}}},
};

// Amounts near 2^63 in rows written behind the posting point (an older
// program, a restored backup): sums past 64 bits are taken exactly, so the
// books that agree report nothing and those that differ report by how much.
// 2^62 = 4611686018427387904, 2^63 - 1 = 9223372036854775807.
const LedgerCase large_amount_cases[] = {
    {"OpeningBalancesAndAPaymentOfTheLargestAmount",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        -- Three opening balances of 2^63 - 1 and a payment of all of the first.
        INSERT INTO customers (name, phone, balance_cents) VALUES
            ('Amina', '0612', 0), ('Bashir', '0700', 9223372036854775807), ('Cawo', '0701', 9223372036854775807);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'manual'), (2, '2024-01-02', 'manual'), (3, '2024-01-02', 'manual'),
            (4, '2024-01-03', 'payment');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 2, 9223372036854775807, 0), (1, 6, 0, 9223372036854775807),
            (2, 2, 9223372036854775807, 0), (2, 6, 0, 9223372036854775807),
            (3, 2, 9223372036854775807, 0), (3, 6, 0, 9223372036854775807),
            (4, 1, 9223372036854775807, 0), (4, 2, 0, 9223372036854775807);
     )sql",
     {}},
    {"CustomerBalancesBeyondSixtyFourBits",
     R"sql(
        UPDATE app_settings SET default_ar_account_id = 2;
        INSERT INTO customers (name, phone, balance_cents) VALUES ('A', '1', 9223372036854775807), ('B', '2', 1);
     )sql",
     {{"control_account_mismatch",
       "Customer balances total $92233720368547760.00 doesn't match the control account's $0.00 "
       "(difference $92233720368547760.00)"}}},
    {"PayablesBeyondSixtyFourBitsOneCentShort",
     R"sql(
        UPDATE app_settings SET default_ap_account_id = 4;
        INSERT INTO suppliers (name, balance_cents) VALUES
            ('Hodan Traders', 9223372036854775807), ('Ilwad Imports', 9223372036854775807);
        -- Credits of 2 × (2^63 - 1) less one cent paid.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'purchase_order'), (2, '2024-01-03', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 9223372036854775807, 0), (1, 5, 9223372036854775807, 0),
            (1, 4, 0, 9223372036854775807), (1, 4, 0, 9223372036854775807),
            (2, 4, 1, 0), (2, 1, 0, 1);
     )sql",
     {{"control_account_mismatch",
       "Supplier balances total $184467440737095520.00 doesn't match the control account's "
       "$184467440737095520.00 (difference $0.01)"}}},
    {"EntriesWhoseTotalsPassSixtyFourBits",
     R"sql(
        -- 1 balances at 2^63; 2 is short on credits as a small entry may be;
        -- 3 is short on credits by 2^63 - 1.
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-01-02', 'manual'), (2, '2024-01-03', 'manual'), (3, '2024-01-04', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 4611686018427387904, 0), (1, 1, 4611686018427387904, 0),
            (1, 6, 0, 4611686018427387904), (1, 6, 0, 4611686018427387904),
            (2, 1, 700, 0),
            (3, 1, 9223372036854775807, 0), (3, 1, 9223372036854775807, 0), (3, 6, 0, 9223372036854775807);
     )sql",
     {{"unbalanced_entry", "Journal entry #2 doesn't balance: debits 700, credits 0"},
      {"unbalanced_entry",
       "Journal entry #3 doesn't balance: debits 18446744073709551614, credits 9223372036854775807"}}},
    {"StockValueBeyondSixtyFourBitsMatchingItsAccount",
     R"sql(
        UPDATE app_settings SET default_inventory_account_id = 5;
        -- 2 in the store at 2^63 - 1, booked in two lines.
        INSERT INTO products (name, price_cents, cost_cents, stock_qty) VALUES ('Gold', 1, 9223372036854775807, 2);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 9223372036854775807, 0), (1, 5, 9223372036854775807, 0),
            (1, 6, 0, 9223372036854775807), (1, 6, 0, 9223372036854775807);
     )sql",
     {}},
    {"StockValueBeyondSixtyFourBitsWithNoInventoryLines",
     R"sql(
        UPDATE app_settings SET default_inventory_account_id = 5;
        -- 2^62 × 4 = 2^64 cents, which a 64-bit product turns into a REAL.
        INSERT INTO products (name, price_cents, cost_cents, stock_qty) VALUES ('Gold', 1, 4, 4611686018427387904);
     )sql",
     {{"inventory_valuation_mismatch",
       "Product stock value $184467440737095520.00 doesn't match the inventory account's $0.00 "
       "(difference $184467440737095520.00)"}}},
    {"StockValueBeyondOneHundredTwentyEightBits",
     R"sql(
        UPDATE app_settings SET default_inventory_account_id = 5;
        -- Each product is about 2^127 cents; the two together pass 128 bits.
        INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) VALUES
            ('Gold', 1, 9223372036854775807, 9223372036854775807, 9223372036854775807),
            ('Silver', 1, 9223372036854775807, 9223372036854775807, 9223372036854775807);
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 5, 100, 0), (1, 6, 0, 100);
     )sql",
     {{"inventory_valuation_mismatch",
       "Product stock value is too large to count and doesn't match the inventory account's $1.00"}}},
};

// In the first large case customers owe 2 × (2^63 − 1), and receivables hold 3 × (2^63 − 1) in
// debits less 2^63 − 1 in credits, the same total, so nothing is reported. The payables case sets
// the suppliers' 2 × (2^63 − 1) against credits of that total less a one-cent debit, a difference
// of $0.01. Entry 1 totals 2 × 2^62 = 2^63 on each side and balances, while entry 3 has debits of
// 2 × (2^63 − 1) = 18446744073709551614. Once stock can't be counted, the message gives only the
// account's $1.00, from its 100-cent line.
INSTANTIATE_TEST_SUITE_P(LargeAmounts, HealthCheckRepoTest, ::testing::ValuesIn(large_amount_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// In EveryCheckReportsInItsOrder, entry 8 has debits 100 + 700 = 800 and credits 100 + 600 = 700.
// Receivables hold 100 against 300 owed ($2.00), payables 100 against 400 ($3.00), and stock 600
// against 700 ($-1.00). In DifferenceBeyondSixtyFourBitsIsTakenExactly, receivables are −1 against
// 2^63 − 1 owed, a difference of 2^63. Test names come from each case's name, which gtest requires
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Books, HealthCheckRepoTest, ::testing::ValuesIn(ledger_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failures: an error, never a partial report ----

struct FailureCase {
    // books is a std::string, unlike LedgerCase's, so each case can be built by appending to
    // unbalanced_entry.
    const char* name;
    std::string books;
    std::string expected_error;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

// The setup matches HealthCheckRepoTest, kept as its own suite so the failure cases are
// instantiated apart from the books.
class HealthCheckFailureTest : public ::testing::TestWithParam<FailureCase> {
protected:
    void exec(const std::string& sql) {
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }

    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    HealthCheckRepo repo_{shared_, std::make_shared<testing::FakeClock>(fixed_time)};
};

TEST_P(HealthCheckFailureTest, FailsTheWholeCheck) {
    exec(chart);
    exec(GetParam().books);
    auto report = repo_.check_ledger_health();
    // gtest builds the streamed text only when the assertion fails, which is exactly when report
    // holds a value for -> to read.
    ASSERT_FALSE(report) << "got a report with " << report->issues.size() << " issues";
    // The error keeps the Repository kind and the database layer's message word for word, rather
    // than a text of the check's own.
    EXPECT_EQ(report.error().kind, CoreError::Kind::Repository);
    EXPECT_EQ(report.error().message, GetParam().expected_error);
}

// Each case also holds an unbalanced entry, found before the failing check,
// which must not come back on its own.
const std::string unbalanced_entry =
    "INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');"
    "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (1, 1, 10, 0);";

// Each case breaks a step that runs after the unbalanced-entry check. Deleting the settings row,
// or naming account 99 or 98 with foreign keys switched off only for the update, leaves a lookup
// with no row. The other two store a REAL: 1.5 beside a 2^63 − 1 debit in entry 1, and a customer
// balance of 2.5 while receivables are checked. Both are read as integers and fail on the column
// type.
const FailureCase failure_cases[] = {
    {"SettingsRowDeleted", unbalanced_entry + "DELETE FROM app_settings;", "Query returned no rows"},
    {"ReceivablesSettingNamesAMissingAccount",
     unbalanced_entry +
         "PRAGMA foreign_keys = OFF; UPDATE app_settings SET default_ar_account_id = 99; PRAGMA foreign_keys = ON;",
     "Query returned no rows"},
    {"PayablesSettingNamesAMissingAccount",
     unbalanced_entry +
         "PRAGMA foreign_keys = OFF; UPDATE app_settings SET default_ap_account_id = 98; PRAGMA foreign_keys = ON;",
     "Query returned no rows"},
    // Summing past 64 bits never takes a stored amount that is not an
    // integer for one.
    {"LineAmountThatIsNotAnInteger",
     unbalanced_entry + "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES "
                        "(1, 1, 9223372036854775807, 0), (1, 1, 1.5, 0);",
     "Invalid column type Real at index: 1, name: debit_cents"},
    {"PartyBalanceThatIsNotAnInteger",
     unbalanced_entry +
         "UPDATE app_settings SET default_ar_account_id = 2;"
         "INSERT INTO customers (name, phone, balance_cents) VALUES ('A', '1', 2.5);",
     "Invalid column type Real at index: 0, name: balance_cents"},
};

// This shares the Books prefix with the success suite; gtest tells the two apart by the fixture
// name in each test's full name.
INSTANTIATE_TEST_SUITE_P(Books, HealthCheckFailureTest, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clock of its own, with a reads() count, shows when the repository asks the time.
TEST(HealthCheckRepoClockTest, StampsTheReportWithTheClockAfterTheChecks) {
    db::testing::TempFolder folder;
    auto shared = db::testing::open_fresh_shared(folder.path());
    // The 250ms make the stamp carry a three-digit fraction.
    const auto clock =
        std::make_shared<testing::FakeClock>(sys_days{2023y / December / 31} + 23h + 59min + 59s + 250ms);
    HealthCheckRepo repo(shared, clock);
    // With no books and no control accounts set, the check succeeds with no issues, so only the
    // stamp is examined.
    auto report = repo.check_ledger_health();
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->checked_at, "2023-12-31T23:59:59.250+00:00");
    EXPECT_EQ(clock->reads(), 1);

    // A failed check does not need the time at all.
    shared.with_connection([](db::Connection& c) { db::testing::exec(c, "DELETE FROM app_settings"); });
    ASSERT_FALSE(repo.check_ledger_health());
    // The count stays at 1: the clock is read only after every check has passed, so a failure
    // leaves it untouched.
    EXPECT_EQ(clock->reads(), 1);
}

// ---- RFC 3339 text of the report's time ----

struct TimeCase {
    const char* name;
    system_clock::time_point time;
    const char* expected;
};

TEST(Rfc3339UtcTest, WritesTheFewestFractionDigitsThatHoldTheTime) {
    const auto base = sys_days{2024y / March / 5} + 14h + 7min + 9s;
    // The fraction takes 0, 3, 6 or 9 digits, the fewest groups that hold it exactly. So 120ms
    // keeps .120 rather than .12, 100us needs six digits, .000100, and one nanosecond needs nine.
    // One nanosecond before the epoch falls into the previous second, 23:59:59.999999999, rather
    // than showing a negative fraction.
    const TimeCase cases[] = {
        {"whole second", base, "2024-03-05T14:07:09+00:00"},
        {"milliseconds", base + 500ms, "2024-03-05T14:07:09.500+00:00"},
        {"trailing zero kept in three digits", base + 120ms, "2024-03-05T14:07:09.120+00:00"},
        {"microseconds", base + 123456us, "2024-03-05T14:07:09.123456+00:00"},
        {"microseconds below a millisecond", base + 100us, "2024-03-05T14:07:09.000100+00:00"},
        {"nanoseconds", base + 1ns, "2024-03-05T14:07:09.000000001+00:00"},
        {"the epoch", system_clock::time_point{}, "1970-01-01T00:00:00+00:00"},
        {"before the epoch", system_clock::time_point{} - 1ns, "1969-12-31T23:59:59.999999999+00:00"},
        {"leap day", sys_days{2024y / February / 29} + 0s, "2024-02-29T00:00:00+00:00"},
    };
    // Each failure is labelled with its case name, so the output shows which time produced the
    // wrong text.
    for (const auto& c : cases) EXPECT_EQ(rfc3339_utc(c.time), c.expected) << c.name;
}

}  // namespace
}  // namespace shop
