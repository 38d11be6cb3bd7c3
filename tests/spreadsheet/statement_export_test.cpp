// The balance sheet and the income statement as sheets: each statement beside
// the rows it must give, with the arithmetic of the totals in comments, then
// the workbooks read back with openpyxl to show that headings and blank rows
// leave their cells out.
#include "spreadsheet/statement_export.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fakes/fake_journal_repository.hpp"
#include "spreadsheet/export_test_support.hpp"

namespace shop::spreadsheet {
namespace {

using testing::no_cell;
using testing::read_back;
using testing::Row;

// Checks the rows that balance_sheet_rows and income_statement_rows build from a statement, each
// against a full list of expected line and amount pairs, and then the xlsx exports built on those
// rows through a FakeJournalRepository. Balance sheet sections give a heading with an empty
// amount, indented account rows and a total. A default StatementRow, named blank here, separates
// the sections. The export tests also check which arguments reach the journal, that a journal
// failure comes back unchanged with no file written, and that an oversized cell fails the export.
const StatementRow blank{};

// An empty BalanceSheet still gives every heading and total, with each zero amount shown as
// "0.00", and Current Earnings is listed under Equity even when it is zero.
TEST(BalanceSheetRows, WithNoPostedAccounts) {
    const std::vector<StatementRow> expected{
        {"Assets", ""},
        {"Total Assets", "0.00"},
        blank,
        {"Liabilities", ""},
        {"Total Liabilities", "0.00"},
        blank,
        {"Equity", ""},
        {"  Current Earnings", "0.00"},
        {"Total Equity", "0.00"},
        blank,
        {"Total Liabilities + Equity", "0.00"},
    };
    EXPECT_EQ(balance_sheet_rows(BalanceSheet{}), expected);
}

TEST(BalanceSheetRows, AccountsIndentedAndCurrentEarningsInTheEquityTotal) {
    BalanceSheet sheet;
    sheet.as_of_date = "2024-02-29";
    // Accounts keep the order they are given in, not the order of their ids: 1, 3, 2 stays 1, 3,
    // 2. Each amount is cents shown with two decimals, so 107000 becomes "1070.00" and -2500
    // becomes "-25.00".
    sheet.assets = {{1, "Cash", 107000}, {3, "Inventory", 20000}, {2, "Mobile Money", -2500}};
    sheet.total_assets_cents = 124500;  // 107000 + 20000 - 2500
    sheet.liabilities = {{4, "Accounts Payable", 10000}};
    sheet.total_liabilities_cents = 10000;
    sheet.equity_accounts = {{5, "Owner's Equity", 600}, {6, "Drawings", 400}};
    sheet.total_equity_cents = 1000;  // the accounts alone: 600 + 400
    sheet.current_earnings_cents = 500;  // the total of equity: 1000 + 500
    sheet.total_liabilities_and_equity_cents = 11500;  // 10000 + 1000 + 500
    const std::vector<StatementRow> expected{
        {"Assets", ""},
        {"  Cash", "1070.00"},
        {"  Inventory", "200.00"},
        {"  Mobile Money", "-25.00"},
        {"Total Assets", "1245.00"},
        blank,
        {"Liabilities", ""},
        {"  Accounts Payable", "100.00"},
        {"Total Liabilities", "100.00"},
        blank,
        {"Equity", ""},
        {"  Owner's Equity", "6.00"},
        {"  Drawings", "4.00"},
        {"  Current Earnings", "5.00"},
        {"Total Equity", "15.00"},
        blank,
        {"Total Liabilities + Equity", "115.00"},
    };
    // Total Equity comes out as 15.00, which is total_equity_cents plus current_earnings_cents
    // (1000 + 500), while Total Liabilities + Equity is shown as stored, 11500 as "115.00".
    EXPECT_EQ(balance_sheet_rows(sheet), expected);
}

// Each figure fits on its own, but the accounts and the earnings together do not.
TEST(BalanceSheetRows, AnEquityTotalPastSixtyFourBitsIsRefused) {
    BalanceSheet sheet;
    // The largest int64 plus one earning cannot be held, so the Total Equity row cannot be formed;
    // the refusal must be an error, not a wrapped negative.
    sheet.total_equity_cents = std::numeric_limits<std::int64_t>::max();
    sheet.current_earnings_cents = 1;
    // Liabilities of -1 make the stored combined total exactly the maximum (-1 + max + 1), so that
    // line fits and only the equity sum overflows.
    sheet.total_liabilities_cents = -1;
    sheet.total_liabilities_and_equity_cents = std::numeric_limits<std::int64_t>::max();
    auto rows = balance_sheet_rows(sheet);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().display(), "invalid input: the balance sheet's total of equity is too large to show");
}

// With no postings every fixed line is still written with "0.00", and a zero result is labelled
// Net Income.
TEST(IncomeStatementRows, WithNoPostingsInThePeriod) {
    const std::vector<StatementRow> expected{
        {"Revenue", "0.00"},
        {"Discounts", "0.00"},
        {"Net Revenue", "0.00"},
        {"Cost of Goods Sold", "0.00"},
        {"Gross Profit", "0.00"},
        {"Operating Expenses", "0.00"},
        {"Net Income", "0.00"},
    };
    EXPECT_EQ(income_statement_rows(IncomeStatement{}), expected);
}

TEST(IncomeStatementRows, AccountsInTheStatementsOrderAndALossWithoutItsSign) {
    IncomeStatement statement;
    statement.revenue_cents = 50000;
    // Revenue and expense accounts are listed under their section line, indented four spaces
    // rather than the balance sheet's two, and in the order given.
    statement.revenue_accounts = {{6, "Sales Revenue", 45000}, {11, "Delivery Fees", 5000}};
    statement.discount_cents = 3000;
    statement.net_revenue_cents = 47000;  // 50000 - 3000
    statement.cogs_cents = 20000;
    statement.gross_profit_cents = 27000;  // 47000 - 20000
    statement.operating_expenses_cents = 39345;
    statement.expense_accounts = {{9, "Rent", 30000}, {12, "Fuel", 9345}};
    // A negative result is labelled Net Loss and shown without its minus sign: -12345 becomes
    // "123.45".
    statement.net_income_cents = -12345;  // 27000 - 39345
    const std::vector<StatementRow> expected{
        {"Revenue", "500.00"},
        {"    Sales Revenue", "450.00"},
        {"    Delivery Fees", "50.00"},
        {"Discounts", "30.00"},
        {"Net Revenue", "470.00"},
        {"Cost of Goods Sold", "200.00"},
        {"Gross Profit", "270.00"},
        {"Operating Expenses", "393.45"},
        {"    Rent", "300.00"},
        {"    Fuel", "93.45"},
        {"Net Loss", "123.45"},
    };
    EXPECT_EQ(income_statement_rows(statement), expected);
}

TEST(IncomeStatementRows, TheLastRowAtEitherEndOfSixtyFourBits) {
    struct Case {
        std::int64_t net_income_cents;
        StatementRow last;
    };
    const Case cases[] = {
        {1, {"Net Income", "0.01"}},
        {-1, {"Net Loss", "0.01"}},
        {std::numeric_limits<std::int64_t>::max(), {"Net Income", "92233720368547758.07"}},
        {std::numeric_limits<std::int64_t>::min(), {"Net Loss", "92233720368547758.08"}},
    };
    for (const auto& c : cases) {
        // The label is the expected amount, which is "0.01" for both of the first two cases, so a
        // failure there is told apart only by the label on the row.
        SCOPED_TRACE(c.last.amount);
        IncomeStatement statement;
        statement.net_income_cents = c.net_income_cents;
        EXPECT_EQ(income_statement_rows(statement).back(), c.last);
    }
}

// The fake journal stands in as the repository and records what each export asked it for; the
// temporary folder receives the files written to a path.
class StatementExportTest : public ::testing::Test {
protected:
    shop::testing::FakeJournalRepository journal_;
    db::testing::TempFolder folder_;
};

TEST_F(StatementExportTest, TheBalanceSheetWorkbook) {
    // The till holds 12.50 paid in and 2.50 earned since: 12.50 + 2.50.
    journal_.balance_sheet.assets = {{1, "Cash", 1500}};
    journal_.balance_sheet.total_assets_cents = 1500;
    // A name starting with '=' comes back as the same text, not as a formula.
    journal_.balance_sheet.equity_accounts = {{5, "=Owner's Equity", 1250}};
    journal_.balance_sheet.total_equity_cents = 1250;
    journal_.balance_sheet.current_earnings_cents = 250;
    journal_.balance_sheet.total_liabilities_and_equity_cents = 1500;
    auto workbook = export_balance_sheet_xlsx(journal_, "2024-03-31");
    ASSERT_TRUE(workbook.has_value()) << workbook.error().display();
    // The export asks the journal for the balance sheet exactly once, at the date it was given.
    EXPECT_EQ(journal_.balance_sheet_dates, std::vector<std::string>{"2024-03-31"});

    const auto view = read_back(*workbook);
    EXPECT_EQ(view.sheets, std::vector<std::string>{"Sheet1"});
    // Reading back adds the header row. A heading's empty amount writes no cell, so the heading
    // comes back as a one-cell row, and blank rows come back as empty rows. Total Equity is 1250 +
    // 250 cents.
    const std::vector<Row> expected{
        {"Line", "Amount (USD)"},
        {"Assets"},
        {"  Cash", "15.00"},
        {"Total Assets", "15.00"},
        {},
        {"Liabilities"},
        {"Total Liabilities", "0.00"},
        {},
        {"Equity"},
        {"  =Owner's Equity", "12.50"},
        {"  Current Earnings", "2.50"},
        {"Total Equity", "15.00"},
        {},
        {"Total Liabilities + Equity", "15.00"},
    };
    EXPECT_EQ(view.rows, expected);
}

TEST_F(StatementExportTest, TheIncomeStatementWorkbookAsksForThePeriodAndBothAccounts) {
    journal_.income_statement.net_income_cents = -12345;
    const auto target = folder_.path() / "income.xlsx";
    // The last two arguments are the cost of goods account, 7, and the discount account, 8. The
    // recorded call below shows that the discount account reaches the journal as an optional.
    auto written = export_income_statement_xlsx_to_path(journal_, target, "2024-02-01", "2024-02-29", 7, 8);
    ASSERT_TRUE(written.has_value()) << written.error().display();
    ASSERT_EQ(journal_.income_statement_calls.size(), 1u);
    const auto& call = journal_.income_statement_calls[0];
    EXPECT_EQ(call.start_date, "2024-02-01");
    EXPECT_EQ(call.end_date, "2024-02-29");
    EXPECT_EQ(call.cogs_account_id, 7);
    EXPECT_EQ(call.discount_account_id, std::optional<std::int64_t>(8));

    const std::vector<Row> expected{
        {"Line", "Amount (USD)"},
        {"Revenue", "0.00"},
        {"Discounts", "0.00"},
        {"Net Revenue", "0.00"},
        {"Cost of Goods Sold", "0.00"},
        {"Gross Profit", "0.00"},
        {"Operating Expenses", "0.00"},
        {"Net Loss", "123.45"},
    };
    EXPECT_EQ(testing::read_back_file(target).rows, expected);
}

TEST_F(StatementExportTest, AFailedStatementIsPassedOnAndNoFileIsTouched) {
    // fail_with makes each journal call fail with this error, so all three exports must return it
    // unchanged.
    journal_.fail_with = CoreError::invalid_input("invalid date `2024-13` for as_of_date");
    const auto target = folder_.path() / "statement.xlsx";
    EXPECT_EQ(export_balance_sheet_xlsx(journal_, "2024-13"), std::unexpected(*journal_.fail_with));
    EXPECT_EQ(export_balance_sheet_xlsx_to_path(journal_, target, "2024-13"), std::unexpected(*journal_.fail_with));
    EXPECT_EQ(export_income_statement_xlsx_to_path(journal_, target, "2024-01-01", "2024-13", 7, 8),
              std::unexpected(*journal_.fail_with));
    // No export got past the journal, so the target was never created.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(StatementExportTest, AnAccountNamePastWhatACellHoldsFailsTheExport) {
    // The two-space indent makes this name 32,768 characters in its cell, one past the 32,767 a
    // cell may hold, so the writer's refusal comes back as a repository error.
    journal_.balance_sheet.assets = {{1, std::string(32'766, 'c'), 100}};
    auto workbook = export_balance_sheet_xlsx(journal_, "2024-03-31");
    ASSERT_FALSE(workbook.has_value());
    EXPECT_EQ(workbook.error(), CoreError::repository("String exceeds Excel's limit of 32,767 characters."));
}

}  // namespace
}  // namespace shop::spreadsheet
