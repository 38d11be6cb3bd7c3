// How the program writes a moment as text: RFC 3339 in UTC wherever a report
// or a record carries one (the offset spelt out rather than "Z"), the shape of
// SQLite's own datetime('now') for the rows' time columns, and calendar dates.
#pragma once

#include <chrono>
#include <string>

namespace shop {

// "YYYY-MM-DDTHH:MM:SS", the fraction of the second only when it is not zero
// (3, 6 or 9 digits, the fewest that hold it), then "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

// "YYYY-MM-DD HH:MM:SS" in UTC, the fraction dropped as SQLite drops it.
std::string sqlite_datetime_utc(std::chrono::system_clock::time_point time);

// "YYYY-MM-DD": the UTC day, and the day in the process's time zone (TZ).
std::string utc_date_text(std::chrono::system_clock::time_point time);
std::string local_date_text(std::chrono::system_clock::time_point time);

}  // namespace shop
