// The throttle of wrong PINs per device.
#include "network/login_throttle.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace shop::network {
namespace {

std::string wait_text(std::chrono::seconds lockout) {
    return fmt::format("too many wrong PINs — wait {} seconds and try again", lockout.count());
}

}  // namespace

std::chrono::seconds LoginThrottle::next_lockout(const Record& record) {
    return record.lockouts == 0 ? first_lockout : std::min(record.lockout * 2, longest_lockout);
}

std::optional<std::string> LoginThrottle::take_try(std::int64_t device_id, Clock::TimePoint now) {
    const std::lock_guard hold(mutex_);
    Record& record = devices_[device_id];
    if (record.locked_until && now < *record.locked_until) return wait_text(record.lockout);
    // Every try still being checked may turn out wrong: past the last one
    // the device has, it is answered as the lockout those would bring.
    if (record.wrong_in_a_row + record.checking >= wrong_pins_before_lockout) return wait_text(next_lockout(record));
    ++record.checking;
    return std::nullopt;
}

void LoginThrottle::wrong_pin(std::int64_t device_id, Clock::TimePoint now) {
    const std::lock_guard hold(mutex_);
    Record& record = devices_[device_id];
    if (record.checking > 0) --record.checking;
    if (++record.wrong_in_a_row < wrong_pins_before_lockout) return;
    record.wrong_in_a_row = 0;
    record.lockout = next_lockout(record);
    ++record.lockouts;
    record.locked_until = now + record.lockout;
}

void LoginThrottle::right_pin(std::int64_t device_id) {
    const std::lock_guard hold(mutex_);
    const auto found = devices_.find(device_id);
    if (found == devices_.end()) return;
    Record& record = found->second;
    if (record.checking > 0) --record.checking;
    // Tries of the same device still being checked keep their places.
    if (record.checking == 0) {
        devices_.erase(found);
        return;
    }
    const int checking = record.checking;
    record = Record{};
    record.checking = checking;
}

int LoginThrottle::checks_waiting() const {
    const std::lock_guard hold(mutex_);
    int waiting = 0;
    for (const auto& [device, record] : devices_) waiting += record.checking;
    return waiting;
}

}  // namespace shop::network
