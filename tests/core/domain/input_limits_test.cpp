// The bounds of outside values: calendar dates and RFC 3339 moments, text
// lengths in characters, number ranges, and how a refused value is echoed.
#include "domain/input_limits.hpp"

#include <gtest/gtest.h>

#include "core/json/input_limit_probes.hpp"

namespace shop {
namespace {

// Each probe carries its own expected refusal, and an empty refusal means the value must be
// accepted. So the boolean check and the refusal text are both judged against the same probe.
TEST(InputLimits, CalendarDatesAndMomentsFollowTheProbes) {
    for (const auto& probe : testing::date_probes()) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(is_calendar_date(probe.value.as_string()), probe.refusal.empty());
        // date_refusal returns an optional message, and value_or("") turns acceptance into the
        // empty string so it lines up with refusal_for, which puts the field name into the
        // expected text.
        EXPECT_EQ(date_refusal("entry_date", probe.value.as_string()).value_or(""),
                  testing::refusal_for(probe, "entry_date"));
    }
    for (const auto& probe : testing::timestamp_probes()) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(is_rfc3339_timestamp(probe.value.as_string()), probe.refusal.empty());
    }
    // Fields that take either a date or a moment are run over their own probe set, with end_date
    // folded into each expected message.
    for (const auto& probe : testing::probes(testing::Limit::DateOrTimestamp)) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(date_or_timestamp_refusal("end_date", probe.value.as_string()).value_or(""),
                  testing::refusal_for(probe, "end_date"));
    }
}

TEST(InputLimits, EveryDayOfFourHundredYearsIsADate) {
    // One full cycle of the Gregorian calendar: 146,097 days.
    int days = 0;
    for (int year = 2000; year < 2400; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                // Days 29 to 31 of short months must fail, and so must February 29 in a non-leap
                // year. 2000 is a leap year and 2100, 2200 and 2300 are not, so 97 × 366 + 303 ×
                // 365 = 146,097.
                if (is_calendar_date(fmt::format("{:04}-{:02}-{:02}", year, month, day))) ++days;
            }
        }
    }
    EXPECT_EQ(days, 146'097);
}

TEST(InputLimits, TextLengthCountsCharactersNotBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        bool refused;
    };
    const Case cases[] = {
        {"empty", "", 3, false},
        {"three letters", "abc", 3, false},
        {"four letters", "abcd", 3, true},
        {"three Somali-Arabic letters in six bytes", "\xD8\xB3\xD9\x84\xD9\x85", 3, false},
        {"three emoji in twelve bytes", testing::repeated("\xF0\x9F\x98\x80", 3), 3, false},
        {"four emoji", testing::repeated("\xF0\x9F\x98\x80", 4), 3, true},
        // Continuation bytes alone start no character, but no three
        // characters take thirteen bytes.
        {"thirteen stray continuation bytes", testing::repeated("\x80", 13), 3, true},
    };
    // A limit of 3 means three characters, whatever their width in bytes. So six bytes of two-byte
    // letters pass and twelve bytes of four-byte emoji pass, while four single-byte letters fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_length_refusal("name", c.text, c.limit).has_value(), c.refused);
    }
    // The refusal names the field and gives the limit in characters.
    EXPECT_EQ(text_length_refusal("memo", "abcd", 3).value_or(""), "memo is too long (at most 3 characters)");
}

TEST(InputLimits, RangesNameTheirBounds) {
    // Both bounds are inclusive. The last argument is a unit appended after the upper bound, and
    // it is empty for plain counts.
    EXPECT_EQ(range_refusal("qty", 0, 1, 10, ""), "qty must be between 1 and 10");
    EXPECT_EQ(range_refusal("price_cents", 11, 0, 10, " cents"), "price_cents must be between 0 and 10 cents");
    EXPECT_FALSE(range_refusal("qty", 10, 1, 10, ""));
    EXPECT_FALSE(range_refusal("qty", 1, 1, 10, ""));
}

TEST(InputLimits, EchoesAShortCleanPrefix) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"short", "2024-13-45", "2024-13-45"},
        {"exactly twenty-four", testing::repeated("a", 24), testing::repeated("a", 24)},
        {"cut after twenty-four", testing::repeated("a", 25), testing::repeated("a", 24) + "\xE2\x80\xA6"},
        {"cut between characters", testing::repeated("\xC3\xA9", 30), testing::repeated("\xC3\xA9", 24) + "\xE2\x80\xA6"},
        {"malformed byte", "20\xFF" "24", "20\xEF\xBF\xBD" "24"},
        {"encoded surrogate", "\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"truncated sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"control characters", "a\nb\x1B[2J", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD[2J"},
    };
    // The shown text keeps at most 24 characters. Longer input is cut at a character boundary,
    // never inside a multi-byte sequence, and a trailing marker is added. Each malformed byte,
    // each byte of a surrogate encoding or cut-off sequence, and each control character becomes
    // one substitute sequence, so the three surrogate bytes give three substitutes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(echo_prefix(c.text), c.shown);
    }
}

TEST(InputLimits, RefusalsBecomeInvalidInput) {
    // No refusal gives a success, while a message becomes an InvalidInput error with the same
    // text.
    EXPECT_TRUE(as_invalid_input(std::nullopt));
    EXPECT_EQ(as_invalid_input("qty must be between 1 and 10").error(),
              CoreError::invalid_input("qty must be between 1 and 10"));
}

}  // namespace
}  // namespace shop
