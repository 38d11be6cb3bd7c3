// How the program writes a moment as text wherever a report or a record
// carries one: RFC 3339 in UTC, the offset spelt out rather than "Z".
#pragma once

#include <chrono>
#include <string>

namespace shop {

// "YYYY-MM-DDTHH:MM:SS", the fraction of the second only when it is not zero
// (3, 6 or 9 digits, the fewest that hold it), then "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

}  // namespace shop
