// Times the journal repository's reports over a large ledger: 1,000,000
// journal lines on 200 accounts in two currencies, stored through
// insert_journal_entry in batches of one transaction each. Each report's
// figure is the median of a few runs. With --covering-index the bench adds
// the index journal_lines (account_id, debit_cents, credit_cents) to its own
// database first, to compare the schema with and without it; with --keep the
// database is left in place for a look at the query plans.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "large_ledger.hpp"
#include "repositories/health_check_repo.hpp"
#include "repositories/journal_repo.hpp"

namespace {

using namespace shop;
using namespace shop::bench;
using Stopwatch = std::chrono::steady_clock;

constexpr int runs = 5;
constexpr std::int64_t page_size = 50;

// Median wall time of `work` in milliseconds.
double median_ms(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Stopwatch::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

template <typename Call>
void time_report(std::string_view name, Call call) {
    const double ms = median_ms([&] {
        auto result = call();
        if (!result) fail(std::string(name), result.error());
    });
    fmt::print("{}: {:.1f} ms\n", name, ms);
}

}  // namespace

int main(int argc, char** argv) {
    bool covering_index = false;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--covering-index")
            covering_index = true;
        else if (option == "--keep")
            keep = true;
        else {
            fmt::print(stderr, "usage: ledger_bench [--covering-index] [--keep]\n");
            return 2;
        }
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "ledger-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        fmt::print(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    {
        auto opened = db::open_database(folder / "harbek.sqlite");
        if (!opened) fail("open", opened.error());
        db::SharedConnection shared(std::move(*opened));

        const auto build_start = Stopwatch::now();
        build_ledger(shared);
        const double build_s = std::chrono::duration<double>(Stopwatch::now() - build_start).count();
        fmt::print("build_ledger: {:.1f} s\n", build_s);
        fmt::print("build_lines_per_second: {:.0f} lines/s\n", static_cast<double>(line_count) / build_s);

        if (covering_index) {
            auto indexed = shared.with_connection([](db::Connection& c) {
                return c.execute_batch(
                    "CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts "
                    "ON journal_lines (account_id, debit_cents, credit_cents)");
            });
            if (!indexed) fail("index", indexed.error());
        }
        JournalRepo journal(shared);
        time_report("trial_balance", [&] { return journal.get_account_totals(); });
        time_report("balance_sheet", [&] { return journal.get_balance_sheet("2024-12-31"); });
        time_report("income_statement", [&] {
            return journal.get_income_statement("2024-01-01", "2024-12-31", cogs_account, discount_account);
        });
        time_report("cash_flow", [&] {
            return journal.get_cash_flow("2024-01-01", "2024-12-31", {cash_account, mobile_money_account});
        });
        time_report("equity_statement", [&] { return journal.get_equity_statement("2024-01-01", "2024-12-31"); });
        time_report("account_ledger", [&] { return journal.get_account_ledger(cash_account); });
        auto page = [&](std::int64_t number, std::int64_t size = page_size,
                        std::optional<std::vector<FilterPair>> filters = std::nullopt) {
            PageRequest request;
            request.page = number;
            request.page_size = size;
            request.filters = std::move(filters);
            return journal.get_journal_entries_page(request);
        };
        // The list's own page, the one-row peek every terminal polls, the
        // deepest page, and a page filtered to one source and to several.
        time_report("journal_page_1", [&] { return page(1); });
        time_report("journal_peek", [&] { return page(1, 1); });
        time_report("journal_page_5000", [&] { return page(5000); });
        time_report("journal_sale_page_1", [&] { return page(1, page_size, std::vector<FilterPair>{{"source_type", "sale"}}); });
        time_report("journal_sale_page_700", [&] {
            return page(700, page_size, std::vector<FilterPair>{{"source_type", "sale"}});
        });
        time_report("journal_three_sources_peek", [&] {
            return page(1, 1,
                        std::vector<FilterPair>{
                            {"source_type", "sale"}, {"source_type", "invoice"}, {"source_type", "payment"}});
        });

        HealthCheckRepo health(shared, std::make_shared<SystemClock>());
        time_report("ledger_health_check", [&] { return health.check_ledger_health(); });
    }
    if (keep) {
        fmt::print(stderr, "database kept in {}\n", folder.string());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return 0;
}
