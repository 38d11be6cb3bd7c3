// The receiving end of the window's command channel (and the command bridge
// of the tests): finds a command by its exact name, refuses it when the state
// it needs is missing or the caller may not run it, and otherwise runs its
// handler. Nothing thrown gets past it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/command_table.hpp"
#include "commands/file_dialogs.hpp"
#include "json/reply_writers.hpp"
#include "json/value.hpp"
#include "session/session_state.hpp"

namespace shop::commands {

// "Command {} not found", the name as sent (bytes that are not UTF-8 as U+FFFD).
std::string not_found_text(std::string_view command);

// The refusal of a command that needs the state on a terminal without one.
std::string state_missing_text(std::string_view command);

// Told of every exception that reached the boundary; start-up points it at
// the panic log. The default writes one line to standard error.
using PanicSink = std::function<void(std::string_view command, std::string_view message)>;

struct Dispatched {
    bool found = false;  // false: answer `reply` with the channel's not-found status
    json::Reply reply;
};

class Dispatcher {
public:
    explicit Dispatcher(const CommandTable& table = CommandTable::window(), PanicSink panic = {},
                        TerminalHost* host = nullptr, FileDialogs* dialogs = nullptr);

    [[nodiscard]] const CommandRow* find(std::string_view command) const { return table_->find(command); }

    // One call of a found row, answered exactly once. Asynchronous rows are
    // handed to a worker by the shell, which then calls this there. `state`
    // is null on a terminal that has none.
    json::Reply run(const CommandRow& row, AppState* state, const Caller& caller,
                    const json::Value& arguments) const;

    // The same for arguments that another channel read from its own body
    // (the local network's); a row without such a body is refused.
    json::Reply run_read(const CommandRow& row, AppState* state, const Caller& caller,
                         const ReadArguments& arguments) const;

    // Lookup and run in one step, on the calling thread.
    Dispatched dispatch(std::string_view command, AppState* state, const Caller& caller,
                        const json::Value& arguments) const;

private:
    using Call = std::function<json::Reply(const CommandContext& context)>;
    json::Reply run_checked(const CommandRow& row, AppState* state, const Caller& caller, const Call& call) const;
    json::Reply run_guarded(const CommandRow& row, AppState* state, const Caller& caller, const Call& call) const;

    const CommandTable* table_;
    PanicSink panic_;
    TerminalHost* host_;
    FileDialogs* dialogs_;
};

}  // namespace shop::commands
