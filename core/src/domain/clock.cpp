/*
 * Every date and time text here comes from the one virtual now(), so a test clock that overrides
 * now() fixes all three.
 */
#include "domain/clock.hpp"

#include "domain/time_text.hpp"

namespace shop {

std::string Clock::today_local() const { return local_date_text(now()); }

std::string Clock::today_utc() const { return utc_date_text(now()); }

std::string Clock::now_utc_datetime() const { return sqlite_datetime_utc(now()); }

Clock::TimePoint SystemClock::now() const { return std::chrono::system_clock::now(); }

}  // namespace shop
