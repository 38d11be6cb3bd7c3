// The levels of access, the levels of the commands whose rows are still to
// come, and the check that applies a level to the caller's session. Each
// window command's row states its own levels; `authorization_table()` in
// command_table.hpp joins those rows with the commands to come into the one
// table. The check re-reads the session's user from the database, so a
// deactivation or a role change counts at once.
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

// A command's levels on the window and on the local network: one level
// serves both unless a paired device is trusted differently.
struct Levels {
    // Implicit, so that a row names a single level as just `Access::Staff`.
    constexpr Levels(Access both) : window(both), network(both) {}  // NOLINT(google-explicit-constructor)
    constexpr Levels(Access on_window, Access on_network) : window(on_window), network(on_network) {}

    Access window;
    Access network;
};

struct AuthorizationEntry {
    std::string_view command;
    Access window;
    Access network;  // the same as `window` but where a paired device is trusted differently
};

// The levels already ruled for commands that have no row yet: those of the
// local-network endpoint, the backups and the spreadsheets. When a
// command's row arrives with its handler it takes its level from here and
// the entry goes; a command listed here and in a row stops the start.
std::span<const AuthorizationEntry> levels_of_commands_to_come();

// The roles that pass a signed-in check; empty for Public and Setup.
std::span<const UserRole> allowed_roles(Access access);

// Applies `access` to the caller's session and answers the caller's user as
// just re-read (none when nobody is signed in). A session whose user has been
// deactivated or removed is ended here, on every channel. Refusals are
// "not logged in" and "this action requires one of [...] — your role is ...".
Result<std::optional<User>> authorize(UserRepository& users, SessionState& sessions, const Caller& caller,
                                      Access access);

}  // namespace shop::commands
