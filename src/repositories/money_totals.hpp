// Totals of stored money. Each stored amount fits in 64 bits but a sum of
// them need not, and the books cannot be mended by deleting the rows that
// made it so: totals are taken in 128 bits and narrowed only where a reply
// record holds 64-bit cents, and a figure that does not fit is refused by its
// name. A table holds fewer than 2^63 rows, so a 128-bit sum of 64-bit
// amounts, or the difference of two such sums, never overflows.
//
// SQLite's SUM is exact and refuses anything but integers, but fails past 64
// bits ("integer overflow"); TOTAL rounds to a double. So money is summed from
// the rows read one by one, except where a faster sum is at hand (the
// engine's SUM of each entry's lines, the ledger's day totals): there it is
// asked first, and only when it fails are the lines read and summed here
// (engine_sum_or_exact).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

__extension__ typedef __int128 WideCents;

inline bool fits_in_cents(WideCents total) {
    return total >= std::numeric_limits<std::int64_t>::min() && total <= std::numeric_limits<std::int64_t>::max();
}

// The refusal of a figure that does not fit; `what` names it ("the balance of
// account 'Cash'").
inline std::unexpected<CoreError> too_large_to_show(std::string_view what) {
    return invalid_input(fmt::format("{} is too large to show", what));
}

// The total as a reply record holds it, or the refusal naming it.
inline Result<std::int64_t> shown_cents(WideCents total, std::string_view what) {
    if (!fits_in_cents(total)) return too_large_to_show(what);
    return static_cast<std::int64_t>(total);
}

// The totals of the first N columns of every row of `sql`, each read as an
// integer, so a stored amount of any other kind fails the sum as it fails a
// read.
template <std::size_t N>
Result<std::array<WideCents, N>> sum_columns(db::Connection& connection, std::string_view sql,
                                             std::initializer_list<db::SqlValue> values = {}) {
    std::array<WideCents, N> totals{};
    auto summed = for_each_row_sql(connection, sql, values, [&](const db::Row& row) -> Result<void> {
        for (std::size_t column = 0; column < N; ++column) {
            auto amount = row.integer(static_cast<int>(column));
            if (!amount) return std::unexpected(amount.error());
            totals[column] += *amount;
        }
        return {};
    });
    if (!summed) return std::unexpected(summed.error());
    return totals;
}

// The engine's sum when it gives one; otherwise the exact sum, whose result
// or failure stands. A fault of the database fails both.
template <typename EngineSum, typename ExactSum>
auto engine_sum_or_exact(EngineSum&& engine_sum, ExactSum&& exact_sum) -> std::invoke_result_t<ExactSum&> {
    if (auto fast = engine_sum(); fast) return std::move(*fast);
    return exact_sum();
}

}  // namespace shop::repositories
