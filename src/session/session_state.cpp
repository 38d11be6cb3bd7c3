// The two session maps behind their locks.
#include "session/session_state.hpp"

#include <utility>

namespace shop {

void SessionState::set_session(User user) {
    const std::lock_guard lock(current_mutex_);
    current_ = std::move(user);
}

void SessionState::clear_session() {
    const std::lock_guard lock(current_mutex_);
    current_.reset();
}

std::optional<User> SessionState::current_session() const {
    const std::lock_guard lock(current_mutex_);
    // The copy is made under the lock, so the caller keeps a stable value while other threads sign
    // in or out.
    return current_;
}

void SessionState::set_device_session(std::string token_digest, std::int64_t device_id, User user) {
    const std::lock_guard lock(devices_mutex_);
    // Entries are keyed by token digest, and the device id is stored beside the user so that
    // end_device_sessions can find every entry of one device whatever digest it was stored under.
    devices_.insert_or_assign(std::move(token_digest), DeviceSession{device_id, std::move(user)});
}

std::optional<User> SessionState::device_session(std::string_view token_digest) const {
    const std::lock_guard lock(devices_mutex_);
    // The map's std::less<> comparator lets find take the string_view directly, with no
    // std::string built for the lookup.
    const auto found = devices_.find(token_digest);
    if (found == devices_.end()) return std::nullopt;
    return found->second.user;
}

void SessionState::clear_device_session(std::string_view token_digest) {
    const std::lock_guard lock(devices_mutex_);
    // An unknown digest, including an empty one, leaves the map unchanged.
    if (const auto found = devices_.find(token_digest); found != devices_.end()) devices_.erase(found);
}

void SessionState::end_device_sessions(std::int64_t device_id) {
    const std::lock_guard lock(devices_mutex_);
    // The map is keyed by digest, not by device, so every entry is scanned and all of the device's
    // entries go.
    std::erase_if(devices_, [&](const auto& entry) { return entry.second.device_id == device_id; });
}

void SessionState::end_user_sessions(std::int64_t user_id) {
    // One lock after the other, never both: the order cannot deadlock anyone.
    {
        const std::lock_guard lock(current_mutex_);
        // The window session is cleared only when it belongs to this user; another user's window
        // session stays.
        if (current_ && current_->id == user_id) current_.reset();
    }
    const std::lock_guard lock(devices_mutex_);
    // Every device entry is scanned, so the user loses all device sessions at once, however many
    // devices they use.
    std::erase_if(devices_, [&](const auto& entry) { return entry.second.user.id == user_id; });
}

std::optional<User> SessionState::session_of(const Caller& caller) const {
    if (caller.channel == Channel::Window) return current_session();
    // A device that is not known by a digest shares no session with anyone.
    if (caller.device_token_digest.empty()) return std::nullopt;
    return device_session(caller.device_token_digest);
}

void SessionState::sign_in(const Caller& caller, User user) {
    if (caller.channel == Channel::Window) {
        set_session(std::move(user));
        return;
    }
    // A network caller without a digest is not signed in at all, so session_of for the same caller
    // also finds nothing.
    if (caller.device_token_digest.empty()) return;
    set_device_session(caller.device_token_digest, caller.device_id, std::move(user));
}

void SessionState::sign_out(const Caller& caller) {
    if (caller.channel == Channel::Window) {
        clear_session();
        return;
    }
    // An empty digest is passed on as it is; clear_device_session then removes nothing, because
    // sign_in never stores an entry under an empty key.
    clear_device_session(caller.device_token_digest);
}

}  // namespace shop
