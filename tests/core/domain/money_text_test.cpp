// Amounts written as dollars: two decimals, the sign, no grouping, exact at
// both ends of 64 bits.
#include "domain/money_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>

namespace shop {
namespace {

TEST(DollarsText, TwoDecimalsAndTheSign) {
    struct Case {
        Cents cents;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.00"},
        {1, "0.01"},
        {100, "1.00"},
        {-250, "-2.50"},
        {-5, "-0.05"},
        {123456, "1234.56"},
        {max_amount_cents, "1000000000000.00"},
        // Past where a double holds every cent.
        {std::numeric_limits<Cents>::max(), "92233720368547758.07"},
        {std::numeric_limits<Cents>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dollars_text(c.cents), c.text);
    }
}

// A window's locale with a decimal comma and grouping, as the desktop may set
// for the whole process.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(DollarsText, TheProcessLocaleDoesNotChangeIt) {
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    EXPECT_EQ(dollars_text(150), "1.50");
    EXPECT_EQ(dollars_text(-123456789), "-1234567.89");
    std::locale::global(before);
}

}  // namespace
}  // namespace shop
