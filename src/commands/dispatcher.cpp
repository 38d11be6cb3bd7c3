// Lookup, the state and access checks, and the exception boundary.
#include "commands/dispatcher.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "domain/text.hpp"

namespace shop::commands {
namespace {

// The default panic sink: one line per exception.
void write_to_standard_error(std::string_view command, std::string_view message) {
    fmt::print(stderr, "command `{}` failed unexpectedly: {}\n", command, message);
}

}  // namespace

// The name comes from the caller as sent, so it may hold bytes that are not UTF-8.
std::string not_found_text(std::string_view command) {
    return fmt::format("Command {} not found", replace_invalid_utf8(command));
}

std::string state_missing_text(std::string_view command) {
    return fmt::format("state not managed for field `state` on command `{}`", command);
}

// An empty sink is swapped for the default, so panic_ can always be called.
Dispatcher::Dispatcher(const CommandTable& table, PanicSink panic, TerminalHost* host, FileDialogs* dialogs)
    : table_(&table),
      panic_(panic ? std::move(panic) : PanicSink(write_to_standard_error)),
      host_(host),
      dialogs_(dialogs) {}

// The order is the state check, then the channel's level, then authorization, then the body. The
// body never runs for a refused caller.
json::Reply Dispatcher::run_checked(const CommandRow& row, AppState* state, const Caller& caller,
                                    const Call& call) const {
    // This is checked first, because authorization needs the state's users and sessions.
    if (row.takes == Takes::State && state == nullptr) return json::failure_reply(state_missing_text(row.name));

    // The same row can demand different levels on the window and on the local network.
    const Access access = caller.channel == Channel::Window ? row.access : row.network_access;

    CommandContext context{row.name, row.arguments, caller, std::nullopt, state, host_, dialogs_};
    // The user found by the check goes into the context, which is where acting_user_id reads the
    // author of a document.
    if (state != nullptr) {
        // No lock is held here: the check takes the connection's lock per read.
        auto user = authorize(*state->users, *state->sessions, caller, access);
        if (!user) return json::failure_reply(user.error().display());
        context.user = std::move(*user);
    } else if (access != Access::Public && access != Access::Setup) {
        // Without a database nobody can be signed in; set-up is open, as no
        // staff member can have a PIN yet.
        return json::failure_reply(CoreError::invalid_input("not logged in").display());
    }
    // Reached only after both refusals above have been passed.
    return call(context);
}

json::Reply Dispatcher::run(const CommandRow& row, AppState* state, const Caller& caller,
                            const json::Value& arguments) const {
    return run_guarded(row, state, caller,
                       [&](const CommandContext& context) { return row.handler(context, arguments); });
}

json::Reply Dispatcher::run_read(const CommandRow& row, AppState* state, const Caller& caller,
                                 const ReadArguments& arguments) const {
    // A row without a read body is answered like an unknown command.
    if (!row.run_read) return json::failure_reply(not_found_text(row.name));
    return run_guarded(row, state, caller,
                       [&](const CommandContext& context) { return row.run_read(context, arguments); });
}

// Both the checks and the body run inside this boundary, so an exception from authorize is caught
// too. Each path returns exactly one reply.
json::Reply Dispatcher::run_guarded(const CommandRow& row, AppState* state, const Caller& caller,
                                    const Call& call) const {
    try {
        return run_checked(row, state, caller, call);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        try {
            panic_(row.name, message);
        } catch (...) {
            // The sink failing must not undo the one answer this call gets.
        }
        return json::failure_reply(fmt::format("command `{}` failed unexpectedly: {}", row.name, message));
    } catch (...) {
        try {
            panic_(row.name, "unknown exception");
        } catch (...) {
        }
        return json::failure_reply(fmt::format("command `{}` failed unexpectedly", row.name));
    }
}

// When the name is unknown, found is false so the channel can send its own not-found status.
Dispatched Dispatcher::dispatch(std::string_view command, AppState* state, const Caller& caller,
                                const json::Value& arguments) const {
    const CommandRow* row = find(command);
    if (row == nullptr) return {false, json::failure_reply(not_found_text(command))};
    return {true, run(*row, state, caller, arguments)};
}

}  // namespace shop::commands
