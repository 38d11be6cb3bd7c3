// The large ledger that the benchmarks of the books share: 1,000,000 journal
// lines on 200 accounts in two currencies over two years (2023 and 2024
// unless the caller names another first day), stored through
// insert_journal_entry in batches of one transaction each, from a fixed seed
// so that every run builds the same ledger.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "db/journal_insert.hpp"
#include "db/shared_connection.hpp"

namespace shop::bench {

constexpr std::int64_t account_count = 200;
constexpr std::int64_t line_count = 1'000'000;
constexpr std::int64_t lines_per_entry = 4;
constexpr std::int64_t entries_per_batch = 5'000;
constexpr int days = 730;  // two years, 2023 and 2024 by default
constexpr std::chrono::sys_days default_first_day = std::chrono::year{2023} / 1 / 1;

// Accounts 1-40 assets (1 cash, 2 mobile money), 41-80 liabilities, 81-100
// equity, 101-150 income, 151-200 expenses (151 COGS, 152 discounts).
constexpr std::int64_t cash_account = 1;
constexpr std::int64_t mobile_money_account = 2;
constexpr std::int64_t cogs_account = 151;
constexpr std::int64_t discount_account = 152;

inline std::string_view type_of(std::int64_t id) {
    if (id <= 40) return "asset";
    if (id <= 80) return "liability";
    if (id <= 100) return "equity";
    if (id <= 150) return "income";
    return "expense";
}

inline std::string date_of(int day, std::chrono::sys_days first_day = default_first_day) {
    const auto date = first_day + std::chrono::days{day};
    const std::chrono::year_month_day ymd{date};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

[[noreturn]] inline void fail(const std::string& what, const CoreError& error) {
    fmt::print(stderr, "{}: {}\n", what, error.display());
    std::exit(1);
}

// A sale-like entry of four lines: money in against income, cost against
// stock. Accounts and amounts are drawn from a fixed seed, so every run builds
// the same ledger.
inline void build_ledger(const db::SharedConnection& shared, std::chrono::sys_days first_day = default_first_day) {
    auto accounts = shared.with_transaction([](db::Connection& c) -> Result<void> {
        for (std::int64_t id = 1; id <= account_count; ++id) {
            auto added = c.execute("INSERT INTO accounts (id, name, type) VALUES (?1, ?2, ?3)",
                                   {id, fmt::format("Account {:03}", id), type_of(id)});
            if (!added) return std::unexpected(added.error());
        }
        return {};
    });
    if (!accounts) fail("accounts", accounts.error());

    std::mt19937_64 random(20240101);
    auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    constexpr JournalSourceType sources[] = {JournalSourceType::Sale,    JournalSourceType::Invoice,
                                             JournalSourceType::Payment, JournalSourceType::PurchaseOrder,
                                             JournalSourceType::Refund,  JournalSourceType::Transfer,
                                             JournalSourceType::Manual};
    const std::int64_t entry_count = line_count / lines_per_entry;
    for (std::int64_t first = 0; first < entry_count; first += entries_per_batch) {
        auto batch = shared.with_transaction([&](db::Connection& c) -> Result<void> {
            for (std::int64_t n = first; n < std::min(first + entries_per_batch, entry_count); ++n) {
                const std::int64_t amount = pick(100, 100'000);
                const std::int64_t cost = pick(50, amount);
                const JournalEntry entry{std::nullopt,
                                         date_of(static_cast<int>(n * days / entry_count), first_day),
                                         fmt::format("Entry {}", n),
                                         n % 2 == 0 ? Currency::USD : Currency::SOS,
                                         sources[n % std::size(sources)],
                                         n + 1,
                                         1};
                const std::vector<JournalLine> lines = {
                    {std::nullopt, pick(1, 40), amount, 0},
                    {std::nullopt, pick(101, 150), 0, amount},
                    {std::nullopt, pick(151, 200), cost, 0},
                    {std::nullopt, pick(3, 100), 0, cost},
                };
                auto stored = db::insert_journal_entry(c, entry, lines);
                if (!stored) return std::unexpected(stored.error());
            }
            return {};
        });
        if (!batch) fail("batch", batch.error());
    }
}

}  // namespace shop::bench
