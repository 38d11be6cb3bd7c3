// The supplier import over a fresh database: the first row passed over
// whatever it holds, names as the key in any letter case, the phone as the
// cell holds it, opening balances and their entries.
#include "spreadsheet/supplier_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "repositories/journal_repo.hpp"
#include "repositories/supplier_repo.hpp"
#include "repositories/trading_repo_test_support.hpp"
#include "spreadsheet/import_test_support.hpp"
#include "spreadsheet/workbook_builder.hpp"

namespace shop::spreadsheet {
namespace {

using testing::Number;
using testing::Row;
using testing::workbook_of;

// Runs import_suppliers_xlsx on workbooks built in memory, against a TradingDatabase that starts
// with a payables account, an equity account and one supplier, Hass Traders, as id 1. Each case
// compares the import's outcome text with the supplier rows created after id 1. Further tests
// check the journal entry for an opening balance, and that a balance given only one of the two
// accounts fails its row and leaves the database as it was. They also check that an empty sheet
// imports nothing and that bytes which are not a zip are refused. blank is an empty text cell,
// which workbook_of still writes as a cell.
const std::string blank;

class SupplierImportTest : public ::testing::Test {
protected:
    SupplierImportTest() {
        // Both account ids are kept so the tests can pass them to the import and find them in the
        // expected journal text.
        payables_ = db_.add_account("Accounts Payable", "liability");
        equity_ = db_.add_account("Opening Balance Equity", "equity");
        // Hass Traders is inserted first and gets id 1, so created() can leave it out with id > 1.
        db_.exec("INSERT INTO suppliers (name) VALUES ('Hass Traders')");
    }

    // Either both accounts are passed or neither; the test with only one account calls
    // import_suppliers_xlsx directly.
    Result<ImportResult> import(const std::string& bytes, bool with_accounts) {
        return import_suppliers_xlsx(suppliers_, bytes, shop::testing::owner_id,
                                     with_accounts ? std::optional(payables_) : std::nullopt,
                                     with_accounts ? std::optional(equity_) : std::nullopt);
    }

    // The suppliers the import made, after the one already there.
    std::vector<std::string> created() {
        // quote(phone) shows a missing phone as NULL and a stored one in quotes, so the
        // surrounding spaces of ' 612 ' are visible. Each row is its four columns joined with '|'.
        return db_.rows("SELECT name, quote(phone), balance_cents, currency FROM suppliers WHERE id > 1 ORDER BY id");
    }

    shop::testing::TradingDatabase db_;
    SupplierRepo suppliers_{db_.shared, db_.clock};
    JournalRepo journal_{db_.shared};
    std::int64_t payables_ = 0, equity_ = 0;
};

struct RowsCase {
    std::string name;
    std::vector<Row> rows;  // the first row included: it is never read
    bool with_accounts;
    std::vector<std::string> suppliers;
    std::string outcome;
};

class SupplierRowsTest : public SupplierImportTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(SupplierRowsTest, EachRowAfterTheFirstEndsCreatedSkippedOrFailed) {
    // Row-level failures do not fail the import itself; they appear only in the outcome text.
    const auto result = import(workbook_of(GetParam().rows), GetParam().with_accounts);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(testing::outcome_of(*result), GetParam().outcome);
    EXPECT_EQ(created(), GetParam().suppliers);
}

// Row numbers in the outcomes are sheet rows counted from the first row. HASS TRADERS matches the
// existing supplier, and " Juba Oil " is created trimmed, which makes the later "juba oil" a
// duplicate. The empty row fails for its name, a phone of spaces is stored as NULL, and the number
// 613 is stored as the text '613'. A blank currency gives USD. Without accounts the balance "-4"
// is not read, while with them "-4" and "nan" fail and "40.10" becomes 4010 cents.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SupplierRowsTest,
    ::testing::Values(
        RowsCase{"TheFirstRowIsPassedOverWhateverItHolds",
                 {Row{std::string("Bakaal Foods"), std::string("611")}, Row{std::string("Juba Oil"), blank}},
                 false,
                 {"Juba Oil|NULL|0|USD"},
                 "imported 1"},
        RowsCase{"NamesInAnyLetterCaseAreOneSupplier",
                 {Row{std::string("Name")}, Row{std::string("HASS TRADERS")}, Row{std::string(" Juba Oil ")},
                  Row{std::string("juba oil")}, Row{}, Row{std::string("Sahan"), std::string(" 612 "),
                  blank, std::string("SOS")}, Row{std::string("Tayo"), std::string("   ")},
                  Row{std::string("Waaberi"), Number{613}}},
                 false,
                 {"Juba Oil|NULL|0|USD", "Sahan|' 612 '|0|SOS", "Tayo|NULL|0|USD", "Waaberi|'613'|0|USD"},
                 "imported 4; row 2 skipped: HASS TRADERS; row 4 skipped: juba oil; row 5 failed: missing name"},
        RowsCase{"BalancesOnlyWithBothAccounts",
                 {Row{std::string("Name")}, Row{std::string("Juba Oil"), blank, std::string("-4")}},
                 false,
                 {"Juba Oil|NULL|0|USD"},
                 "imported 1"},
        RowsCase{"BalancesWithBothAccounts",
                 {Row{std::string("Name")}, Row{std::string("Juba Oil"), blank, std::string("-4")},
                  Row{std::string("Sahan"), blank, std::string("nan")},
                  Row{std::string("Tayo"), blank, std::string("40.10")}},
                 true,
                 {"Tayo|NULL|4010|USD"},
                 "imported 1; row 2 failed: invalid input: opening balance cannot be negative; row 3 failed: invalid "
                 "opening balance"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SupplierImportTest, OpeningBalancesBookBalancedEntries) {
    const auto result = import(workbook_of({Row{std::string("Name")}, Row{std::string("Tayo"), blank, std::string("40.10")}}),
                               true);
    ASSERT_TRUE(result) << result.error().display();
    // The balance is booked as a debit to the equity account and a credit to payables, both for
    // 4010 cents.
    EXPECT_EQ(testing::journal_of(journal_),
              std::vector<std::string>{fmt::format("Opening balance for 'Tayo' by {}: {} Dr 4010, {} Cr 4010",
                                                   shop::testing::owner_id, equity_, payables_)});
}

// One account of the two is a caller's slip: a balance must fail its row, not
// vanish, while a row owing nothing is still created.
TEST_F(SupplierImportTest, ABalanceWithOnlyOneOfTheTwoAccountsFailsItsRow) {
    const std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> halves[] = {
        {payables_, std::nullopt}, {std::nullopt, equity_}};
    // Each pair gives the import just one of the two accounts.
    for (const auto& [payable, offset] : halves) {
        SCOPED_TRACE(payable ? "payable only" : "offset only");
        const auto before = db_.snapshot();
        const auto result = import_suppliers_xlsx(
            suppliers_,
            workbook_of({Row{std::string("Name")}, Row{std::string("Tayo"), blank, std::string("40.10")},
                         Row{std::string("Hass Traders")}}),
            shop::testing::owner_id, payable, offset);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(testing::outcome_of(*result),
                  "imported 0; row 2 failed: invalid input: an Accounts Payable account and an opening balance "
                  "offset account are required when creating a supplier with an opening balance; row 3 skipped: "
                  "Hass Traders");
        // An identical snapshot shows the failed row left nothing behind, neither a supplier nor a
        // journal entry.
        EXPECT_EQ(db_.snapshot(), before);
    }
}

TEST_F(SupplierImportTest, AnEmptySheetImportsNothingAndOtherFilesAreRefused) {
    const auto empty = import(workbook_of({}), true);
    ASSERT_TRUE(empty) << empty.error().display();
    // A sheet with no rows at all succeeds with a default ImportResult.
    EXPECT_EQ(*empty, ImportResult{});

    const auto before = db_.snapshot();
    // Empty bytes are not a zip archive; the import fails as a whole with a repository error and
    // changes nothing.
    const auto zero = import(std::string(), true);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().display(), "repository error: Failed to open workbook: not a zip archive");
    EXPECT_EQ(db_.snapshot(), before);
}

}  // namespace
}  // namespace shop::spreadsheet
