// The clock's two calendar days around midnight, in zones either side of UTC,
// and the text of its moment in the shape SQLite stores.
#include "domain/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fakes/fake_clock.hpp"

namespace shop {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::FakeClock;
using testing::ScopedTimeZone;

TEST(ClockDays, LocalAndUtcTodaySplitAroundMidnight) {
    struct Case {
        const char* name;
        const char* zone;
        Clock::TimePoint time;
        const char* local;
        const char* utc;
    };
    const auto march_5 = sys_days{2024y / March / 5};
    const Case cases[] = {
        // Three hours east: local midnight is 21:00 UTC of the day before.
        {"east, last second of the local day", "EAT-3", march_5 + 20h + 59min + 59s, "2024-03-05", "2024-03-05"},
        {"east, local midnight", "EAT-3", march_5 + 21h, "2024-03-06", "2024-03-05"},
        {"east, last second of the UTC day", "EAT-3", march_5 + 23h + 59min + 59s + 999ms, "2024-03-06",
         "2024-03-05"},
        {"east, UTC midnight", "EAT-3", march_5 + 24h, "2024-03-06", "2024-03-06"},
        {"east, into a leap day", "EAT-3", sys_days{2024y / February / 28} + 21h, "2024-02-29", "2024-02-28"},
        {"east, into a new year", "EAT-3", sys_days{2024y / December / 31} + 21h + 30min, "2025-01-01",
         "2024-12-31"},
        // Ten hours west: the UTC day starts while the local one has ten hours left.
        {"west, UTC midnight", "HST10", march_5 + 24h, "2024-03-05", "2024-03-06"},
        {"west, last second of the local day", "HST10", march_5 + 33h + 59min + 59s, "2024-03-05", "2024-03-06"},
        {"west, local midnight", "HST10", march_5 + 34h, "2024-03-06", "2024-03-06"},
        {"UTC itself, the fraction never rounds up", "UTC0", march_5 + 23h + 59min + 59s + 999999us, "2024-03-05",
         "2024-03-05"},
        // Summer time starts at 01:00 UTC on the last Sunday of March.
        {"summer time, an hour more east", "CET-1CEST,M3.5.0,M10.5.0/3", sys_days{2024y / March / 31} + 22h,
         "2024-04-01", "2024-03-31"},
        {"winter time", "CET-1CEST,M3.5.0,M10.5.0/3", sys_days{2024y / March / 30} + 22h, "2024-03-30",
         "2024-03-30"},
    };
    for (const auto& c : cases) {
        const ScopedTimeZone zone(c.zone);
        const FakeClock clock(c.time);
        EXPECT_EQ(clock.today_local(), c.local) << c.name;
        EXPECT_EQ(clock.today_utc(), c.utc) << c.name;
    }
}

TEST(ClockDays, TheStoredTimeIsUtcWhateverTheZone) {
    const FakeClock clock(sys_days{2024y / March / 5} + 23h + 59min + 59s + 999ms);
    for (const char* zone : {"EAT-3", "HST10", "UTC0"}) {
        const ScopedTimeZone set(zone);
        EXPECT_EQ(clock.now_utc_datetime(), "2024-03-05 23:59:59") << zone;
    }
}

}  // namespace
}  // namespace shop
