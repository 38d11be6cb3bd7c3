// JournalRepo: each operation holds the connection lock for all of its
// statements, so every list and every report comes from one state of the
// ledger. The statements live beside this file as journal_repo_*.sql.
#include "repositories/journal_repo.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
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
#include "repositories/money_totals.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

namespace {

using repositories::engine_sum_or_exact;
using repositories::fill_mark;
using repositories::fits_in_cents;
using repositories::for_each_row_sql;
using repositories::read_columns;
using repositories::shown_cents;
using repositories::too_large_to_show;
using repositories::WideCents;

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
    return for_each_row_sql(connection, *script, values, std::forward<OnRow>(on_row));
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

// The debit and credit sums of one account's lines, in 128 bits: one
// account's lines may sum past 64 bits while its balance does not.
struct Movement {
    WideCents debits = 0;
    WideCents credits = 0;

    [[nodiscard]] WideCents debit_balance() const { return debits - credits; }
    [[nodiscard]] WideCents credit_balance() const { return credits - debits; }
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
    movement.debits += debit;
    movement.credits += credit;
    return {};
}

Result<void> sum_lines(Connection& connection, std::string_view name, std::initializer_list<SqlValue> values,
                       Movements& movements) {
    return for_each_row(connection, name, values, [&](const Row& row) { return add_line(movements, row); });
}

// The movements of the day totals that `day_totals` reads or, failing that,
// of the lines that `lines` reads with the same values, each row handed to
// `add_row`. A day's total reads as an integer unless it holds an amount
// stored as something else (NULL) or a sum past 64 bits (a real number):
// the lines then give the refusal or the exact 128-bit sum, as they always
// did. A million lines are a few hundred thousand day totals at most.
template <typename AddRow>
Result<void> sum_day_totals_or_lines(Connection& connection, std::string_view day_totals, std::string_view lines,
                                     std::initializer_list<SqlValue> values, AddRow&& add_row) {
    if (auto fast = for_each_row(connection, day_totals, values, add_row); fast) return fast;
    add_row.reset();
    return for_each_row(connection, lines, values, add_row);
}

// The common case: every row's account_id, debit_cents and credit_cents
// added to `movements`, which a failed first try leaves empty again.
Result<void> sum_day_totals_or_lines(Connection& connection, std::string_view day_totals, std::string_view lines,
                                     std::initializer_list<SqlValue> values, Movements& movements) {
    struct AddLine {
        Movements& movements;
        Result<void> operator()(const Row& row) const { return add_line(movements, row); }
        void reset() const { movements.clear(); }
    };
    return sum_day_totals_or_lines(connection, day_totals, lines, values, AddLine{movements});
}

// Positive for the account's normal balance: debit minus credit for assets
// and expenses, credit minus debit for the rest.
WideCents normal_balance(AccountType type, const Movement& movement) {
    return type == AccountType::Asset || type == AccountType::Expense ? movement.debit_balance()
                                                                      : movement.credit_balance();
}

// One figure of a statement, taken in 128 bits, and the field that shows it.
struct Figure {
    WideCents total = 0;
    std::int64_t* shown = nullptr;
    std::string_view name;
};

// Fills the fields in order; the first figure that does not fit is refused
// by its name, so a statement is never shown with a total cut short.
Result<void> show_figures(std::initializer_list<Figure> figures) {
    for (const auto& figure : figures) {
        auto shown = shown_cents(figure.total, figure.name);
        if (!shown) return std::unexpected(shown.error());
        *figure.shown = *shown;
    }
    return {};
}

// How a refusal names an account the trial balance holds only by id; the
// name is read only then, and an id without an account row is named by id.
std::string account_label(Connection& connection, std::int64_t account_id) {
    auto name = db::query_single_row_sql(connection, "SELECT name FROM accounts WHERE id = ?1", {account_id},
                                         [](const Row& row) { return row.text(0); });
    return name ? fmt::format("account '{}'", *name) : fmt::format("account #{}", account_id);
}

// Entries read one row per line with the line's amounts after the entry's
// own columns, at `amounts_at`; an entry without lines gives one row of NULL
// amounts, and each entry's lines come together. Every entry balances as
// posted, but rows written behind the posting point need not, so an entry's
// totals are summed in 128 bits and refused by its number past 64.
template <typename Entry, typename ReadEntry>
Result<std::vector<Entry>> entries_with_totals(Connection& connection, std::string_view sql,
                                               std::span<const SqlValue> values, int amounts_at,
                                               ReadEntry&& read_entry) {
    std::vector<Entry> entries;
    WideCents debits = 0;
    WideCents credits = 0;
    auto close_last = [&]() -> Result<void> {
        if (entries.empty()) return {};
        Entry& entry = entries.back();
        if (!fits_in_cents(debits)) {
            return too_large_to_show(fmt::format("the debit total of journal entry #{}", entry.id));
        }
        if (!fits_in_cents(credits)) {
            return too_large_to_show(fmt::format("the credit total of journal entry #{}", entry.id));
        }
        entry.total_debit_cents = static_cast<std::int64_t>(debits);
        entry.total_credit_cents = static_cast<std::int64_t>(credits);
        return {};
    };
    auto read = for_each_row_sql(connection, sql, values, [&](const Row& row) -> Result<void> {
        auto id = row.integer(0);
        if (!id) return std::unexpected(id.error());
        if (entries.empty() || entries.back().id != *id) {
            if (auto closed = close_last(); !closed) return closed;
            auto entry = read_entry(row);
            if (!entry) return std::unexpected(entry.error());
            entries.push_back(std::move(*entry));
            debits = 0;
            credits = 0;
        }
        auto debit = row.optional_integer(amounts_at);
        if (!debit) return std::unexpected(debit.error());
        auto credit = row.optional_integer(amounts_at + 1);
        if (!credit) return std::unexpected(credit.error());
        debits += debit->value_or(0);
        credits += credit->value_or(0);
        return {};
    });
    if (!read) return std::unexpected(read.error());
    if (auto closed = close_last(); !closed) return std::unexpected(closed.error());
    return entries;
}

Result<JournalEntrySummary> read_summary(const Row& row) {
    JournalEntrySummary entry;
    if (auto read = read_columns(row, entry.id, entry.entry_date, entry.memo, entry.source_type, entry.source_id);
        !read) {
        return std::unexpected(read.error());
    }
    return entry;
}

Result<JournalEntryPageItem> read_page_item(const Row& row) {
    JournalEntryPageItem item;
    std::optional<std::string> source_type;
    if (auto read = read_columns(row, item.id, item.entry_date, item.memo, source_type, item.created_by); !read) {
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


// Gives each entry of a page its amount as the shop reads it: a sale's
// recorded total; otherwise what it put into cash, bank or receivables (its
// debits to asset accounts other than the stock account); failing that, what
// it paid out of them (its credits there); an entry that moves no money at
// all (stock received on credit, an accrual) shows its total debits. The
// entry's debits are a sale's cost lines too, so they would overstate it.
Result<void> add_business_amounts(Connection& connection, std::vector<JournalEntryPageItem>& items) {
    if (items.empty()) return {};
    auto sql = script_with_marks("journal_repo_page_amounts", {{"{entries}", in_list_placeholders(items.size())}});
    if (!sql) return std::unexpected(sql.error());
    std::vector<SqlValue> ids;
    ids.reserve(items.size());
    for (const auto& item : items) ids.emplace_back(item.id);

    struct Money {
        std::optional<std::int64_t> sale_total;
        WideCents in = 0;
        WideCents out = 0;
    };
    std::unordered_map<std::int64_t, Money> by_entry;
    auto read = for_each_row_sql(connection, *sql, ids, [&](const Row& row) -> Result<void> {
        std::int64_t id = 0;
        std::optional<std::int64_t> sale_total;
        std::optional<std::int64_t> debit;
        std::optional<std::int64_t> credit;
        if (auto columns = read_columns(row, id, sale_total, debit, credit); !columns) return columns;
        Money& money = by_entry[id];
        money.sale_total = sale_total;
        money.in += debit.value_or(0);
        money.out += credit.value_or(0);
        return {};
    });
    if (!read) return std::unexpected(read.error());
    for (auto& item : items) {
        const Money& money = by_entry[item.id];
        // Both sums are parts of the entry's own totals, which fit.
        item.amount_cents = money.sale_total ? *money.sale_total
                            : money.in != 0  ? static_cast<std::int64_t>(money.in)
                            : money.out != 0 ? static_cast<std::int64_t>(money.out)
                                             : item.total_debit_cents;
    }
    return {};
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
    struct AccountTotals {
        std::int64_t account_id = 0;
        WideCents debits = 0;
        WideCents credits = 0;
    };
    using Totals = std::vector<AccountTotals>;
    return connection_.with_connection([&](Connection& connection) -> Result<std::vector<TrialBalanceRow>> {
        // By id, so that a sum too large to show is named alike on either path.
        auto by_account_id = [](const auto& movements) {
            Totals totals;
            totals.reserve(movements.size());
            for (const auto& [account_id, movement] : movements) {
                totals.push_back({account_id, movement.debits, movement.credits});
            }
            std::ranges::sort(totals, {}, &AccountTotals::account_id);
            return totals;
        };
        auto totals = engine_sum_or_exact(
            [&]() -> Result<Totals> {
                Movements movements;
                if (auto summed = sum_lines(connection, "journal_repo_day_totals_all", {}, movements); !summed) {
                    return std::unexpected(summed.error());
                }
                return by_account_id(movements);
            },
            [&]() -> Result<Totals> {
                Movements movements;
                if (auto summed = sum_lines(connection, "journal_repo_all_lines", {}, movements); !summed) {
                    return std::unexpected(summed.error());
                }
                return by_account_id(movements);
            });
        if (!totals) return std::unexpected(totals.error());

        std::vector<TrialBalanceRow> rows;
        rows.reserve(totals->size());
        for (const auto& account : *totals) {
            const char* side = !fits_in_cents(account.debits)    ? "debit"
                               : !fits_in_cents(account.credits) ? "credit"
                                                                 : nullptr;
            if (side) {
                return too_large_to_show(
                    fmt::format("the {} total of {}", side, account_label(connection, account.account_id)));
            }
            rows.push_back(TrialBalanceRow{account.account_id, static_cast<std::int64_t>(account.debits),
                                           static_cast<std::int64_t>(account.credits)});
        }

        // One order on every terminal and every read, the chart's own: by type,
        // then by name, then by id. A line whose account is gone comes last.
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        std::stable_sort(chart->begin(), chart->end(),
                         [](const ChartAccount& a, const ChartAccount& b) { return a.type < b.type; });
        std::unordered_map<std::int64_t, std::size_t> position;
        for (std::size_t index = 0; index < chart->size(); ++index) position.emplace((*chart)[index].id, index);
        const auto rank = [&](std::int64_t account_id) {
            auto found = position.find(account_id);
            return std::pair{found == position.end() ? chart->size() : found->second, account_id};
        };
        std::sort(rows.begin(), rows.end(), [&](const TrialBalanceRow& a, const TrialBalanceRow& b) {
            return rank(a.account_id) < rank(b.account_id);
        });

        return rows;
    });
}

Result<std::vector<JournalEntrySummary>> JournalRepo::list_journal_entries() {
    return connection_.with_connection([&](Connection& connection) {
        return engine_sum_or_exact(
            [&] {
                return query_rows(connection, "journal_repo_entries", {},
                                  [](const Row& row) -> Result<JournalEntrySummary> {
                                      JournalEntrySummary entry;
                                      if (auto read = read_columns(row, entry.id, entry.entry_date, entry.memo,
                                                                   entry.source_type, entry.source_id,
                                                                   entry.total_debit_cents, entry.total_credit_cents);
                                          !read) {
                                          return std::unexpected(read.error());
                                      }
                                      return entry;
                                  });
            },
            [&] {
                auto script = db::embedded_script("journal_repo_entry_amounts");
                if (!script) return Result<std::vector<JournalEntrySummary>>(std::unexpected(script.error()));
                return entries_with_totals<JournalEntrySummary>(connection, *script, {}, 5, read_summary);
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
    // No WHERE at all without filters: the engine then counts the entries from
    // the index's pages instead of stepping through every entry.
    std::string clause;
    std::vector<SqlValue> values;
    if (request.filters && !request.filters->empty()) {
        // Filters on one field are alternatives (a sale, an invoice or a
        // payment); filters on different fields must all hold.
        std::vector<std::string_view> fields;
        for (const auto& filter : *request.filters) {
            if (!is_filter_column(filter.field)) {
                return invalid_input(fmt::format("cannot filter journal entries by {}", filter.field));
            }
            if (std::ranges::find(fields, filter.field) == fields.end()) fields.push_back(filter.field);
        }
        clause = "WHERE";
        for (const auto field : fields) {
            if (!values.empty()) clause += " AND";
            std::string alternatives;
            for (const auto& filter : *request.filters) {
                if (filter.field != field) continue;
                values.emplace_back(filter.value);
                if (!alternatives.empty()) alternatives += " OR";
                alternatives += fmt::format(" je.{} = ?{}", field, values.size());
            }
            clause += fmt::format(" ({} )", alternatives);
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
        auto items = entries_with_totals<JournalEntryPageItem>(connection, *page_sql, page_values, 5, read_page_item);
        if (!items) return std::unexpected(items.error());
        if (auto amounts = add_business_amounts(connection, *items); !amounts) return std::unexpected(amounts.error());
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
        if (auto summed = sum_day_totals_or_lines(connection, "journal_repo_day_totals_between",
                                                  "journal_repo_lines_between", {start_date, end_date}, period);
            !summed) {
            return std::unexpected(summed.error());
        }

        IncomeStatement statement;
        statement.start_date = start_date;
        statement.end_date = end_date;
        WideCents revenue = 0;
        WideCents discount = 0;
        WideCents cogs = 0;
        WideCents operating_expenses = 0;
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
            if (is_discount) discount += movement.debit_balance();
            if (is_cogs) cogs += movement.debit_balance();
            std::vector<AccountAmount>* list = nullptr;
            WideCents* total = nullptr;
            if (account.type == AccountType::Income) {
                list = &statement.revenue_accounts;
                total = &revenue;
            } else if (account.type == AccountType::Expense && !is_cogs && !is_discount) {
                list = &statement.expense_accounts;
                total = &operating_expenses;
            } else {
                continue;
            }
            const WideCents amount = normal_balance(account.type, movement);
            *total += amount;
            if (amount == 0) continue;
            auto shown = shown_cents(amount, fmt::format("the period's total of account '{}'", account.name));
            if (!shown) return std::unexpected(shown.error());
            list->push_back(AccountAmount{account.id, account.name, *shown});
        }

        const WideCents net_revenue = revenue - discount;
        const WideCents gross_profit = net_revenue - cogs;
        const WideCents net_income = gross_profit - operating_expenses;
        if (auto shown = show_figures({
                {revenue, &statement.revenue_cents, "the income statement's revenue"},
                {discount, &statement.discount_cents, "the income statement's discount"},
                {net_revenue, &statement.net_revenue_cents, "the income statement's net revenue"},
                {cogs, &statement.cogs_cents, "the income statement's cost of goods sold"},
                {gross_profit, &statement.gross_profit_cents, "the income statement's gross profit"},
                {operating_expenses, &statement.operating_expenses_cents,
                 "the income statement's total of operating expenses"},
                {net_income, &statement.net_income_cents, "the income statement's net income"},
            });
            !shown) {
            return std::unexpected(shown.error());
        }
        return statement;
    });
}

Result<BalanceSheet> JournalRepo::get_balance_sheet(const std::string& as_of_date) {
    return connection_.with_connection([&](Connection& connection) -> Result<BalanceSheet> {
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        Movements to_date;
        if (auto summed = sum_day_totals_or_lines(connection, "journal_repo_day_totals_up_to",
                                                  "journal_repo_lines_up_to", {as_of_date}, to_date);
            !summed) {
            return std::unexpected(summed.error());
        }

        BalanceSheet sheet;
        sheet.as_of_date = as_of_date;
        WideCents assets = 0;
        WideCents liabilities = 0;
        WideCents equity = 0;
        WideCents income = 0;
        WideCents expenses = 0;
        for (const auto& account : *chart) {
            const auto found = to_date.find(account.id);
            if (found == to_date.end()) continue;
            const Movement& movement = found->second;
            const WideCents balance = normal_balance(account.type, movement);
            std::vector<AccountBalance>* list = nullptr;
            WideCents* total = nullptr;
            switch (account.type) {
                case AccountType::Asset:
                    list = &sheet.assets;
                    total = &assets;
                    break;
                case AccountType::Liability:
                    list = &sheet.liabilities;
                    total = &liabilities;
                    break;
                case AccountType::Equity:
                    list = &sheet.equity_accounts;
                    total = &equity;
                    break;
                case AccountType::Income:
                    total = &income;
                    break;
                case AccountType::Expense:
                    total = &expenses;
                    break;
            }
            *total += balance;
            // Postings that cancel out still list the account, at 0.
            if (list && (movement.debits != 0 || movement.credits != 0)) {
                auto shown = shown_cents(balance, fmt::format("the balance of account '{}'", account.name));
                if (!shown) return std::unexpected(shown.error());
                list->push_back(AccountBalance{account.id, account.name, *shown});
            }
        }

        // Every income and expense posting up to the date, earlier years too.
        const WideCents current_earnings = income - expenses;
        const WideCents liabilities_and_equity = liabilities + equity + current_earnings;
        if (auto shown = show_figures({
                {assets, &sheet.total_assets_cents, "the balance sheet's total of assets"},
                {liabilities, &sheet.total_liabilities_cents, "the balance sheet's total of liabilities"},
                {equity, &sheet.total_equity_cents, "the balance sheet's total of equity"},
                {current_earnings, &sheet.current_earnings_cents, "the balance sheet's current earnings"},
                {liabilities_and_equity, &sheet.total_liabilities_and_equity_cents,
                 "the balance sheet's total of liabilities and equity"},
            });
            !shown) {
            return std::unexpected(shown.error());
        }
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

    auto lines_sql = script_with_marks("journal_repo_cash_flow_lines",
                                       {{"{cash_accounts}", in_list_placeholders(cash_account_ids.size())}});
    if (!lines_sql) return std::unexpected(lines_sql.error());
    // The in-period flag's mark comes first in the text, then the accounts.
    std::vector<SqlValue> values{start_date};
    values.insert(values.end(), cash_account_ids.begin(), cash_account_ids.end());
    values.insert(values.end(), {start_date, start_date, end_date});

    return connection_.with_connection([&](Connection& connection) -> Result<CashFlowStatement> {
        WideCents beginning = 0;
        // By source type in byte order, as the engine orders texts.
        std::map<std::string, WideCents> by_source;
        auto summed = for_each_row_sql(connection, *lines_sql, values, [&](const Row& row) -> Result<void> {
            std::string source;
            std::int64_t debit = 0;
            std::int64_t credit = 0;
            bool in_period = false;
            if (auto read = read_columns(row, source, debit, credit, in_period); !read) return read;
            WideCents& net = in_period ? by_source[std::move(source)] : beginning;
            net += WideCents{debit} - credit;
            return {};
        });
        if (!summed) return std::unexpected(summed.error());

        WideCents net_change = 0;
        for (const auto& [source, net_cash] : by_source) {
            auto shown = shown_cents(net_cash, fmt::format("the net cash of source '{}'", source));
            if (!shown) return std::unexpected(shown.error());
            statement.by_source.push_back(CashFlowBySource{source, *shown});
            net_change += net_cash;
        }
        if (auto shown = show_figures({
                {beginning, &statement.beginning_cash_cents, "the cash flow statement's beginning cash"},
                {net_change, &statement.net_change_cents, "the cash flow statement's net change"},
                {beginning + net_change, &statement.ending_cash_cents, "the cash flow statement's ending cash"},
            });
            !shown) {
            return std::unexpected(shown.error());
        }
        return statement;
    });
}

Result<EquityStatement> JournalRepo::get_equity_statement(const std::string& start_date, const std::string& end_date) {
    return connection_.with_connection([&](Connection& connection) -> Result<EquityStatement> {
        auto chart = read_chart(connection);
        if (!chart) return std::unexpected(chart.error());
        Movements before;
        Movements during;
        struct AddLine {
            Movements& before;
            Movements& during;
            Result<void> operator()(const Row& row) const {
                auto in_period = row.flag(3);
                if (!in_period) return std::unexpected(in_period.error());
                return add_line(*in_period ? during : before, row);
            }
            void reset() const {
                before.clear();
                during.clear();
            }
        };
        auto summed = sum_day_totals_or_lines(connection, "journal_repo_day_totals_before_and_between",
                                              "journal_repo_lines_before_and_between", {start_date, end_date},
                                              AddLine{before, during});
        if (!summed) return std::unexpected(summed.error());

        // Equity balances and the earnings not yet closed into them, before the
        // period; in it, its own earnings and what was paid into and taken out
        // of the equity accounts, so that the ending equity is the balance
        // sheet's total equity with its current earnings at the period's end.
        WideCents beginning = 0;
        WideCents net_income = 0;
        WideCents contributions = 0;
        WideCents draws = 0;
        for (const auto& account : *chart) {
            const bool is_equity = account.type == AccountType::Equity;
            const bool is_earnings = account.type == AccountType::Income || account.type == AccountType::Expense;
            if (!is_equity && !is_earnings) continue;
            // Credit minus debit for all three: an expense lowers equity.
            if (const auto earlier = before.find(account.id); earlier != before.end()) {
                beginning += earlier->second.credit_balance();
            }
            const auto inside = during.find(account.id);
            if (inside == during.end()) continue;
            if (is_earnings) {
                net_income += inside->second.credit_balance();
            } else {
                contributions += inside->second.credits;
                draws += inside->second.debits;
            }
        }

        EquityStatement statement;
        statement.start_date = start_date;
        statement.end_date = end_date;
        if (auto shown = show_figures({
                {beginning, &statement.beginning_equity_cents, "the equity statement's beginning equity"},
                {net_income, &statement.net_income_cents, "the equity statement's net income"},
                {contributions, &statement.contributions_cents, "the equity statement's contributions"},
                {draws, &statement.draws_cents, "the equity statement's draws"},
                {beginning + net_income + contributions - draws, &statement.ending_equity_cents,
                 "the equity statement's ending equity"},
            });
            !shown) {
            return std::unexpected(shown.error());
        }
        return statement;
    });
}

}  // namespace shop
