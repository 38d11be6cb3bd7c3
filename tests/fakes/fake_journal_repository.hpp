// In-memory JournalRepository for service tests: records every entry stored and
// the arguments of every read, and answers reads with the canned replies set
// by the test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "repositories/journal_repository.hpp"

namespace shop::testing {

// Every read method counts itself in `reads` and records its arguments before it checks
// `fail_with`, so a failing read still shows up in the call lists. Each reply comes from the
// matching canned field, whatever arguments were passed.
class FakeJournalRepository : public JournalRepository {
public:
    // One create_journal_entry call: the entry with the id this fake gave it, and its lines
    // exactly as passed, with no balance or account checks.
    struct StoredEntry {
        JournalEntry entry;
        std::vector<JournalLine> lines;
    };
    // Holds the arguments of one get_income_statement call, so a test can check the period and the
    // accounts the service chose.
    struct IncomeStatementCall {
        std::string start_date;
        std::string end_date;
        std::int64_t cogs_account_id = 0;
        std::optional<std::int64_t> discount_account_id;
    };
    struct CashFlowCall {
        std::string start_date;
        std::string end_date;
        std::vector<std::int64_t> cash_account_ids;
    };

    std::optional<CoreError> fail_with;  // every call fails with this when set
    // Ids are given in call order starting here. Entries a test pushes into `entries` directly do
    // not move this counter.
    std::int64_t next_entry_id = 1;
    std::vector<StoredEntry> entries;

    // Canned replies.
    std::vector<JournalLine> lines_for_account;
    std::vector<TrialBalanceRow> account_totals;
    std::vector<JournalEntrySummary> summaries;
    std::optional<JournalEntryDetail> detail;
    std::vector<AccountLedgerLine> ledger;
    Page<JournalEntryPageItem> page;
    IncomeStatement income_statement;
    BalanceSheet balance_sheet;
    CashFlowStatement cash_flow;
    EquityStatement equity_statement;

    // Arguments of the reads, in call order.
    std::vector<std::int64_t> account_ids_asked;
    std::vector<std::int64_t> entry_ids_asked;
    std::vector<PageRequest> page_requests;
    std::vector<IncomeStatementCall> income_statement_calls;
    std::vector<std::string> balance_sheet_dates;
    std::vector<CashFlowCall> cash_flow_calls;
    std::vector<std::pair<std::string, std::string>> equity_statement_periods;
    int reads = 0;  // reads of any kind, so a refusal can be shown to read nothing

    // A create is not counted in `reads`. On failure it returns before taking an id, so
    // `next_entry_id` and `entries` stay unchanged and the next success still gets the next
    // number.
    Result<std::int64_t> create_journal_entry(const JournalEntry& entry,
                                              const std::vector<JournalLine>& lines) override {
        if (fail_with) return std::unexpected(*fail_with);
        const auto id = next_entry_id++;
        // The stored copy gets the assigned id, replacing whatever id the caller's entry had. The
        // caller's entry is left as it was.
        JournalEntry stored = entry;
        stored.id = id;
        entries.push_back({stored, lines});
        return id;
    }

    Result<std::vector<JournalLine>> list_lines_for_account(std::int64_t account_id) override {
        ++reads;
        account_ids_asked.push_back(account_id);
        if (fail_with) return std::unexpected(*fail_with);
        return lines_for_account;
    }

    Result<std::vector<TrialBalanceRow>> get_account_totals() override {
        ++reads;
        if (fail_with) return std::unexpected(*fail_with);
        return account_totals;
    }

    Result<std::vector<JournalEntrySummary>> list_journal_entries() override {
        ++reads;
        if (fail_with) return std::unexpected(*fail_with);
        return summaries;
    }

    // Gives back `detail` for any id asked. Its default is an empty optional, which the caller
    // reads as a missing entry.
    Result<std::optional<JournalEntryDetail>> get_journal_entry_detail(std::int64_t entry_id) override {
        ++reads;
        entry_ids_asked.push_back(entry_id);
        if (fail_with) return std::unexpected(*fail_with);
        return detail;
    }

    // Writes to the same `account_ids_asked` as list_lines_for_account, so that vector interleaves
    // the ids of both methods in call order.
    Result<std::vector<AccountLedgerLine>> get_account_ledger(std::int64_t account_id) override {
        ++reads;
        account_ids_asked.push_back(account_id);
        if (fail_with) return std::unexpected(*fail_with);
        return ledger;
    }

    // Gives back `page` as set, with no search or paging applied to it; the request is only
    // recorded.
    Result<Page<JournalEntryPageItem>> get_journal_entries_page(const PageRequest& request) override {
        ++reads;
        page_requests.push_back(request);
        if (fail_with) return std::unexpected(*fail_with);
        return page;
    }

    Result<IncomeStatement> get_income_statement(const std::string& start_date, const std::string& end_date,
                                                 std::int64_t cogs_account_id,
                                                 std::optional<std::int64_t> discount_account_id) override {
        ++reads;
        income_statement_calls.push_back({start_date, end_date, cogs_account_id, discount_account_id});
        if (fail_with) return std::unexpected(*fail_with);
        return income_statement;
    }

    Result<BalanceSheet> get_balance_sheet(const std::string& as_of_date) override {
        ++reads;
        balance_sheet_dates.push_back(as_of_date);
        if (fail_with) return std::unexpected(*fail_with);
        return balance_sheet;
    }

    Result<CashFlowStatement> get_cash_flow(const std::string& start_date, const std::string& end_date,
                                            const std::vector<std::int64_t>& cash_account_ids) override {
        ++reads;
        cash_flow_calls.push_back({start_date, end_date, cash_account_ids});
        if (fail_with) return std::unexpected(*fail_with);
        return cash_flow;
    }

    Result<EquityStatement> get_equity_statement(const std::string& start_date,
                                                 const std::string& end_date) override {
        ++reads;
        // Stored as the pair (start_date, end_date).
        equity_statement_periods.emplace_back(start_date, end_date);
        if (fail_with) return std::unexpected(*fail_with);
        return equity_statement;
    }
};

}  // namespace shop::testing
