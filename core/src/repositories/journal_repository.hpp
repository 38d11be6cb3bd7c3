// Storage and reading of the ledger, with the financial statements computed
// from it, as the journal service sees it. Implemented over SQLite by
// journal_repo. The repository trusts the service's checks: an entry has lines
// and balances, and a page request lies within the page bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/journal.hpp"
#include "domain/journal_records.hpp"
#include "domain/records.hpp"

namespace shop {

class JournalRepository {
public:
    virtual ~JournalRepository() = default;

    // One transaction for the entry and all its lines; returns the entry id.
    virtual Result<std::int64_t> create_journal_entry(const JournalEntry& entry,
                                                      const std::vector<JournalLine>& lines) = 0;

    // In ascending line id, each with its id.
    virtual Result<std::vector<JournalLine>> list_lines_for_account(std::int64_t account_id) = 0;

    // One row per account with lines, in ascending account id.
    virtual Result<std::vector<TrialBalanceRow>> get_account_totals() = 0;

    // Newest date first, then highest id first.
    virtual Result<std::vector<JournalEntrySummary>> list_journal_entries() = 0;

    // None, not an error, for an id that names no entry.
    virtual Result<std::optional<JournalEntryDetail>> get_journal_entry_detail(std::int64_t entry_id) = 0;

    // Oldest date first, then lowest entry id first.
    virtual Result<std::vector<AccountLedgerLine>> get_account_ledger(std::int64_t account_id) = 0;

    // Only the request's filters are used, each on a column of journal_entries;
    // a filter on any other field is refused before any statement runs.
    virtual Result<Page<JournalEntryPageItem>> get_journal_entries_page(const PageRequest& request) = 0;

    // No discount account means a discount of 0, and every expense account but
    // the COGS account counts as an operating expense.
    virtual Result<IncomeStatement> get_income_statement(const std::string& start_date,
                                                         const std::string& end_date,
                                                         std::int64_t cogs_account_id,
                                                         std::optional<std::int64_t> discount_account_id) = 0;

    virtual Result<BalanceSheet> get_balance_sheet(const std::string& as_of_date) = 0;

    // An id listed twice counts its lines once; an empty list matches no line.
    virtual Result<CashFlowStatement> get_cash_flow(const std::string& start_date, const std::string& end_date,
                                                    const std::vector<std::int64_t>& cash_account_ids) = 0;

    virtual Result<EquityStatement> get_equity_statement(const std::string& start_date,
                                                         const std::string& end_date) = 0;
};

}  // namespace shop
