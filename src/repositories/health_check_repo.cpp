// The ledger health check: each check takes sums from the books and from the
// trading tables and reports where they differ. It never writes.
#include "repositories/health_check_repo.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/sqlite.hpp"

namespace shop {

namespace {

__extension__ typedef __int128 Int128;

struct UnbalancedEntry {
    std::int64_t id = 0;
    std::int64_t debits = 0;
    std::int64_t credits = 0;
};

// Amounts are shown as dollars through floating point, as the report's texts
// have always been written. Differences are taken exactly beforehand in 128
// bits: two 64-bit figures of opposite sign can be further apart than 64 bits
// hold.
std::string dollars(Int128 cents) { return fmt::format("{:.2f}", static_cast<double>(cents) / 100.0); }

Result<std::int64_t> read_integer(db::Connection& connection, std::string_view sql,
                                  std::initializer_list<db::SqlValue> values = {}) {
    return db::query_single_row_sql(connection, sql, values, [](const db::Row& row) { return row.integer(0); });
}

// A default account of the settings row; none when it is not configured. A
// missing settings row fails with the no-row error.
Result<std::optional<std::int64_t>> read_default_account(db::Connection& connection, std::string_view column) {
    return db::query_single_row_sql(connection, fmt::format("SELECT {} FROM app_settings WHERE id = 1", column), {},
                                    [](const db::Row& row) { return row.optional_integer(0); });
}

Result<void> check_unbalanced_entries(db::Connection& connection, std::vector<HealthCheckIssue>& issues) {
    auto sql = db::embedded_script("health_check_repo_unbalanced_entries");
    if (!sql) return std::unexpected(sql.error());
    auto entries = db::query_rows_sql(connection, *sql, {}, [](const db::Row& row) -> Result<UnbalancedEntry> {
        auto id = row.integer(0);
        if (!id) return std::unexpected(id.error());
        auto debits = row.integer(1);
        if (!debits) return std::unexpected(debits.error());
        auto credits = row.integer(2);
        if (!credits) return std::unexpected(credits.error());
        return UnbalancedEntry{*id, *debits, *credits};
    });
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

    auto party_total = read_integer(connection, fmt::format("SELECT COALESCE(SUM(balance_cents), 0) FROM {}",
                                                            party_table));
    if (!party_total) return std::unexpected(party_total.error());
    auto debits = read_integer(connection,
                               "SELECT COALESCE(SUM(debit_cents), 0) FROM journal_lines WHERE account_id = ?1",
                               {**account_id});
    if (!debits) return std::unexpected(debits.error());
    auto credits = read_integer(connection,
                                "SELECT COALESCE(SUM(credit_cents), 0) FROM journal_lines WHERE account_id = ?1",
                                {**account_id});
    if (!credits) return std::unexpected(credits.error());

    // The sign follows the type of the account the setting names, not which
    // party is being checked.
    const Int128 balance = *account_type == "liability" ? Int128{*credits} - *debits : Int128{*debits} - *credits;
    const Int128 total = *party_total;
    if (total != balance) {
        issues.push_back({"control_account_mismatch",
                          fmt::format("{} total ${} doesn't match the control account's ${} (difference ${})", label,
                                      dollars(total), dollars(balance), dollars(total - balance))});
    }
    return {};
}

Result<void> check_inventory_valuation(db::Connection& connection, std::vector<HealthCheckIssue>& issues) {
    auto account_id = read_default_account(connection, "default_inventory_account_id");
    if (!account_id) return std::unexpected(account_id.error());
    if (!*account_id) return {};

    // A product of stock times cost beyond 64 bits comes back from SQLite as a
    // REAL, which the strict read refuses rather than report a rounded figure.
    auto stock_value =
        read_integer(connection, "SELECT COALESCE(SUM((stock_qty + warehouse_qty) * cost_cents), 0) FROM products");
    if (!stock_value) return std::unexpected(stock_value.error());
    auto book_value = read_integer(connection,
                                   "SELECT COALESCE(SUM(debit_cents), 0) - COALESCE(SUM(credit_cents), 0) "
                                   "FROM journal_lines WHERE account_id = ?1",
                                   {**account_id});
    if (!book_value) return std::unexpected(book_value.error());

    if (*stock_value != *book_value) {
        const Int128 difference = Int128{*stock_value} - *book_value;
        issues.push_back(
            {"inventory_valuation_mismatch",
             fmt::format("Product stock value ${} doesn't match the inventory account's ${} (difference ${})",
                         dollars(*stock_value), dollars(*book_value), dollars(difference))});
    }
    return {};
}

}  // namespace

HealthCheckRepo::HealthCheckRepo(db::SharedConnection connection,
                                 std::function<std::chrono::system_clock::time_point()> now)
    : connection_(std::move(connection)), now_(std::move(now)) {}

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
        return HealthCheckReport{rfc3339_utc(now_()), std::move(issues)};
    });
}

}  // namespace shop
