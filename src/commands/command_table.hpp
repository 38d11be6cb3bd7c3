// The window's command table as data: one declared row per command (name,
// argument keys in reading order, the shell values it takes, its thread),
// joined by name with the handlers that the command areas register and with
// the level of the one authorization table.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/authorization.hpp"
#include "commands/handlers.hpp"

namespace shop::commands {

enum class Execution { Synchronous, Asynchronous };

struct CommandDeclaration {
    std::string_view name;
    std::vector<std::string_view> arguments;
    Takes takes = Takes::State;
    Execution execution = Execution::Synchronous;
};

struct CommandRow {
    std::string_view name;
    std::vector<std::string_view> arguments;
    Takes takes = Takes::State;
    Execution execution = Execution::Synchronous;
    Access access = Access::Owner;  // the window's level, from the authorization table
    Handler handler;
};

// Every command of the window whose row is declared, with or without a
// registered handler yet.
std::span<const CommandDeclaration> window_command_declarations();

// The handler lists of every `<area>_commands.cpp` of the build.
std::vector<std::vector<HandlerEntry>> registered_handler_lists();

class CommandTable {
public:
    // A handler that names no declared command, a second handler for one
    // command, a handler whose argument count or shell values differ from its
    // declaration, and a command without an authorization entry are problems:
    // such a command stays out of the table, so it is never run unchecked.
    static CommandTable build(std::span<const CommandDeclaration> declarations,
                              std::vector<std::vector<HandlerEntry>> handler_lists);

    // The declared rows joined with the registered handlers, built once.
    static const CommandTable& window();

    // Exact byte-for-byte match only.
    [[nodiscard]] const CommandRow* find(std::string_view name) const;

    [[nodiscard]] const std::vector<CommandRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }
    // Declared commands that no area answers yet.
    [[nodiscard]] const std::vector<std::string_view>& pending() const { return pending_; }

private:
    std::vector<CommandRow> rows_;
    std::map<std::string_view, std::size_t, std::less<>> index_;
    std::vector<std::string> problems_;
    std::vector<std::string_view> pending_;
};

}  // namespace shop::commands
