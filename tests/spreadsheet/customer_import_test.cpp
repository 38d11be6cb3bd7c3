// The customer import over a fresh database: phones as the key, the
// guarantor's texts as the cells hold them, opening balances and their
// entries, and the whole-file refusals.
#include "spreadsheet/customer_import.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "repositories/customer_repo.hpp"
#include "repositories/journal_repo.hpp"
#include "repositories/trading_repo_test_support.hpp"
#include "spreadsheet/import_test_support.hpp"
#include "spreadsheet/workbook_builder.hpp"

namespace shop::spreadsheet {
namespace {

using testing::Number;
using testing::Row;
using testing::workbook_of;

// An empty cell text, used to reach later columns such as Currency or the guarantor's.
const std::string blank;

// The six header texts become sheet row 1, so the first data row is row 2. That is the numbering
// the outcome texts use.
std::string customers_sheet(std::vector<Row> rows) {
    rows.insert(rows.begin(), Row{std::string("Name"), std::string("Phone"), std::string("Balance Owed (USD)"),
                                  std::string("Currency"), std::string("Guarantor Name"),
                                  std::string("Guarantor Phone")});
    return workbook_of(rows);
}

class CustomerImportTest : public ::testing::Test {
protected:
    // Every test gets a fresh TradingDatabase with both accounts already created. Their ids are
    // what the journal expectations print.
    CustomerImportTest() {
        receivables_ = db_.add_account("Accounts Receivable", "asset");
        equity_ = db_.add_account("Opening Balance Equity", "equity");
    }

    // with_accounts passes both accounts or neither. The cases with a single account build their
    // calls themselves.
    Result<ImportResult> import(const std::string& bytes, bool with_accounts) {
        return import_customers_xlsx(customers_, bytes, shop::testing::owner_id,
                                     with_accounts ? std::optional(receivables_) : std::nullopt,
                                     with_accounts ? std::optional(equity_) : std::nullopt);
    }

    // quote() prints NULL as NULL and wraps texts in quotes, so leading and trailing spaces show,
    // as in ' Ali '.
    std::vector<std::string> stored() {
        return db_.rows("SELECT name, quote(phone), balance_cents, currency, quote(guarantor_name), "
                        "quote(guarantor_phone) FROM customers ORDER BY id");
    }

    // db_ is declared first, so it is built before customers_ and journal_, which take its shared
    // handle and clock.
    shop::testing::TradingDatabase db_;
    CustomerRepo customers_{db_.shared, db_.clock};
    JournalRepo journal_{db_.shared};
    std::int64_t receivables_ = 0, equity_ = 0;
};

// customers lists the expected stored() rows without the customer inserted beforehand; outcome is
// the text outcome_of gives.
struct RowsCase {
    std::string name;
    std::vector<Row> rows;
    bool with_accounts;
    std::vector<std::string> customers;
    std::string outcome;
};

class CustomerRowsTest : public CustomerImportTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(CustomerRowsTest, EachRowEndsCreatedSkippedOrFailed) {
    // The stored phone keeps its spaces. A sheet phone "615 000" is still skipped as equal to it,
    // while "615000" is not.
    db_.exec("INSERT INTO customers (name, phone) VALUES ('Amina', ' 615 000 ')");
    const auto result = import(customers_sheet(GetParam().rows), GetParam().with_accounts);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(testing::outcome_of(*result), GetParam().outcome);
    auto customers = stored();
    // Ordered by id, the first row is the customer inserted above.
    customers.erase(customers.begin());  // the customer already there
    EXPECT_EQ(customers, GetParam().customers);
}

// Traces: " Hodan " and " 611 " are trimmed, but " Ali " is kept as the cell holds it. A guarantor
// of only spaces becomes NULL. Number{613} is stored as '613'. An empty Row{} still takes a row
// number. The second "615000" in a file is skipped. Balances: "12.5" gives 1250 cents; "-3",
// "owes" and "inf" fail; and "2000000000000" would be 200000000000000 cents, which is over the
// limit. Without accounts, balances are stored as 0.
INSTANTIATE_TEST_SUITE_P(
    Sheets, CustomerRowsTest,
    ::testing::Values(
        RowsCase{"NamesAndPhonesTrimmedGuarantorsAsTheCellsHoldThem",
                 {Row{std::string(" Hodan "), std::string(" 611 "), blank, std::string("SOS"), std::string(" Ali "),
                      std::string(" 612 ")},
                  Row{std::string("Omar"), Number{613}, blank, std::string("sos"), std::string("  "), blank}},
                 false,
                 {"Hodan|'611'|0|SOS|' Ali '|' 612 '", "Omar|'613'|0|USD|NULL|NULL"},
                 "imported 2"},
        RowsCase{"MissingNameOrPhone",
                 {Row{blank, std::string("611")}, Row{std::string("Hodan")}, Row{},
                  Row{std::string("Omar"), std::string(" ")}},
                 false,
                 {},
                 "imported 0; row 2 failed: missing name; row 3 failed: missing phone — phone is required for every "
                 "customer; row 4 failed: missing name; row 5 failed: missing phone — phone is required for every "
                 "customer"},
        RowsCase{"PhonesCompareExactlyAsTrimmed",
                 {Row{std::string("Amina again"), std::string("615 000")},
                  Row{std::string("Amina joined"), std::string("615000")},
                  Row{std::string("Twice"), std::string("615000")}},
                 false,
                 {"Amina joined|'615000'|0|USD|NULL|NULL"},
                 "imported 1; row 2 skipped: Amina again; row 4 skipped: Twice"},
        RowsCase{"BalancesOnlyWithBothAccounts",
                 {Row{std::string("Hodan"), std::string("611"), std::string("12.5")},
                  Row{std::string("Omar"), std::string("612"), std::string("-3")}},
                 false,
                 {"Hodan|'611'|0|USD|NULL|NULL", "Omar|'612'|0|USD|NULL|NULL"},
                 "imported 2"},
        RowsCase{"BalancesWithBothAccounts",
                 {Row{std::string("Hodan"), std::string("611"), std::string("12.5")},
                  Row{std::string("Omar"), std::string("612"), std::string("-3")},
                  Row{std::string("Idil"), std::string("613"), std::string("owes")},
                  Row{std::string("Nur"), std::string("614"), std::string("inf")},
                  Row{std::string("Sahra"), std::string("615"), std::string("2000000000000")}},
                 true,
                 {"Hodan|'611'|1250|USD|NULL|NULL", "Idil|'613'|0|USD|NULL|NULL"},
                 "imported 2; row 3 failed: invalid input: opening balance cannot be negative; row 5 failed: invalid "
                 "opening balance; row 6 failed: opening balance must be at most 100000000000000 cents"},
        RowsCase{"TextsHeldToTheLengthOfAName",
                 {Row{std::string("Hodan"), std::string("611"), blank, blank, std::string(201, 'g')},
                  Row{std::string("Omar"), std::string(201, '6')}},
                 false,
                 {},
                 "imported 0; row 2 failed: guarantor name is too long (at most 200 characters); row 3 failed: phone "
                 "is too long (at most 200 characters)"}),
    [](const auto& info) { return info.param.name; });

// "0.29" must give exactly 29 cents, although 0.29*100 in double falls just under 29. The zero
// balance books no entry.
TEST_F(CustomerImportTest, OpeningBalancesBookBalancedEntries) {
    const auto result = import(customers_sheet({Row{std::string("Hodan"), std::string("611"), std::string("0.29")},
                                                Row{std::string("Omar"), std::string("612"), std::string("0")}}),
                               true);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(testing::outcome_of(*result), "imported 2");
    EXPECT_EQ(testing::journal_of(journal_),
              std::vector<std::string>{fmt::format("Opening balance for 'Hodan' by {}: {} Dr 29, {} Cr 29",
                                                   shop::testing::owner_id, receivables_, equity_)});
}

// One account of the two is a caller's slip: a balance must fail its row, not
// vanish, while a row owing nothing is still created.
TEST_F(CustomerImportTest, ABalanceWithOnlyOneOfTheTwoAccountsFailsItsRow) {
    // Each half runs on its own fresh database, so Omar from the first run does not turn the
    // second run's Omar into a skip.
    const std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> halves[] = {
        {receivables_, std::nullopt}, {std::nullopt, equity_}};
    for (const auto& [receivable, offset] : halves) {
        SCOPED_TRACE(receivable ? "receivable only" : "offset only");
        shop::testing::TradingDatabase db;
        CustomerRepo customers{db.shared, db.clock};
        JournalRepo journal{db.shared};
        const auto result = import_customers_xlsx(
            customers,
            customers_sheet({Row{std::string("Hodan"), std::string("611"), std::string("12.5")},
                             Row{std::string("Omar"), std::string("612"), std::string("0")}}),
            shop::testing::owner_id, receivable, offset);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(testing::outcome_of(*result),
                  "imported 1; row 2 failed: invalid input: an Accounts Receivable account and an opening balance "
                  "offset account are required when creating a customer with an opening balance");
        // Only the row owing nothing is stored; Hodan's row fails and leaves no journal entry.
        EXPECT_EQ(db.rows("SELECT name, balance_cents FROM customers"), std::vector<std::string>{"Omar|0"});
        EXPECT_EQ(testing::journal_of(journal), std::vector<std::string>{});
    }
}

// Each refusal must leave the database snapshot unchanged, so the whole file is refused before any
// row is written. The header check is case-sensitive ("name" is refused) but trims, since " Name "
// is accepted. Bytes that are not a zip archive fail when the workbook is opened.
TEST_F(CustomerImportTest, TheFirstCellMustBeTheNameHeaderAndAnEmptySheetIsRefused) {
    const std::string wrong =
        "invalid input: this doesn't look like a customer file — expected the first column to be \"Name\". Export "
        "customers first to get the correct template.";
    for (const auto& [bytes, error] : std::vector<std::pair<std::string, std::string>>{
             {workbook_of({Row{std::string("SKU"), std::string("Name")}}), wrong},
             {workbook_of({Row{std::string("name")}}), wrong},
             {workbook_of({}), "invalid input: the file is empty"},
             {std::string("Name,Phone\n"), "repository error: Failed to open workbook: not a zip archive"}}) {
        const auto before = db_.snapshot();
        const auto result = import(bytes, true);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().display(), error);
        EXPECT_EQ(db_.snapshot(), before);
    }
    // A sheet with only the header imports nothing and gives an empty ImportResult, not an error.
    const auto header_only = import(workbook_of({Row{std::string(" Name ")}}), true);
    ASSERT_TRUE(header_only);
    EXPECT_EQ(*header_only, ImportResult{});
}

TEST_F(CustomerImportTest, ThePathFormReportsAMissingFileBeforeAnythingElse) {
    // The missing file is reported as a repository error with the path and the system's message,
    // even though no accounts are given.
    const auto nowhere = db_.folder.path() / "missing.xlsx";
    const auto result =
        import_customers_xlsx_from_path(customers_, nowhere, shop::testing::owner_id, std::nullopt, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              CoreError::repository("cannot open " + nowhere.string() + ": No such file or directory"));

    const auto path = db_.folder.path() / "customers.xlsx";
    // The file holds the same bytes the in-memory form takes, and importing it by path gives the
    // same outcome.
    std::ofstream(path, std::ios::binary) << customers_sheet({Row{std::string("Hodan"), std::string("611")}});
    const auto read = import_customers_xlsx_from_path(customers_, path, shop::testing::owner_id, std::nullopt,
                                                      std::nullopt);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(testing::outcome_of(*read), "imported 1");
}

}  // namespace
}  // namespace shop::spreadsheet
