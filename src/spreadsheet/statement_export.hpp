// The balance sheet as of a date and the income statement of a period as
// two-column workbooks, "Line" and "Amount (USD)", laid out as a printed
// report is: section headings, indented account lines, totals and, on the
// balance sheet, blank rows between sections. The figures are the
// statement's cents as it holds them, with no conversion; neither sheet
// carries a title, the dates or the account ids.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/journal_records.hpp"
#include "platform/file_io.hpp"
#include "repositories/journal_repository.hpp"

namespace shop::spreadsheet {

// One row of a statement sheet; an empty text writes no cell, so a heading
// has no amount and a blank row no cells at all.
struct StatementRow {
    std::string label;
    std::string amount;
    bool operator==(const StatementRow&) const = default;
};

// "Assets", its accounts after two spaces, "Total Assets", a blank row; the
// same for liabilities; "Equity", its accounts, "  Current Earnings", "Total
// Equity" (the accounts and the current earnings), a blank row; "Total
// Liabilities + Equity". Refused when the equity total does not fit.
Result<std::vector<StatementRow>> balance_sheet_rows(const BalanceSheet& sheet);

// "Revenue", its accounts after four spaces, "Discounts", "Net Revenue",
// "Cost of Goods Sold", "Gross Profit", "Operating Expenses", its accounts
// after four spaces, and "Net Income", or "Net Loss" with the loss as a
// positive amount.
std::vector<StatementRow> income_statement_rows(const IncomeStatement& statement);

Result<std::string> export_balance_sheet_xlsx(JournalRepository& journal, const std::string& as_of_date);
Result<std::string> export_income_statement_xlsx(JournalRepository& journal, const std::string& start_date,
                                                 const std::string& end_date, std::int64_t cogs_account_id,
                                                 std::optional<std::int64_t> discount_account_id);

// The workbook is built whole first; a statement or a workbook that fails
// leaves the path untouched (see write_workbook_file).
Result<void> export_balance_sheet_xlsx_to_path(JournalRepository& journal, const std::filesystem::path& path,
                                               const std::string& as_of_date,
                                               const platform::ReplaceOptions& options = {});
Result<void> export_income_statement_xlsx_to_path(JournalRepository& journal, const std::filesystem::path& path,
                                                  const std::string& start_date, const std::string& end_date,
                                                  std::int64_t cogs_account_id,
                                                  std::optional<std::int64_t> discount_account_id,
                                                  const platform::ReplaceOptions& options = {});

}  // namespace shop::spreadsheet
