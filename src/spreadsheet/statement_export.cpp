/*
 * Turns the balance sheet and the income statement into two-column workbooks of a label and a
 * dollar text. The journal service computes every figure; balance_sheet_rows and
 * income_statement_rows flatten them into StatementRow lists, with headings carrying an empty
 * amount and default-constructed rows as blank gaps. statement_workbook writes each row under
 * "Line" and "Amount (USD)". The path forms hand the bytes, or the error, to write_workbook_file.
 */
#include "spreadsheet/statement_export.hpp"

#include <array>
#include <string_view>

#include "domain/money.hpp"
#include "domain/money_text.hpp"
#include "services/journal_service.hpp"
#include "spreadsheet/xlsx_export.hpp"

namespace shop::spreadsheet {
namespace {

constexpr std::array<std::string_view, 2> statement_header{"Line", "Amount (USD)"};

// The member pointer lets any line type with an account_name and a Cents field fit. The section is
// a heading row with an empty amount, each line indented two spaces, then a total row whose figure
// is passed in rather than summed here.
template <typename Line>
void add_section(std::vector<StatementRow>& rows, std::string_view heading, const std::vector<Line>& lines,
                 Cents Line::*amount, std::string_view total, Cents total_cents) {
    rows.push_back({std::string(heading), {}});
    for (const Line& line : lines) rows.push_back({"  " + line.account_name, dollars_text(line.*amount)});
    rows.push_back({std::string(total), dollars_text(total_cents)});
}

Result<std::string> statement_workbook(const std::vector<StatementRow>& rows) {
    TextWorkbook workbook(statement_header);
    for (const StatementRow& row : rows) {
        const std::array<std::string_view, 2> cells{row.label, row.amount};
        workbook.add_row(cells);
    }
    return workbook.finish();
}

}  // namespace

// Returns a Result only because equity plus current earnings can overflow; checked_add reports
// that before any row is built.
Result<std::vector<StatementRow>> balance_sheet_rows(const BalanceSheet& sheet) {
    // The equity accounts with the earnings not yet closed into them, as the
    // screen and the statement's own grand total count them.
    auto total_equity = checked_add(sheet.total_equity_cents, sheet.current_earnings_cents);
    if (!total_equity) return invalid_input("the balance sheet's total of equity is too large to show");
    std::vector<StatementRow> rows;
    add_section(rows, "Assets", sheet.assets, &AccountBalance::balance_cents, "Total Assets",
                sheet.total_assets_cents);
    // An empty label and amount makes a blank gap row between sections.
    rows.emplace_back();
    add_section(rows, "Liabilities", sheet.liabilities, &AccountBalance::balance_cents, "Total Liabilities",
                sheet.total_liabilities_cents);
    rows.emplace_back();
    // Written by hand instead of through add_section because a Current Earnings line is added and
    // the total is the sum checked above.
    rows.push_back({"Equity", {}});
    for (const AccountBalance& account : sheet.equity_accounts) {
        rows.push_back({"  " + account.account_name, dollars_text(account.balance_cents)});
    }
    rows.push_back({"  Current Earnings", dollars_text(sheet.current_earnings_cents)});
    rows.push_back({"Total Equity", dollars_text(*total_equity)});
    rows.emplace_back();
    // Taken from the sheet as computed, not recomputed from the rows above.
    rows.push_back({"Total Liabilities + Equity", dollars_text(sheet.total_liabilities_and_equity_cents)});
    return rows;
}

// No sums are made here, so this cannot fail; every figure comes from the statement.
std::vector<StatementRow> income_statement_rows(const IncomeStatement& statement) {
    std::vector<StatementRow> rows;
    // Accounts are indented four spaces under a group row that, unlike the balance sheet's
    // headings, carries its total.
    const auto account_lines = [&](const std::vector<AccountAmount>& accounts) {
        for (const AccountAmount& account : accounts) {
            rows.push_back({"    " + account.account_name, dollars_text(account.amount_cents)});
        }
    };
    rows.push_back({"Revenue", dollars_text(statement.revenue_cents)});
    account_lines(statement.revenue_accounts);
    rows.push_back({"Discounts", dollars_text(statement.discount_cents)});
    rows.push_back({"Net Revenue", dollars_text(statement.net_revenue_cents)});
    rows.push_back({"Cost of Goods Sold", dollars_text(statement.cogs_cents)});
    rows.push_back({"Gross Profit", dollars_text(statement.gross_profit_cents)});
    rows.push_back({"Operating Expenses", dollars_text(statement.operating_expenses_cents)});
    account_lines(statement.expense_accounts);
    if (statement.net_income_cents >= 0) {
        rows.push_back({"Net Income", dollars_text(statement.net_income_cents)});
    } else {
        // The loss without its sign; dropping the minus sign of the text
        // rather than negating the cents holds for the most negative figure too.
        rows.push_back({"Net Loss", dollars_text(statement.net_income_cents).substr(1)});
    }
    return rows;
}

Result<std::string> export_balance_sheet_xlsx(JournalRepository& journal, const std::string& as_of_date) {
    auto sheet = journal_service::get_balance_sheet(journal, as_of_date);
    if (!sheet) return std::unexpected(sheet.error());
    // The sheet can be read and still fail here on the equity overflow, before any workbook is
    // begun.
    auto rows = balance_sheet_rows(*sheet);
    if (!rows) return std::unexpected(rows.error());
    return statement_workbook(*rows);
}

Result<std::string> export_income_statement_xlsx(JournalRepository& journal, const std::string& start_date,
                                                 const std::string& end_date, std::int64_t cogs_account_id,
                                                 std::optional<std::int64_t> discount_account_id) {
    auto statement =
        journal_service::get_income_statement(journal, start_date, end_date, cogs_account_id, discount_account_id);
    if (!statement) return std::unexpected(statement.error());
    // income_statement_rows cannot fail, so its rows go straight to the workbook.
    return statement_workbook(income_statement_rows(*statement));
}

Result<void> export_balance_sheet_xlsx_to_path(JournalRepository& journal, const std::filesystem::path& path,
                                               const std::string& as_of_date,
                                               const platform::ReplaceOptions& options) {
    return write_workbook_file(export_balance_sheet_xlsx(journal, as_of_date), path, options);
}

Result<void> export_income_statement_xlsx_to_path(JournalRepository& journal, const std::filesystem::path& path,
                                                  const std::string& start_date, const std::string& end_date,
                                                  std::int64_t cogs_account_id,
                                                  std::optional<std::int64_t> discount_account_id,
                                                  const platform::ReplaceOptions& options) {
    return write_workbook_file(
        export_income_statement_xlsx(journal, start_date, end_date, cogs_account_id, discount_account_id), path,
        options);
}

}  // namespace shop::spreadsheet
