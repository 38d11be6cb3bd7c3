// JournalRepo: each operation holds the connection lock for all of its
// statements, so every list and every report comes from one state of the
// ledger. The statements live beside this file as journal_repo_*.sql.
#include "repositories/journal_repo.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "db/embedded_scripts.hpp"
#include "db/journal_insert.hpp"
#include "db/stored_text.hpp"
#include "domain/money.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

namespace {

using repositories::fill_mark;
using repositories::read_columns;

using db::Connection;
using db::Row;
using db::SqlValue;

Result<std::string> script_with_marks(std::string_view name,
                                      std::initializer_list<std::pair<std::string_view, std::string>> marks) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    std::string text(*script);
    for (const auto& [mark, replacement] : marks) {
        auto filled = fill_mark(std::move(text), mark, replacement);
        if (!filled) return filled;
        text = std::move(*filled);
    }
    return text;
}

template <typename Reader>
auto query_rows(Connection& connection, std::string_view name, std::span<const SqlValue> values, Reader&& reader)
    -> decltype(db::query_rows_sql(connection, "", values, reader)) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    return db::query_rows_sql(connection, *script, values, reader);
}

template <typename Reader>
auto query_rows(Connection& connection, std::string_view name, std::initializer_list<SqlValue> values,
                Reader&& reader) {
    return query_rows(connection, name, std::span<const SqlValue>(values.begin(), values.size()),
                      std::forward<Reader>(reader));
}

template <typename Reader>
auto query_row(Connection& connection, std::string_view name, std::initializer_list<SqlValue> values, Reader&& reader)
    -> std::invoke_result_t<Reader&, const Row&> {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    return db::query_single_row_sql(connection, *script, values, reader);
}

// Runs the named statement and hands each row to `on_row` as it is stepped,
// for results too long to hold; the first failure ends the run.
template <typename OnRow>
Result<void> for_each_row(Connection& connection, std::string_view name, std::initializer_list<SqlValue> values,
                          OnRow&& on_row) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    auto statement = db::Statement::prepare(connection, *script);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values); !bound) return bound;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) return {};
        if (auto handled = on_row(statement->row()); !handled) return handled;
    }
}

struct ChartAccount {
    std::int64_t id = 0;
    std::string name;
    AccountType type = AccountType::Asset;
};

// Every account, by name; a type outside the five fails the report.
Result<std::vector<ChartAccount>> read_chart(Connection& connection) {
    return query_rows(connection, "journal_repo_accounts", {}, [](const Row& row) -> Result<ChartAccount> {
        ChartAccount account;
        std::string type;
        if (auto read = read_columns(row, account.id, account.name, type); !read) return std::unexpected(read.error());
        auto parsed = db::parse_account_type(type);
        if (!parsed) return std::unexpected(parsed.error());
        account.type = *parsed;
        return account;
    });
}

// The debit and credit sums of one account's lines.
struct Movement {
    std::int64_t debits = 0;
    std::int64_t credits = 0;

    [[nodiscard]] Result<std::int64_t> debit_balance() const { return checked_sub(debits, credits); }
    [[nodiscard]] Result<std::int64_t> credit_balance() const { return checked_sub(credits, debits); }
};

// Per account id. The statements sum per account here, in one pass over the
// lines, rather than with GROUP BY: the engine sorts every line to group
// them, which on a ledger of a million lines is several times slower.
using Movements = std::unordered_map<std::int64_t, Movement>;

// A row of account_id, debit_cents, credit_cents added to its account.
Result<void> add_line(Movements& movements, const Row& row) {
    std::int64_t account_id = 0;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    if (auto read = read_columns(row, account_id, debit, credit); !read) return read;
    Movement& movement = movements[account_id];
    auto debits = checked_add(movement.debits, debit);
    if (!debits) return std::unexpected(debits.error());
    auto credits = checked_add(movement.credits, credit);
    if (!credits) return std::unexpected(credits.error());
    movement.debits = *debits;
    movement.credits = *credits;
    return {};
}

Result<void> sum_lines(Connection& connection, std::string_view name, std::initializer_list<SqlValue> values,
                       Movements& movements) {
    return for_each_row(connection, name, values, [&](const Row& row) { return add_line(movements, row); });
}

// Positive for the account's normal balance: debit minus credit for assets
// and expenses, credit minus debit for the rest.
Result<std::int64_t> normal_balance(AccountType type, const Movement& movement) {
    return type == AccountType::Asset || type == AccountType::Expense ? movement.debit_balance()
                                                                      : movement.credit_balance();
}

Result<void> add_to(std::int64_t& total, const Result<std::int64_t>& amount) {
    if (!amount) return std::unexpected(amount.error());
    auto sum = checked_add(total, *amount);
    if (!sum) return std::unexpected(sum.error());
    total = *sum;
    return {};
}

template <typename Item, typename Field>
Result<std::int64_t> total_of(const std::vector<Item>& items, Field field) {
    std::int64_t total = 0;
    for (const auto& item : items) {
        auto next = checked_add(total, item.*field);
        if (!next) return next;
        total = *next;
    }
    return total;
}

Result<JournalEntryPageItem> read_page_item(const Row& row) {
    JournalEntryPageItem item;
    std::optional<std::string> source_type;
    if (auto read = read_columns(row, item.id, item.entry_date, item.memo, source_type, item.created_by,
                                 item.total_debit_cents, item.total_credit_cents);
        !read) {
        return std::unexpected(read.error());
    }
    // Entries written before the source type was always stored are manual.
    item.source_type = source_type.value_or(std::string(to_text(JournalSourceType::Manual)));
    return item;
}

// The columns of journal_entries that the paged list may filter on; any other
// field is refused, so no outside text ever becomes part of a statement.
constexpr std::string_view journal_entry_filter_columns[] = {"id",          "entry_date", "memo",       "currency",
                                                             "source_type", "source_id",  "created_by", "created_at"};

bool is_filter_column(std::string_view field) {
    return std::ranges::find(journal_entry_filter_columns, field) != std::ranges::end(journal_entry_filter_columns);
}

// "?,?,?" for three values: the marks of an IN list, never the values.
std::string in_list_placeholders(std::size_t count) {
    std::string marks;
    for (std::size_t i = 0; i < count; ++i) marks += i == 0 ? "?" : ",?";
    return marks;
}

}  // namespace

JournalRepo::JournalRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

Result<std::int64_t> JournalRepo::create_journal_entry(const JournalEntry& entry,
                                                       const std::vector<JournalLine>& lines) {
    return connection_.with_transaction(
        [&](Connection& connection) { return db::insert_journal_entry(connection, entry, lines); });
}

Result<std::vector<JournalLine>> JournalRepo::list_lines_for_account(std::int64_t account_id) {
    return connection_.with_connection([&](Connection& connection) {
        return query_rows(
            connection, "journal_repo_lines_for_account", {account_id}, [](const Row& row) -> Result<JournalLine> {
                JournalLine line;
                std::int64_t id = 0;
                if (auto read = read_columns(row, id, line.account_id, line.debit_cents, line.credit_cents); !read) {
                    return std::unexpected(read.error());
                }
                line.id = id;
                return line;
            });
    });
}

Result<std::vector<TrialBalanceRow>> JournalRepo::get_account_totals() {
    return connection_.with_connection([&](Connection& connection) {
        return query_rows(connection, "journal_repo_account_totals", {}, [](const Row& row) -> Result<TrialBalanceRow> {
            TrialBalanceRow total;
            if (auto read = read_columns(row, total.account_id, total.total_debits, total.total_credits); !read) {
                return std::unexpected(read.error());
            }
            return total;
        });
    });
}

Result<std::vector<JournalEntrySummary>> JournalRepo::list_journal_entries() {
    return connection_.with_connection([&](Connection& connection) {
        return query_rows(connection, "journal_repo_entries", {}, [](const Row& row) -> Result<JournalEntrySummary> {
            JournalEntrySummary entry;
            if (auto read = read_columns(row, entry.id, entry.entry_date, entry.memo, entry.source_type,
                                         entry.source_id, entry.total_debit_cents, entry.total_credit_cents);
                !read) {
                return std::unexpected(read.error());
            }
            return entry;
        });
    });
}

Result<std::optional<JournalEntryDetail>> JournalRepo::get_journal_entry_detail(std::int64_t entry_id) {
    return connection_.with_connection([&](Connection& connection) -> Result<std::optional<JournalEntryDetail>> {
        auto header = query_row(
            connection, "journal_repo_entry_header", {entry_id}, [&](const Row& row) -> Result<JournalEntryDetail> {
                JournalEntryDetail detail;
                detail.id = entry_id;
                if (auto read = read_columns(row, detail.entry_date, detail.memo, detail.source_type, detail.source_id,
                                             detail.created_by, detail.related_sale_id);
                    !read) {
                    return std::unexpected(read.error());
                }
                return detail;
            });
        if (!header) {
            if (db::is_no_rows(header.error())) return std::nullopt;
            return std::unexpected(header.error());
        }
        auto lines = query_rows(
            connection, "journal_repo_entry_lines", {entry_id}, [](const Row& row) -> Result<JournalEntryDetailLine> {
                JournalEntryDetailLine line;
                if (auto read =
                        read_columns(row, line.account_id, line.account_name, line.debit_cents, line.credit_cents);
                    !read) {
                    return std::unexpected(read.error());
                }
                return line;
            });
        if (!lines) return std::unexpected(lines.error());
        header->lines = std::move(*lines);
        return std::optional(std::move(*header));
    });
}

Result<std::vector<AccountLedgerLine>> JournalRepo::get_account_ledger(std::int64_t account_id) {
    return connection_.with_connection([&](Connection& connection) {
        return query_rows(connection, "journal_repo_account_ledger", {account_id},
                          [](const Row& row) -> Result<AccountLedgerLine> {
                              AccountLedgerLine line;
                              if (auto read = read_columns(row, line.entry_id, line.entry_date, line.memo,
                                                           line.debit_cents, line.credit_cents);
                                  !read) {
                                  return std::unexpected(read.error());
                              }
                              return line;
                          });
    });
}

Result<Page<JournalEntryPageItem>> JournalRepo::get_journal_entries_page(const PageRequest& request) {
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    auto offset = checked_mul(request.page - 1, request.page_size);
    if (!offset) return invalid_input("page is too large");

    // Every refusal comes before the lock is taken or a statement prepared.
    std::string clause = "WHERE 1=1";
    std::vector<SqlValue> values;
    if (request.filters && !request.filters->empty()) {
        clause = "WHERE";
        for (const auto& filter : *request.filters) {
            if (!is_filter_column(filter.field)) {
                return invalid_input(fmt::format("cannot filter journal entries by {}", filter.field));
            }
            if (!values.empty()) clause += " AND";
            values.emplace_back(filter.value);
            clause += fmt::format(" je.{} = ?{}", filter.field, values.size());
        }
    }
    const auto filter_count = values.size();

    auto count_sql = script_with_marks("journal_repo_entries_count", {{"{filters}", clause}});
    if (!count_sql) return std::unexpected(count_sql.error());
    auto page_sql =
        script_with_marks("journal_repo_entries_page", {{"{filters}", clause},
                                                        {"{limit}", fmt::format("?{}", filter_count + 1)},
                                                        {"{offset}", fmt::format("?{}", filter_count + 2)}});
    if (!page_sql) return std::unexpected(page_sql.error());

    return connection_.with_connection([&](Connection& connection) -> Result<Page<JournalEntryPageItem>> {
        auto total =
            db::query_single_row_sql(connection, *count_sql, values, [](const Row& row) { return row.integer(0); });
        if (!total) return std::unexpected(total.error());

        std::vector<SqlValue> page_values = values;
        page_values.emplace_back(request.page_size);
        page_values.emplace_back(*offset);
        auto items = db::query_rows_sql(connection, *page_sql, page_values, read_page_item);
        if (!items) return std::unexpected(items.error());
        return Page<JournalEntryPageItem>{std::move(*items), *total};
    });
}

Result<IncomeStatement> JournalRepo::get_income_statement(const std::string& start_date, const std::string& end_date,
                                                          std::int64_t cogs_account_id,
                                                          std::optional<std::int64_t> discount_account_id) {
    return connection_.with_connection([&](Connection& connection) -> Result<IncomeStatement> {
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        Movements period;
        if (auto summed = sum_lines(connection, "journal_repo_lines_between", {start_date, end_date}, period);
            !summed) {
            return std::unexpected(summed.error());
        }

        IncomeStatement statement;
        statement.start_date = start_date;
        statement.end_date = end_date;
        // In chart order, so both lists come out by name.
        for (const auto& account : *chart) {
            const auto found = period.find(account.id);
            if (found == period.end()) continue;
            const Movement& movement = found->second;
            const bool is_cogs = account.id == cogs_account_id;
            // No discount account names no account: the discount stays 0 and
            // every expense but COGS is an operating expense.
            const bool is_discount = discount_account_id && account.id == *discount_account_id;
            // Whatever their type; one account named as both counts twice.
            if (is_discount) {
                if (auto added = add_to(statement.discount_cents, movement.debit_balance()); !added)
                    return std::unexpected(added.error());
            }
            if (is_cogs) {
                if (auto added = add_to(statement.cogs_cents, movement.debit_balance()); !added)
                    return std::unexpected(added.error());
            }
            std::vector<AccountAmount>* list = nullptr;
            std::int64_t* total = nullptr;
            if (account.type == AccountType::Income) {
                list = &statement.revenue_accounts;
                total = &statement.revenue_cents;
            } else if (account.type == AccountType::Expense && !is_cogs && !is_discount) {
                list = &statement.expense_accounts;
                total = &statement.operating_expenses_cents;
            } else {
                continue;
            }
            auto amount = normal_balance(account.type, movement);
            if (!amount) return std::unexpected(amount.error());
            if (auto added = add_to(*total, amount); !added) return std::unexpected(added.error());
            if (*amount != 0) list->push_back(AccountAmount{account.id, account.name, *amount});
        }

        auto net_revenue = checked_sub(statement.revenue_cents, statement.discount_cents);
        if (!net_revenue) return std::unexpected(net_revenue.error());
        auto gross_profit = checked_sub(*net_revenue, statement.cogs_cents);
        if (!gross_profit) return std::unexpected(gross_profit.error());
        auto net_income = checked_sub(*gross_profit, statement.operating_expenses_cents);
        if (!net_income) return std::unexpected(net_income.error());
        statement.net_revenue_cents = *net_revenue;
        statement.gross_profit_cents = *gross_profit;
        statement.net_income_cents = *net_income;
        return statement;
    });
}

Result<BalanceSheet> JournalRepo::get_balance_sheet(const std::string& as_of_date) {
    return connection_.with_connection([&](Connection& connection) -> Result<BalanceSheet> {
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        Movements to_date;
        if (auto summed = sum_lines(connection, "journal_repo_lines_up_to", {as_of_date}, to_date); !summed) {
            return std::unexpected(summed.error());
        }

        BalanceSheet sheet;
        sheet.as_of_date = as_of_date;
        std::int64_t income = 0;
        std::int64_t expenses = 0;
        for (const auto& account : *chart) {
            const auto found = to_date.find(account.id);
            if (found == to_date.end()) continue;
            const Movement& movement = found->second;
            auto balance = normal_balance(account.type, movement);
            if (!balance) return std::unexpected(balance.error());
            std::vector<AccountBalance>* list = nullptr;
            std::int64_t* total = nullptr;
            switch (account.type) {
                case AccountType::Asset:
                    list = &sheet.assets;
                    total = &sheet.total_assets_cents;
                    break;
                case AccountType::Liability:
                    list = &sheet.liabilities;
                    total = &sheet.total_liabilities_cents;
                    break;
                case AccountType::Equity:
                    list = &sheet.equity_accounts;
                    total = &sheet.total_equity_cents;
                    break;
                case AccountType::Income:
                    total = &income;
                    break;
                case AccountType::Expense:
                    total = &expenses;
                    break;
            }
            if (auto added = add_to(*total, balance); !added) return std::unexpected(added.error());
            // Postings that cancel out still list the account, at 0.
            if (list && (movement.debits != 0 || movement.credits != 0)) {
                list->push_back(AccountBalance{account.id, account.name, *balance});
            }
        }

        // Every income and expense posting up to the date, earlier years too.
        auto current_earnings = checked_sub(income, expenses);
        if (!current_earnings) return std::unexpected(current_earnings.error());
        const std::int64_t parts[] = {sheet.total_liabilities_cents, sheet.total_equity_cents, *current_earnings};
        auto liabilities_and_equity = checked_sum(parts);
        if (!liabilities_and_equity) return std::unexpected(liabilities_and_equity.error());
        sheet.current_earnings_cents = *current_earnings;
        sheet.total_liabilities_and_equity_cents = *liabilities_and_equity;
        return sheet;
    });
}

Result<CashFlowStatement> JournalRepo::get_cash_flow(const std::string& start_date, const std::string& end_date,
                                                     const std::vector<std::int64_t>& cash_account_ids) {
    CashFlowStatement statement;
    statement.start_date = start_date;
    statement.end_date = end_date;
    // No account matches no line; "IN ()" would rest on an engine extension.
    if (cash_account_ids.empty()) return statement;

    const std::string marks = in_list_placeholders(cash_account_ids.size());
    auto opening_sql = script_with_marks("journal_repo_cash_flow_opening", {{"{cash_accounts}", marks}});
    if (!opening_sql) return std::unexpected(opening_sql.error());
    auto flow_sql = script_with_marks("journal_repo_cash_flow_by_source", {{"{cash_accounts}", marks}});
    if (!flow_sql) return std::unexpected(flow_sql.error());

    std::vector<SqlValue> values(cash_account_ids.begin(), cash_account_ids.end());
    values.emplace_back(start_date);

    return connection_.with_connection([&](Connection& connection) -> Result<CashFlowStatement> {
        auto beginning =
            db::query_single_row_sql(connection, *opening_sql, values, [](const Row& row) { return row.integer(0); });
        if (!beginning) return std::unexpected(beginning.error());

        values.emplace_back(end_date);
        auto groups = db::query_rows_sql(connection, *flow_sql, values, [](const Row& row) -> Result<CashFlowBySource> {
            CashFlowBySource group;
            if (auto read = read_columns(row, group.source_type, group.net_cash_cents); !read) {
                return std::unexpected(read.error());
            }
            return group;
        });
        if (!groups) return std::unexpected(groups.error());

        auto net_change = total_of(*groups, &CashFlowBySource::net_cash_cents);
        if (!net_change) return std::unexpected(net_change.error());
        auto ending = checked_add(*beginning, *net_change);
        if (!ending) return std::unexpected(ending.error());
        statement.beginning_cash_cents = *beginning;
        statement.by_source = std::move(*groups);
        statement.net_change_cents = *net_change;
        statement.ending_cash_cents = *ending;
        return statement;
    });
}

Result<EquityStatement> JournalRepo::get_equity_statement(const std::string& start_date, const std::string& end_date) {
    return connection_.with_connection([&](Connection& connection) -> Result<EquityStatement> {
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        Movements before;
        Movements during;
        auto summed = for_each_row(connection, "journal_repo_lines_before_and_between", {start_date, end_date},
                                   [&](const Row& row) -> Result<void> {
                                       auto in_period = row.flag(3);
                                       if (!in_period) return std::unexpected(in_period.error());
                                       return add_line(*in_period ? during : before, row);
                                   });
        if (!summed) return std::unexpected(summed.error());

        // Equity balances and the earnings not yet closed into them, before the
        // period; the period's own earnings. Equity postings inside the period
        // are in neither.
        std::int64_t beginning = 0;
        std::int64_t net_income = 0;
        for (const auto& account : *chart) {
            const bool counts_before = account.type == AccountType::Equity || account.type == AccountType::Income ||
                                       account.type == AccountType::Expense;
            const bool counts_during = account.type == AccountType::Income || account.type == AccountType::Expense;
            const auto earlier = before.find(account.id);
            if (counts_before && earlier != before.end()) {
                // Credit minus debit for all three: an expense lowers equity.
                if (auto added = add_to(beginning, earlier->second.credit_balance()); !added)
                    return std::unexpected(added.error());
            }
            const auto inside = during.find(account.id);
            if (counts_during && inside != during.end()) {
                if (auto added = add_to(net_income, inside->second.credit_balance()); !added)
                    return std::unexpected(added.error());
            }
        }
        auto ending = checked_add(beginning, net_income);
        if (!ending) return std::unexpected(ending.error());

        EquityStatement statement;
        statement.start_date = start_date;
        statement.end_date = end_date;
        statement.beginning_equity_cents = beginning;
        statement.net_income_cents = net_income;
        statement.draws_cents = 0;
        statement.ending_equity_cents = *ending;
        return statement;
    });
}

}  // namespace shop
