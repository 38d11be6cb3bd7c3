// Who is signed in on this primary: the staff member on the window and the
// staff member on each paired device. Held in memory only, so every start of
// the program begins with nobody signed in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "domain/records.hpp"

namespace shop {

enum class Channel { Window, Network };

// Where a command came from. A device is known by the digest of the token it
// authenticated with, never by the token itself, so no usable token is kept
// in memory longer than the request that carried it.
struct Caller {
    Channel channel = Channel::Window;
    std::string device_token_digest;  // network only
    std::int64_t device_id = 0;       // network only

    static Caller window() { return {}; }
    static Caller device(std::string token_digest, std::int64_t device_id) {
        return {Channel::Network, std::move(token_digest), device_id};
    }
};

// Each part has its own mutex, held only for a copy or a change; no method
// holds both, calls a repository or verifies a PIN while holding one.
class SessionState {
public:
    SessionState() = default;
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    // The window's session.
    void set_session(User user);
    void clear_session();
    [[nodiscard]] std::optional<User> current_session() const;

    // A later login on the same device replaces the earlier entry.
    void set_device_session(std::string token_digest, std::int64_t device_id, User user);
    [[nodiscard]] std::optional<User> device_session(std::string_view token_digest) const;
    void clear_device_session(std::string_view token_digest);

    // A revoked device keeps no session, whatever digest it was entered under.
    void end_device_sessions(std::int64_t device_id);

    // A deactivated staff member is signed out everywhere at once.
    void end_user_sessions(std::int64_t user_id);

    // The caller's own session, whichever channel it came through.
    [[nodiscard]] std::optional<User> session_of(const Caller& caller) const;
    void sign_in(const Caller& caller, User user);
    void sign_out(const Caller& caller);

private:
    struct DeviceSession {
        std::int64_t device_id = 0;
        User user;
    };

    mutable std::mutex current_mutex_;
    std::optional<User> current_;

    mutable std::mutex devices_mutex_;
    std::map<std::string, DeviceSession, std::less<>> devices_;
};

}  // namespace shop
