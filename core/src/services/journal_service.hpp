// The ledger's own operations: manual entries, fund transfers, the entry lists
// and the financial statements, all through the journal repository.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/journal.hpp"
#include "domain/journal_records.hpp"
#include "domain/records.hpp"
#include "repositories/journal_repository.hpp"

namespace shop::journal_service {

// Every posting of this service passes the balance rule here, before storage.
Result<std::int64_t> create_journal_entry(JournalRepository& journal, const JournalEntry& entry,
                                          const std::vector<JournalLine>& lines);

// The entry of a manual posting: the input's date, memo, currency and author,
// source "manual".
JournalEntry manual_journal_entry(const NewJournalEntryInput& input);

// A manual entry is typed line by line, so no more lines than a person types;
// and its total is one amount, held to the bound of any amount.
inline constexpr std::size_t max_manual_journal_lines = 1'000;

// manual_journal_entry with the input's lines, through create_journal_entry.
Result<std::int64_t> create_manual_journal_entry(JournalRepository& journal, const NewJournalEntryInput& input);

// Debits the receiving account and credits the paying one, in USD; the memo
// defaults to "Fund transfer".
Result<std::int64_t> record_fund_transfer(JournalRepository& journal, std::int64_t from_account_id,
                                          std::int64_t to_account_id, std::int64_t amount_cents,
                                          const std::string& entry_date, std::optional<std::string> memo,
                                          std::int64_t created_by);

Result<Page<JournalEntryPageItem>> get_journal_entries_page(JournalRepository& journal,
                                                            const PageRequest& request);

Result<std::vector<JournalEntrySummary>> list_journal_entries(JournalRepository& journal);

Result<std::optional<JournalEntryDetail>> get_journal_entry_detail(JournalRepository& journal,
                                                                   std::int64_t entry_id);

Result<std::vector<AccountLedgerLine>> get_account_ledger(JournalRepository& journal, std::int64_t account_id);

Result<std::vector<TrialBalanceRow>> get_trial_balance(JournalRepository& journal);

Result<BalanceSheet> get_balance_sheet(JournalRepository& journal, const std::string& as_of_date);

// No discount account: the statement shows no discount.
Result<IncomeStatement> get_income_statement(JournalRepository& journal, const std::string& start_date,
                                             const std::string& end_date, std::int64_t cogs_account_id,
                                             std::optional<std::int64_t> discount_account_id);

// Both accounts are always passed, even when they are the same one.
Result<CashFlowStatement> get_cash_flow(JournalRepository& journal, const std::string& start_date,
                                        const std::string& end_date, std::int64_t cash_account_id,
                                        std::int64_t mobile_money_account_id);

Result<EquityStatement> get_equity_statement(JournalRepository& journal, const std::string& start_date,
                                             const std::string& end_date);

}  // namespace shop::journal_service
