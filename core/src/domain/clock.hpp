// The one source of the current time. Whatever reads "now" or "today" asks a
// Clock it was handed, so tests set the time instead of depending on the day;
// the start-up makes one SystemClock and shares it.
#pragma once

#include <chrono>
#include <string>

namespace shop {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    [[nodiscard]] virtual TimePoint now() const = 0;

    // Two calendar days exist, and for the hours around midnight they differ.
    // The local one is the shopkeeper's day: when an invoice falls due. The
    // UTC one is SQLite's date('now'), the day of the rows' stored defaults,
    // so an entry dated beside those rows keeps to their day. "YYYY-MM-DD".
    [[nodiscard]] std::string today_local() const;
    [[nodiscard]] std::string today_utc() const;

    // "YYYY-MM-DD HH:MM:SS" in UTC, the shape of SQLite's datetime('now'), for
    // a column whose default writes that shape.
    [[nodiscard]] std::string now_utc_datetime() const;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] TimePoint now() const override;
};

}  // namespace shop
