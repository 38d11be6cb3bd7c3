// The one authorization table: every command of the window and of the
// local-network endpoint with the access it demands, and the check that
// applies it to the caller's session. The check re-reads the session's user
// from the database, so a deactivation or a role change counts at once.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "repositories/user_repository.hpp"
#include "session/session_state.hpp"

namespace shop::commands {

enum class Access {
    Public,   // anyone, signed in or not
    Setup,    // anyone while no staff member has a PIN, an owner afterwards
    Staff,    // any signed-in staff member
    Manager,  // owner or bookkeeper
    Owner,
};

std::string_view to_text(Access access);

struct AuthorizationEntry {
    std::string_view command;
    Access window;
    Access network;  // the same as `window` but where a paired device is trusted differently
};

std::span<const AuthorizationEntry> authorization_table();

// None for a name the table does not hold; callers refuse such a command.
std::optional<Access> command_access(std::string_view command, Channel channel);

// The roles that pass a signed-in check; empty for Public and Setup.
std::span<const UserRole> allowed_roles(Access access);

// Applies `access` to the caller's session and answers the caller's user as
// just re-read (none when nobody is signed in). A session whose user has been
// deactivated or removed is ended here, on every channel. Refusals are
// "not logged in" and "this action requires one of [...] — your role is ...".
Result<std::optional<User>> authorize(UserRepository& users, SessionState& sessions, const Caller& caller,
                                      Access access);

}  // namespace shop::commands
