// Exact-to-the-cent arithmetic of discounts and tax: spreading a document's
// discount over its lines, the tax of one line, and the slice of a line's
// discount or tax that goes with a partial return.
#pragma once

#include <cstdint>
#include <vector>

namespace shop {

// Largest remainders, ties to the earlier line. Shares add up to the amount
// whenever the amount and every line amount are zero or positive.
std::vector<std::int64_t> allocate_largest_remainder(const std::vector<std::int64_t>& line_amounts,
                                                     std::int64_t amount);

// net × rate ÷ 10000, halves rounded up; 0 for untaxed lines or rates ≤ 0.
std::int64_t tax_for_line(std::int64_t line_amount, std::int64_t discount_share, bool taxable,
                          std::int64_t tax_rate_bps);

// Difference of cumulative proportional parts, so successive returns add up to
// the whole part exactly.
std::int64_t prorate_returned_part(std::int64_t part, std::int64_t sold_qty, std::int64_t returned_before,
                                   std::int64_t returned_now);

}  // namespace shop
