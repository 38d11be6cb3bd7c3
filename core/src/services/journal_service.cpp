// Manual entries, fund transfers, the entry lists and the statements; the
// statements are computed by the repository and passed through unchanged.
#include "services/journal_service.hpp"

#include <utility>

#include <fmt/format.h>

#include "domain/money.hpp"

namespace shop::journal_service {

// Any unbalanced set of lines is refused before storage, so the repository only sees balanced
// entries. The id returned is the repository's.
Result<std::int64_t> create_journal_entry(JournalRepository& journal, const JournalEntry& entry,
                                          const std::vector<JournalLine>& lines) {
    auto balanced = validate_journal_lines(lines);
    if (!balanced) return std::unexpected(balanced.error());
    return journal.create_journal_entry(entry, lines);
}

// Builds the entry only; nothing is checked or stored here.
JournalEntry manual_journal_entry(const NewJournalEntryInput& input) {
    return JournalEntry{std::nullopt,
                        input.entry_date,
                        input.memo,
                        input.currency,
                        JournalSourceType::Manual,
                        0,
                        input.created_by};
}

Result<std::int64_t> create_manual_journal_entry(JournalRepository& journal, const NewJournalEntryInput& input) {
    // The count is checked before any line is converted, so an oversized request does no other
    // work.
    if (input.lines.size() > max_manual_journal_lines) {
        return invalid_input(fmt::format("a journal entry must have at most {} lines", max_manual_journal_lines));
    }
    const auto lines = journal_lines_from_inputs(input.lines);
    // Validation happens here, so the store at 504 calls the repository directly rather than going
    // back through create_journal_entry.
    auto balanced = validate_journal_lines(lines);
    if (!balanced) return std::unexpected(balanced.error());
    // Balanced, so the debits are the total; a larger one would leave the
    // statements with sums they cannot show.
    std::int64_t total = 0;
    // For example, debits of 3,000 and 2,000 against a credit of 5,000 give a total of 5,000, the
    // amount the entry moves.
    for (const auto& line : lines) total += line.debit_cents;
    if (total > max_amount_cents) {
        return invalid_input(fmt::format("journal entry total must be at most {} cents", max_amount_cents));
    }
    return journal.create_journal_entry(manual_journal_entry(input), lines);
}

Result<std::int64_t> record_fund_transfer(JournalRepository& journal, std::int64_t from_account_id,
                                          std::int64_t to_account_id, std::int64_t amount_cents,
                                          const std::string& entry_date, std::optional<std::string> memo,
                                          std::int64_t created_by) {
    // Moving funds from an account to itself would post a debit and a credit that cancel on one
    // account.
    if (from_account_id == to_account_id) return invalid_input("cannot transfer an account to itself");
    // A zero or negative amount is refused before any entry is built.
    if (amount_cents <= 0) return invalid_input("transfer amount must be positive");
    // USD whatever the accounts hold: a transfer has no currency of its own.
    JournalEntry entry{std::nullopt,
                       entry_date,
                       memo ? std::move(memo) : std::optional<std::string>{"Fund transfer"},
                       Currency::USD,
                       JournalSourceType::Transfer,
                       0,
                       created_by};
    // two_lines debits its first account and credits its second: here the receiving account, then
    // the paying one. The balance check still runs through create_journal_entry.
    return create_journal_entry(journal, entry, two_lines(to_account_id, from_account_id, amount_cents));
}

Result<Page<JournalEntryPageItem>> get_journal_entries_page(JournalRepository& journal,
                                                            const PageRequest& request) {
    auto bounds = check_page_bounds(request);
    // The request is refused before the repository sees bounds it does not accept.
    if (!bounds) return std::unexpected(bounds.error());
    return journal.get_journal_entries_page(request);
}

Result<std::vector<JournalEntrySummary>> list_journal_entries(JournalRepository& journal) {
    return journal.list_journal_entries();
}

Result<std::optional<JournalEntryDetail>> get_journal_entry_detail(JournalRepository& journal,
                                                                   std::int64_t entry_id) {
    return journal.get_journal_entry_detail(entry_id);
}

Result<std::vector<AccountLedgerLine>> get_account_ledger(JournalRepository& journal, std::int64_t account_id) {
    return journal.get_account_ledger(account_id);
}

Result<std::vector<TrialBalanceRow>> get_trial_balance(JournalRepository& journal) {
    // The trial balance rows are the repository's per-account totals, with no further work here.
    return journal.get_account_totals();
}

Result<BalanceSheet> get_balance_sheet(JournalRepository& journal, const std::string& as_of_date) {
    return journal.get_balance_sheet(as_of_date);
}

Result<IncomeStatement> get_income_statement(JournalRepository& journal, const std::string& start_date,
                                             const std::string& end_date, std::int64_t cogs_account_id,
                                             std::optional<std::int64_t> discount_account_id) {
    // An empty discount account is passed on as is.
    return journal.get_income_statement(start_date, end_date, cogs_account_id, discount_account_id);
}

Result<CashFlowStatement> get_cash_flow(JournalRepository& journal, const std::string& start_date,
                                        const std::string& end_date, std::int64_t cash_account_id,
                                        std::int64_t mobile_money_account_id) {
    // The two ids go as a pair, in the order cash, then mobile money.
    return journal.get_cash_flow(start_date, end_date, {cash_account_id, mobile_money_account_id});
}

Result<EquityStatement> get_equity_statement(JournalRepository& journal, const std::string& start_date,
                                             const std::string& end_date) {
    return journal.get_equity_statement(start_date, end_date);
}

}  // namespace shop::journal_service
