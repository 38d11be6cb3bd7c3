/*
 * Splits money in whole cents. allocate_largest_remainder divides an amount across lines in
 * proportion to their amounts. tax_for_line rounds a basis-point tax on a line net of its discount
 * share. prorate_returned_part gives the slice of a line's part that belongs to a partial return,
 * so successive returns add up exactly to the whole part. The three functions share only the
 * 128-bit integer types.
 */
#include "domain/allocation.hpp"

#include <algorithm>
#include <numeric>

namespace shop {

namespace {
// 128-bit products keep every 64-bit input exact; -Wpedantic needs the marker.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
}  // namespace

// For example, lines {1, 1, 1} sharing 10 each get 3 with remainder 1. The leftover of 1 goes to
// the first line by index, giving {4, 3, 3}.
std::vector<std::int64_t> allocate_largest_remainder(const std::vector<std::int64_t>& line_amounts,
                                                     std::int64_t amount) {
    std::vector<std::int64_t> shares(line_amounts.size(), 0);
    // Wrapping sum: callers keep amounts in range; unsigned avoids UB on the way.
    std::int64_t total = static_cast<std::int64_t>(std::accumulate(
        line_amounts.begin(), line_amounts.end(), std::uint64_t{0},
        [](std::uint64_t acc, std::int64_t v) { return acc + static_cast<std::uint64_t>(v); }));
    // A zero amount or zero total returns all-zero shares.
    if (amount == 0 || total == 0) return shares;

    std::vector<std::int64_t> remainders(line_amounts.size(), 0);
    std::int64_t allocated = 0;
    for (std::size_t i = 0; i < line_amounts.size(); ++i) {
        const Int128 product = static_cast<Int128>(amount) * line_amounts[i];
        const Int128 share = product / total;
        shares[i] = static_cast<std::int64_t>(share);
        remainders[i] = static_cast<std::int64_t>(product - share * total);
        allocated += shares[i];
    }
    std::int64_t leftover = amount - allocated;
    // Only a positive leftover is handed out.
    if (leftover <= 0) return shares;

    std::vector<std::size_t> order(line_amounts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort breaks ties in remainder by keeping the earlier line first.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t pos : order) {
        if (leftover == 0) break;
        shares[pos] += 1;
        --leftover;
    }
    return shares;
}

std::int64_t tax_for_line(std::int64_t line_amount, std::int64_t discount_share, bool taxable,
                          std::int64_t tax_rate_bps) {
    if (tax_rate_bps <= 0 || !taxable) return 0;
    Int128 net = static_cast<Int128>(line_amount) - discount_share;
    if (net < 1) net = 0;
    // This is half-up rounding of net × bps / 10000. Net 1302 at 500 gives 65.1 → 65, and net 1310
    // gives 65.5 → 66.
    const UInt128 tax =
        (2 * static_cast<UInt128>(net) * static_cast<UInt128>(tax_rate_bps) + 10000) / 20000;
    return static_cast<std::int64_t>(tax);
}

std::int64_t prorate_returned_part(std::int64_t part, std::int64_t sold_qty, std::int64_t returned_before,
                                   std::int64_t returned_now) {
    if (sold_qty <= 0) return 0;
    const Int128 before = static_cast<Int128>(returned_before);
    const Int128 after = before + returned_now;
    // Each return takes the difference of truncated cumulative shares, so the slices sum exactly
    // to part. With part 10 and 3 sold, returning 1 then 2 gives 3 and then 10 − 3 = 7.
    const Int128 cumulative_after = after * part / sold_qty;
    const Int128 cumulative_before = before * part / sold_qty;
    return static_cast<std::int64_t>(cumulative_after - cumulative_before);
}

}  // namespace shop
