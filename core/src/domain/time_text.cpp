#include "domain/time_text.hpp"

#include <ctime>

#include <fmt/format.h>

namespace shop {
namespace {

std::string date_text(std::chrono::year_month_day date) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

// The date and the time of day of the whole second at or before `time`:
// floor, not a cast, so a moment before 1970 still leaves a fraction in [0, 1).
std::string date_and_clock_time(std::chrono::system_clock::time_point time, char separator) {
    using namespace std::chrono;
    const auto whole_seconds = floor<seconds>(time);
    const auto day = floor<days>(whole_seconds);
    const hh_mm_ss clock_time{whole_seconds - day};
    return fmt::format("{}{}{:02}:{:02}:{:02}", date_text(year_month_day{day}), separator, clock_time.hours().count(),
                       clock_time.minutes().count(), clock_time.seconds().count());
}

}  // namespace

std::string rfc3339_utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    std::string text = date_and_clock_time(time, 'T');
    const auto nanos = duration_cast<nanoseconds>(time - floor<seconds>(time)).count();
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

std::string sqlite_datetime_utc(std::chrono::system_clock::time_point time) { return date_and_clock_time(time, ' '); }

std::string utc_date_text(std::chrono::system_clock::time_point time) {
    return date_text(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)});
}

std::string local_date_text(std::chrono::system_clock::time_point time) {
    // The C library's zone rules, not <chrono>'s database: they follow TZ as
    // the rest of the process sees it.
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return utc_date_text(time);
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace shop
