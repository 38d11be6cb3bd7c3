// The levels of the commands still to come, and the check.
#include "commands/authorization.hpp"

#include <array>

#include "services/user_service.hpp"

namespace shop::commands {
namespace {

constexpr AuthorizationEntry same(std::string_view command, Access access) { return {command, access, access}; }

using enum Access;

// Every command now has its row.
constexpr std::array<AuthorizationEntry, 0> commands_to_come{};

// The roles each guarded level admits; Setup borrows owner_roles once some user has a PIN.
constexpr std::array staff_roles{UserRole::Owner, UserRole::Bookkeeper, UserRole::Cashier};
constexpr std::array manager_roles{UserRole::Owner, UserRole::Bookkeeper};
constexpr std::array owner_roles{UserRole::Owner};

}  // namespace

// The switch covers every enumerator, so the return after it is reached only for a value outside
// the enum, which then reads as the strictest level.
std::string_view to_text(Access access) {
    switch (access) {
        case Public: return "public";
        case Setup: return "setup";
        case Staff: return "staff";
        case Manager: return "manager";
        case Owner: return "owner";
    }
    return "owner";
}

std::span<const AuthorizationEntry> levels_of_commands_to_come() { return commands_to_come; }

// An empty span means no role check at all; for Setup, authorize decides whether owners are
// required.
std::span<const UserRole> allowed_roles(Access access) {
    switch (access) {
        case Staff: return staff_roles;
        case Manager: return manager_roles;
        case Owner: return owner_roles;
        case Public:
        case Setup: break;
    }
    return {};
}

Result<std::optional<User>> authorize(UserRepository& users, SessionState& sessions, const Caller& caller,
                                      Access access) {
    const std::optional<User> session = sessions.session_of(caller);

    std::span<const UserRole> required = allowed_roles(access);
    // While no user has a PIN, required stays empty and anyone passes; a failed lookup is answered
    // as the error.
    if (access == Setup) {
        auto has_pins = users.has_users_with_pin();
        if (!has_pins) return std::unexpected(has_pins.error());
        if (*has_pins) required = owner_roles;
    }

    // On a refusal the session's user is re-read, and if that user is gone or inactive, all of
    // that user's sessions end before the refusal is returned; a read error ends nothing.
    if (!required.empty()) {
        auto allowed = user_service::require_role(users, session, required);
        if (!allowed) {
            // A session that names no active user any more has ended.
            if (session) {
                auto current = users.get_user(session->id);
                if (current && (!*current || !(*current)->is_active)) sessions.end_user_sessions(session->id);
            }
            return std::unexpected(allowed.error());
        }
    }

    if (!session) return std::optional<User>{};
    // Re-read even after the check passed, so the answer carries the user's current role and
    // state.
    auto current = users.get_user(session->id);
    if (!current) {
        // An open command still runs; it just learns of no signed-in user.
        if (required.empty()) return std::optional<User>{};
        return std::unexpected(current.error());
    }
    // Deactivated or removed: the sessions end, an open command runs with no user, and a guarded
    // one is refused as not logged in.
    if (!*current || !(*current)->is_active) {
        sessions.end_user_sessions(session->id);
        if (required.empty()) return std::optional<User>{};
        return invalid_input("not logged in");
    }
    return std::optional<User>{std::move(**current)};
}

}  // namespace shop::commands
