// The ledger health check: each check takes sums from the books and from the
// trading tables and reports where they differ. It never writes.
#include "repositories/health_check_repo.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/sqlite.hpp"
#include "domain/time_text.hpp"
#include "repositories/money_totals.hpp"

namespace shop {

namespace {

using repositories::engine_sum_or_exact;
using repositories::for_each_row_sql;
using repositories::sum_columns;
using repositories::WideCents;

struct UnbalancedEntry {
    std::int64_t id = 0;
    WideCents debits = 0;
    WideCents credits = 0;
};

// Amounts are shown as dollars through floating point, as the report's texts
// have always been written. Sums and differences are taken exactly beforehand
// in 128 bits: a party table or an account may sum past 64 bits, and two
// 64-bit figures of opposite sign can be further apart than 64 bits hold.
std::string dollars(WideCents cents) { return fmt::format("{:.2f}", static_cast<double>(cents) / 100.0); }

// A default account of the settings row; none when it is not configured. A
// missing settings row fails with the no-row error.
Result<std::optional<std::int64_t>> read_default_account(db::Connection& connection, std::string_view column) {
    return db::query_single_row_sql(connection, fmt::format("SELECT {} FROM app_settings WHERE id = 1", column), {},
                                    [](const db::Row& row) { return row.optional_integer(0); });
}

// The debit balance of one account: its debits less its credits.
Result<WideCents> read_debit_balance(db::Connection& connection, std::int64_t account_id) {
    auto sums = engine_sum_or_exact(
        [&] {
            return db::query_single_row_sql(
                connection,
                "SELECT COALESCE(SUM(debit_cents), 0), COALESCE(SUM(credit_cents), 0) "
                "FROM journal_lines WHERE account_id = ?1",
                {account_id}, [](const db::Row& row) -> Result<std::array<WideCents, 2>> {
                    auto debits = row.integer(0);
                    if (!debits) return std::unexpected(debits.error());
                    auto credits = row.integer(1);
                    if (!credits) return std::unexpected(credits.error());
                    return std::array<WideCents, 2>{*debits, *credits};
                });
        },
        [&] {
            return sum_columns<2>(connection,
                                  "SELECT debit_cents, credit_cents FROM journal_lines WHERE account_id = ?1",
                                  {account_id});
        });
    if (!sums) return std::unexpected(sums.error());
    return (*sums)[0] - (*sums)[1];
}

// The entries whose lines do not balance, by id: from the engine's sums, or
// from every line summed here once one of those fails.
Result<std::vector<UnbalancedEntry>> read_unbalanced_entries(db::Connection& connection) {
    return engine_sum_or_exact(
        [&]() -> Result<std::vector<UnbalancedEntry>> {
            auto sql = db::embedded_script("health_check_repo_unbalanced_entries");
            if (!sql) return std::unexpected(sql.error());
            return db::query_rows_sql(connection, *sql, {}, [](const db::Row& row) -> Result<UnbalancedEntry> {
                auto id = row.integer(0);
                if (!id) return std::unexpected(id.error());
                auto debits = row.integer(1);
                if (!debits) return std::unexpected(debits.error());
                auto credits = row.integer(2);
                if (!credits) return std::unexpected(credits.error());
                return UnbalancedEntry{*id, *debits, *credits};
            });
        },
        [&]() -> Result<std::vector<UnbalancedEntry>> {
            auto sql = db::embedded_script("health_check_repo_entry_lines");
            if (!sql) return std::unexpected(sql.error());
            std::map<std::int64_t, UnbalancedEntry> by_entry;
            auto summed = for_each_row_sql(connection, *sql, {}, [&](const db::Row& row) -> Result<void> {
                auto id = row.integer(0);
                if (!id) return std::unexpected(id.error());
                auto debit = row.integer(1);
                if (!debit) return std::unexpected(debit.error());
                auto credit = row.integer(2);
                if (!credit) return std::unexpected(credit.error());
                UnbalancedEntry& entry = by_entry[*id];
                entry.id = *id;
                entry.debits += *debit;
                entry.credits += *credit;
                return {};
            });
            if (!summed) return std::unexpected(summed.error());
            std::vector<UnbalancedEntry> unbalanced;
            for (const auto& [id, entry] : by_entry) {
                if (entry.debits != entry.credits) unbalanced.push_back(entry);
            }
            return unbalanced;
        });
}

Result<void> check_unbalanced_entries(db::Connection& connection, std::vector<HealthCheckIssue>& issues) {
    auto entries = read_unbalanced_entries(connection);
    if (!entries) return std::unexpected(entries.error());
    for (const auto& entry : *entries) {
        issues.push_back({"unbalanced_entry", fmt::format("Journal entry #{} doesn't balance: debits {}, credits {}",
                                                          entry.id, entry.debits, entry.credits)});
    }
    return {};
}

// The column and table names are fixed texts of this file, never caller input.
Result<void> check_control_account(db::Connection& connection, std::string_view setting_column,
                                   std::string_view party_table, std::string_view label,
                                   std::vector<HealthCheckIssue>& issues) {
    auto account_id = read_default_account(connection, setting_column);
    if (!account_id) return std::unexpected(account_id.error());
    if (!*account_id) return {};

    // A setting naming an account that is gone fails here with the no-row error.
    auto account_type = db::query_single_row_sql(connection, "SELECT type FROM accounts WHERE id = ?1",
                                                  {**account_id}, [](const db::Row& row) { return row.text(0); });
    if (!account_type) return std::unexpected(account_type.error());

    // A party table is small beside the ledger: its balances are summed here.
    auto party_total = sum_columns<1>(connection, fmt::format("SELECT balance_cents FROM {}", party_table));
    if (!party_total) return std::unexpected(party_total.error());
    auto debit_balance = read_debit_balance(connection, **account_id);
    if (!debit_balance) return std::unexpected(debit_balance.error());

    // The sign follows the type of the account the setting names, not which
    // party is being checked.
    const WideCents balance = *account_type == "liability" ? -*debit_balance : *debit_balance;
    const WideCents total = (*party_total)[0];
    if (total != balance) {
        issues.push_back({"control_account_mismatch",
                          fmt::format("{} total ${} doesn't match the control account's ${} (difference ${})", label,
                                      dollars(total), dollars(balance), dollars(total - balance))});
    }
    return {};
}

// Stock times cost, summed over the products; none once a product or the sum
// leaves 128 bits. Each factor is read on its own: SQLite would turn a sum or
// a product past 64 bits into a REAL.
Result<std::optional<WideCents>> read_stock_value(db::Connection& connection) {
    auto values = db::query_rows_sql(connection, "SELECT stock_qty, warehouse_qty, cost_cents FROM products", {},
                                     [](const db::Row& row) -> Result<std::optional<WideCents>> {
                                         auto store = row.integer(0);
                                         if (!store) return std::unexpected(store.error());
                                         auto warehouse = row.integer(1);
                                         if (!warehouse) return std::unexpected(warehouse.error());
                                         auto cost = row.integer(2);
                                         if (!cost) return std::unexpected(cost.error());
                                         WideCents value = 0;
                                         if (__builtin_mul_overflow(WideCents{*store} + *warehouse, *cost, &value)) {
                                             return std::nullopt;
                                         }
                                         return value;
                                     });
    if (!values) return std::unexpected(values.error());
    WideCents total = 0;
    for (const auto& value : *values) {
        if (!value || __builtin_add_overflow(total, *value, &total)) return std::nullopt;
    }
    return total;
}

Result<void> check_inventory_valuation(db::Connection& connection, std::vector<HealthCheckIssue>& issues) {
    auto account_id = read_default_account(connection, "default_inventory_account_id");
    if (!account_id) return std::unexpected(account_id.error());
    if (!*account_id) return {};

    auto stock_value = read_stock_value(connection);
    if (!stock_value) return std::unexpected(stock_value.error());
    auto book_value = read_debit_balance(connection, **account_id);
    if (!book_value) return std::unexpected(book_value.error());

    // A stock value that cannot be counted in 128 bits is beyond anything the
    // account's lines can sum to, so it cannot match.
    WideCents difference = 0;
    if (!*stock_value || __builtin_sub_overflow(**stock_value, *book_value, &difference)) {
        issues.push_back({"inventory_valuation_mismatch",
                          fmt::format("Product stock value is too large to count and doesn't match the inventory "
                                      "account's ${}",
                                      dollars(*book_value))});
    } else if (difference != 0) {
        issues.push_back(
            {"inventory_valuation_mismatch",
             fmt::format("Product stock value ${} doesn't match the inventory account's ${} (difference ${})",
                         dollars(**stock_value), dollars(*book_value), dollars(difference))});
    }
    return {};
}

}  // namespace

HealthCheckRepo::HealthCheckRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
    : connection_(std::move(connection)), clock_(std::move(clock)) {}

Result<HealthCheckReport> HealthCheckRepo::check_ledger_health() {
    return connection_.with_connection([&](db::Connection& connection) -> Result<HealthCheckReport> {
        std::vector<HealthCheckIssue> issues;
        if (auto done = check_unbalanced_entries(connection, issues); !done) return std::unexpected(done.error());
        if (auto done = check_control_account(connection, "default_ar_account_id", "customers",
                                              "Customer balances", issues);
            !done) {
            return std::unexpected(done.error());
        }
        if (auto done = check_control_account(connection, "default_ap_account_id", "suppliers",
                                              "Supplier balances", issues);
            !done) {
            return std::unexpected(done.error());
        }
        if (auto done = check_inventory_valuation(connection, issues); !done) return std::unexpected(done.error());
        return HealthCheckReport{rfc3339_utc(clock_->now()), std::move(issues)};
    });
}

}  // namespace shop
