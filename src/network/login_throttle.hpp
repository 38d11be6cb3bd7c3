// Wrong PINs from paired devices. A device is any machine on the shop's
// network that once paired, and a six-digit PIN could otherwise be walked
// through from it; the window, in front of the shopkeeper, is not throttled.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "domain/clock.hpp"

namespace shop::network {

inline constexpr int wrong_pins_before_lockout = 5;
inline constexpr std::chrono::seconds first_lockout{30};
inline constexpr std::chrono::seconds longest_lockout{15 * 60};

class LoginThrottle {
public:
    // Takes one of the device's tries before its PIN is checked, so that
    // logins sent at once cannot all be checked before the first wrong one
    // is counted. The refusal while the device is locked out, or while as
    // many checks are running as it has tries left; none when the try is
    // taken, and then exactly one of wrong_pin or right_pin must follow.
    std::optional<std::string> take_try(std::int64_t device_id, Clock::TimePoint now);

    // Five wrong PINs in a row lock the device out for 30 s; each later run
    // of five doubles the time, up to 15 minutes.
    void wrong_pin(std::int64_t device_id, Clock::TimePoint now);

    // The right PIN forgets the device's wrong ones.
    void right_pin(std::int64_t device_id);

    // Tries taken, over all devices, whose check has not ended.
    int checks_waiting() const;

private:
    struct Record {
        int wrong_in_a_row = 0;
        int checking = 0;  // tries taken whose PIN is still being checked
        int lockouts = 0;
        std::chrono::seconds lockout{0};
        std::optional<Clock::TimePoint> locked_until;
    };

    static std::chrono::seconds next_lockout(const Record& record);

    mutable std::mutex mutex_;
    std::map<std::int64_t, Record> devices_;
};

}  // namespace shop::network
