// The ledger's reply records (entry lists, details, ledgers and the five
// financial statements) and the inputs of the account, entry-detail,
// manual-entry, fund-transfer and statement commands. Fields are in declared
// order: their JSON forms and array forms follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/journal.hpp"

namespace shop {

// One entry of the full entry list; totals are 0 for an entry without lines.
struct JournalEntrySummary {
    std::int64_t id = 0;
    std::string entry_date;
    std::optional<std::string> memo;
    std::optional<std::string> source_type;  // stored text, not parsed
    std::optional<std::int64_t> source_id;
    std::int64_t total_debit_cents = 0;
    std::int64_t total_credit_cents = 0;
    bool operator==(const JournalEntrySummary&) const = default;
};

// One entry of the paged list. An entry stored without a source type reads as
// "manual" and one without an author as none, so one such row cannot fail the
// whole page.
struct JournalEntryPageItem {
    std::int64_t id = 0;
    std::string entry_date;
    std::optional<std::string> memo;
    std::string source_type;  // stored text, not parsed
    std::optional<std::int64_t> created_by;
    std::int64_t total_debit_cents = 0;
    std::int64_t total_credit_cents = 0;
    // The entry's amount as the shop reads it: a sale's total, otherwise the
    // money it moved (JournalRepo::get_journal_entries_page says how).
    std::int64_t amount_cents = 0;
    bool operator==(const JournalEntryPageItem&) const = default;
};

struct JournalEntryDetailLine {
    std::int64_t account_id = 0;
    std::string account_name;  // the account's current name
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    bool operator==(const JournalEntryDetailLine&) const = default;
};

struct JournalEntryDetail {
    std::int64_t id = 0;
    std::string entry_date;
    std::optional<std::string> memo;
    std::optional<std::string> source_type;
    std::optional<std::int64_t> source_id;
    // Only for a refund entry: the sale the refund belongs to.
    std::optional<std::int64_t> related_sale_id;
    std::optional<std::int64_t> created_by;
    std::vector<JournalEntryDetailLine> lines;  // in stored order
    bool operator==(const JournalEntryDetail&) const = default;
};

// One line of an account's ledger; the ledger carries no running balance.
struct AccountLedgerLine {
    std::int64_t entry_id = 0;
    std::string entry_date;
    std::optional<std::string> memo;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    bool operator==(const AccountLedgerLine&) const = default;
};

// Full sums, not their difference: the report balances when both columns
// add up to the same figure.
struct TrialBalanceRow {
    std::int64_t account_id = 0;
    std::int64_t total_debits = 0;
    std::int64_t total_credits = 0;
    bool operator==(const TrialBalanceRow&) const = default;
};

// An account's movement in a period, positive for its normal balance.
struct AccountAmount {
    std::int64_t account_id = 0;
    std::string account_name;
    std::int64_t amount_cents = 0;
    bool operator==(const AccountAmount&) const = default;
};

struct IncomeStatement {
    std::string start_date;
    std::string end_date;
    std::int64_t revenue_cents = 0;
    std::int64_t discount_cents = 0;
    std::int64_t net_revenue_cents = 0;
    std::int64_t cogs_cents = 0;
    std::int64_t gross_profit_cents = 0;
    std::int64_t operating_expenses_cents = 0;
    std::int64_t net_income_cents = 0;
    std::vector<AccountAmount> revenue_accounts;
    std::vector<AccountAmount> expense_accounts;
    bool operator==(const IncomeStatement&) const = default;
};

// An account's balance up to a date, positive for its normal balance.
struct AccountBalance {
    std::int64_t account_id = 0;
    std::string account_name;
    std::int64_t balance_cents = 0;
    bool operator==(const AccountBalance&) const = default;
};

struct BalanceSheet {
    std::string as_of_date;
    std::vector<AccountBalance> assets;
    std::int64_t total_assets_cents = 0;
    std::vector<AccountBalance> liabilities;
    std::int64_t total_liabilities_cents = 0;
    std::vector<AccountBalance> equity_accounts;
    std::int64_t total_equity_cents = 0;
    std::int64_t current_earnings_cents = 0;
    std::int64_t total_liabilities_and_equity_cents = 0;
    bool operator==(const BalanceSheet&) const = default;
};

struct CashFlowBySource {
    std::string source_type;  // "manual" for an entry stored without one
    std::int64_t net_cash_cents = 0;
    bool operator==(const CashFlowBySource&) const = default;
};

struct CashFlowStatement {
    std::string start_date;
    std::string end_date;
    std::int64_t beginning_cash_cents = 0;
    std::vector<CashFlowBySource> by_source;
    std::int64_t net_change_cents = 0;
    std::int64_t ending_cash_cents = 0;
    bool operator==(const CashFlowStatement&) const = default;
};

struct EquityStatement {
    std::string start_date;
    std::string end_date;
    std::int64_t beginning_equity_cents = 0;
    std::int64_t net_income_cents = 0;
    // The period's credits and debits to equity accounts: what the owners put
    // in and took out, so that the ending equity is the balance sheet's.
    std::int64_t contributions_cents = 0;
    std::int64_t draws_cents = 0;
    std::int64_t ending_equity_cents = 0;
    bool operator==(const EquityStatement&) const = default;
};

struct NewAccountInput {
    std::string name;
    AccountType account_type = AccountType::Asset;
    std::optional<std::int64_t> parent_id;
    bool operator==(const NewAccountInput&) const = default;
};

// The window's journal-entry detail request; the type name travels in reader
// messages exactly as the page has always seen it. Read from "entryId".
struct Journalentrydetailinput {
    std::int64_t entry_id = 0;
    bool operator==(const Journalentrydetailinput&) const = default;
};

struct NewJournalEntryInput {
    std::string entry_date;
    std::optional<std::string> memo;
    Currency currency = Currency::USD;
    std::vector<JournalLineInput> lines;
    std::int64_t created_by = 0;
    bool operator==(const NewJournalEntryInput&) const = default;
};

// No currency: a transfer is always posted in USD.
struct FundTransferInput {
    std::int64_t from_account_id = 0;  // credited
    std::int64_t to_account_id = 0;    // debited
    std::int64_t amount_cents = 0;
    std::string entry_date;
    std::optional<std::string> memo;
    std::int64_t created_by = 0;
    bool operator==(const FundTransferInput&) const = default;
};

// A shop that has no discount account yet leaves discount_account_id empty;
// the statement then reports no discount instead of failing.
struct IncomeStatementInput {
    std::string start_date;
    std::string end_date;
    std::int64_t cogs_account_id = 0;
    std::optional<std::int64_t> discount_account_id;
    bool operator==(const IncomeStatementInput&) const = default;
};

struct BalanceSheetInput {
    std::string as_of_date;
    bool operator==(const BalanceSheetInput&) const = default;
};

struct CashFlowInput {
    std::string start_date;
    std::string end_date;
    std::int64_t cash_account_id = 0;
    std::int64_t mobile_money_account_id = 0;
    bool operator==(const CashFlowInput&) const = default;
};

struct EquityStatementInput {
    std::string start_date;
    std::string end_date;
    bool operator==(const EquityStatementInput&) const = default;
};

}  // namespace shop
