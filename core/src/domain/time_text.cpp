#include "domain/time_text.hpp"

#include <fmt/format.h>

namespace shop {

std::string rfc3339_utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor, not a cast: a moment before 1970 still gets a fraction in [0, 1).
    const auto whole_seconds = floor<seconds>(time);
    const auto day = floor<days>(whole_seconds);
    const year_month_day date{day};
    const hh_mm_ss clock_time{whole_seconds - day};
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock_time.hours().count(), clock_time.minutes().count(),
                                   clock_time.seconds().count());
    const auto nanos = duration_cast<nanoseconds>(time - whole_seconds).count();
    if (nanos != 0) {
        if (nanos % 1'000'000 == 0) {
            text += fmt::format(".{:03}", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            text += fmt::format(".{:06}", nanos / 1'000);
        } else {
            text += fmt::format(".{:09}", nanos);
        }
    }
    text += "+00:00";
    return text;
}

}  // namespace shop
