/*
 * Tests three money helpers from the allocation header. allocate_largest_remainder splits an
 * amount over lines in proportion to their sizes. tax_for_line rounds tax on a line's net amount.
 * prorate_returned_part gives the share of a total owed for returned units, so that successive
 * returns add up to the whole. The first is a named parameterised suite and the other two walk
 * case tables.
 */
#include "domain/allocation.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shop {
namespace {

// lines are the weights the amount is spread over, and expected holds one part per line in the
// same order, so its length always matches lines.
struct AllocationCase {
    const char* name;
    std::vector<std::int64_t> lines;
    std::int64_t amount;
    std::vector<std::int64_t> expected;
};

// googletest calls PrintTo when it reports a failing parameter, so the case shows by its name
// instead of a dump of its raw bytes.
void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.name; }

class AllocationTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(AllocationTest, SpreadsByLargestRemainder) {
    const auto& c = GetParam();
    EXPECT_EQ(allocate_largest_remainder(c.lines, c.amount), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllocationTest,
    ::testing::Values(AllocationCase{"equal_remainders_go_to_earliest", {300, 300, 300}, 100, {34, 33, 33}},
                      AllocationCase{"uneven_lines", {1, 2, 3}, 10, {2, 3, 5}},
                      AllocationCase{"zero_amount", {500, 700}, 0, {0, 0}},
                      AllocationCase{"lines_sum_to_zero", {0, 0}, 50, {0, 0}},
                      AllocationCase{"single_line_takes_all", {999}, 250, {250}},
                      AllocationCase{"empty_list", {}, 100, {}},
                      AllocationCase{"zero_line_gets_nothing", {0, 1, 1}, 3, {0, 2, 1}},
                      AllocationCase{"two_extra_cents", {1, 1, 1}, 2, {1, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rate is in basis points and any share is taken off the amount first. For example, 1050 at
// 500 gives 52.5, which rounds up to 53, while 1049 gives 52.45, which becomes 52. Likewise 1 at
// 5000 is exactly a half and rounds to 1. A share above the amount (100 less 150), a rate of zero
// or a negative rate all give 0. The untaxed maximum shows that an untaxed line yields 0 even at a
// rate of 10000.
TEST(TaxForLine, RoundsHalvesUpAndIgnoresUntaxed) {
    struct Case {
        std::int64_t amount, share;
        bool taxable;
        std::int64_t rate, expected;
    };
    const Case cases[] = {
        {1050, 0, true, 500, 53},  {1049, 0, true, 500, 52},  {1, 0, true, 5000, 1},
        {1, 0, true, 4999, 0},     {1000, 0, false, 500, 0},  {1000, 0, true, 0, 0},
        {1000, 0, true, -5, 0},    {100, 150, true, 500, 0},  {1100, 100, true, 1000, 100},
        {std::numeric_limits<std::int64_t>::max(), 0, false, 10000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tax_for_line(c.amount, c.share, c.taxable, c.rate), c.expected)
            << c.amount << " less " << c.share << " at " << c.rate;
    }
}

TEST(TaxForLine, HugeNetDoesNotOverflow) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    // max × 10000 bps ÷ 10000 rounds back to max itself.
    EXPECT_EQ(tax_for_line(max, 0, true, 10000), max);
}

// The expected values fit floor(10 × (returned before + returned now) ÷ 3) − floor(10 × returned
// before ÷ 3). One unit at a time gives 3, then 6 − 3 = 3, then 10 − 6 = 4. Two units first gives
// 6, and the last unit again gives 4. Either way the parts sum to exactly 10. Returning nothing,
// or a unit count of zero or below, gives 0.
TEST(ProrateReturnedPart, SuccessiveReturnsAddUpExactly) {
    EXPECT_EQ(prorate_returned_part(10, 3, 0, 1), 3);
    EXPECT_EQ(prorate_returned_part(10, 3, 1, 1), 3);
    EXPECT_EQ(prorate_returned_part(10, 3, 2, 1), 4);
    EXPECT_EQ(prorate_returned_part(10, 3, 0, 2), 6);
    EXPECT_EQ(prorate_returned_part(10, 3, 2, 1), 4);
    EXPECT_EQ(prorate_returned_part(10, 3, 0, 3), 10);
    EXPECT_EQ(prorate_returned_part(10, 3, 1, 0), 0);
    EXPECT_EQ(prorate_returned_part(10, 0, 0, 1), 0);
    EXPECT_EQ(prorate_returned_part(10, -2, 0, 1), 0);
}

}  // namespace
}  // namespace shop
