// A clock that tests set, and a time zone set for the length of a test, so
// that nothing a test checks depends on the day or the machine's zone.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "domain/clock.hpp"

namespace shop::testing {

class FakeClock final : public Clock {
public:
    // Tuesday 2024-03-05 14:07:09 UTC unless a test says otherwise.
    static constexpr TimePoint default_time{std::chrono::sys_seconds{std::chrono::seconds{1709647629}}};

    explicit FakeClock(TimePoint time = default_time) : time_(time) {}

    [[nodiscard]] TimePoint now() const override {
        reads_.fetch_add(1);
        return time_.load();
    }

    void set(TimePoint time) { time_.store(time); }
    void advance(Clock::TimePoint::duration by) { time_.store(time_.load() + by); }

    // How many times the time was read, for a test that it is read once.
    [[nodiscard]] int reads() const { return reads_.load(); }

private:
    std::atomic<TimePoint> time_;
    mutable std::atomic<int> reads_{0};
};

// TZ set, and the C library told, until the end of the scope; the old value
// comes back afterwards. A POSIX zone text ("EAT-3": three hours east of UTC)
// needs no zone files.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = ::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace shop::testing
