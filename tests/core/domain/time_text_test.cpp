// The text forms of a moment: the one that reports and records carry, and
// the one of the rows' time columns, which SQLite's datetime() writes.
#include "domain/time_text.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace shop {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The cases share one whole-second moment and add fractions to it. The expected texts show the
// fraction written in groups of three digits, using as few groups as the value needs. 500ms gives
// ".500" rather than ".5", 250us gives ".000250", 123456789ns uses all nine digits, and an exact
// second gives no fraction. The offset is always written out as "+00:00", never as a letter.
TEST(Rfc3339Utc, UsesTheFewestFractionDigitsAndASpeltOutOffset) {
    const auto morning = sys_days{2026y / January / 31} + 8h + 15min + 2s;
    struct Case {
        const char* name;
        system_clock::time_point time;
        const char* expected;
    };
    const Case cases[] = {
        {"half a second", morning + 500ms, "2026-01-31T08:15:02.500+00:00"},
        {"exact second", morning, "2026-01-31T08:15:02+00:00"},
        {"one millisecond", morning + 1ms, "2026-01-31T08:15:02.001+00:00"},
        {"microseconds", morning + 250us, "2026-01-31T08:15:02.000250+00:00"},
        {"milliseconds and microseconds", morning + 999999us, "2026-01-31T08:15:02.999999+00:00"},
        {"nanoseconds", morning + 123456789ns, "2026-01-31T08:15:02.123456789+00:00"},
        {"last moment of a year", sys_days{2026y / January / 1} - 1ns, "2025-12-31T23:59:59.999999999+00:00"},
        {"leap day of a century year", sys_days{2000y / February / 29} + 23h + 59min + 59s,
         "2000-02-29T23:59:59+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(rfc3339_utc(c.time), c.expected) << c.name;
}

// The 999ms case shows that the fraction is cut off, not rounded up. The case one nanosecond
// before the epoch gives 23:59:59 of the day before, so the cut goes toward the earlier second
// even for negative times, not toward zero.
TEST(SqliteDatetimeUtc, DropsTheFractionAsSqliteDoes) {
    struct Case {
        const char* name;
        system_clock::time_point time;
        const char* expected;
    };
    const Case cases[] = {
        {"whole second", sys_days{2026y / January / 31} + 8h + 15min + 2s, "2026-01-31 08:15:02"},
        {"a fraction is dropped, not rounded", sys_days{2026y / January / 31} + 8h + 15min + 2s + 999ms,
         "2026-01-31 08:15:02"},
        {"last moment of a year", sys_days{2026y / January / 1} - 1ns, "2025-12-31 23:59:59"},
        {"before the epoch", system_clock::time_point{} - 1ns, "1969-12-31 23:59:59"},
        {"the epoch", system_clock::time_point{}, "1970-01-01 00:00:00"},
    };
    // The case name is streamed into each failure so that a broken row can be found among the
    // others.
    for (const auto& c : cases) EXPECT_EQ(sqlite_datetime_utc(c.time), c.expected) << c.name;
}

}  // namespace
}  // namespace shop
