// Checked arithmetic on amounts from outside, and the ceiling of one amount.
#include "domain/money.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shop {
namespace {

// The bounds are symmetric: max_amount_cents and its negative both pass, and one cent past either
// fails.
TEST(WithinAmountLimit, PassesUpToTheLargestAmountEitherSign) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        Result<Cents> amount;
        bool passes;
    };
    const Case cases[] = {
        {"zero", Cents{0}, true},
        {"the largest amount", max_amount_cents, true},
        {"its negative", -max_amount_cents, true},
        {"one cent more", max_amount_cents + 1, false},
        {"one cent less than its negative", -max_amount_cents - 1, false},
        {"a quantity of a billion at a million cents", checked_mul(max_quantity, 1'000'000), false},
        {"a product that overflowed", checked_mul(max, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = within_amount_limit(c.amount);
        EXPECT_EQ(result.has_value(), c.passes);
        if (!c.passes) {
            EXPECT_EQ(result.error(), CoreError::invalid_input("amount is too large"));
        }
    }
}

}  // namespace
}  // namespace shop
