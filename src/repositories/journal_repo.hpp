// The journal repository over SQLite: storing entries, reading entries, lines
// and ledgers back, and computing the financial statements in the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/journal_repository.hpp"

namespace shop {

class JournalRepo : public JournalRepository {
public:
    explicit JournalRepo(db::SharedConnection connection);

    Result<std::int64_t> create_journal_entry(const JournalEntry& entry,
                                              const std::vector<JournalLine>& lines) override;
    Result<std::vector<JournalLine>> list_lines_for_account(std::int64_t account_id) override;
    Result<std::vector<TrialBalanceRow>> get_account_totals() override;
    Result<std::vector<JournalEntrySummary>> list_journal_entries() override;
    Result<std::optional<JournalEntryDetail>> get_journal_entry_detail(std::int64_t entry_id) override;
    Result<std::vector<AccountLedgerLine>> get_account_ledger(std::int64_t account_id) override;
    // Checks the page bounds itself too: the offset is computed here, and a
    // caller that skipped the service's check must not make it overflow.
    Result<Page<JournalEntryPageItem>> get_journal_entries_page(const PageRequest& request) override;
    Result<IncomeStatement> get_income_statement(const std::string& start_date, const std::string& end_date,
                                                 std::int64_t cogs_account_id,
                                                 std::optional<std::int64_t> discount_account_id) override;
    Result<BalanceSheet> get_balance_sheet(const std::string& as_of_date) override;
    Result<CashFlowStatement> get_cash_flow(const std::string& start_date, const std::string& end_date,
                                            const std::vector<std::int64_t>& cash_account_ids) override;
    Result<EquityStatement> get_equity_statement(const std::string& start_date, const std::string& end_date) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
