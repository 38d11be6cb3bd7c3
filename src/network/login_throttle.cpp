// The throttle of wrong PINs per device.
#include "network/login_throttle.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace shop::network {

std::optional<std::string> LoginThrottle::refusal(std::int64_t device_id, Clock::TimePoint now) const {
    const std::lock_guard hold(mutex_);
    const auto found = devices_.find(device_id);
    if (found == devices_.end() || !found->second.locked_until || now >= *found->second.locked_until) {
        return std::nullopt;
    }
    return fmt::format("too many wrong PINs — wait {} seconds and try again", found->second.lockout.count());
}

void LoginThrottle::wrong_pin(std::int64_t device_id, Clock::TimePoint now) {
    const std::lock_guard hold(mutex_);
    Record& record = devices_[device_id];
    if (++record.wrong_in_a_row < wrong_pins_before_lockout) return;
    record.wrong_in_a_row = 0;
    record.lockout = record.lockouts == 0 ? first_lockout : std::min(record.lockout * 2, longest_lockout);
    ++record.lockouts;
    record.locked_until = now + record.lockout;
}

void LoginThrottle::right_pin(std::int64_t device_id) {
    const std::lock_guard hold(mutex_);
    devices_.erase(device_id);
}

}  // namespace shop::network
