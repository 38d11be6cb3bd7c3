// The window's command table as data: one row per command, declared by its
// area with its name, argument keys, levels, thread and body (handlers.hpp).
// Joined with the levels of the commands still to come, the rows also give
// the one authorization table, which the local-network endpoint reads too.
// A table with a problem is refused at start by the program and the bridge.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/authorization.hpp"
#include "commands/handlers.hpp"

namespace shop::commands {

// The row lists of every `<area>_commands.cpp` of the build.
std::vector<std::vector<CommandRow>> registered_command_rows();

class CommandTable {
public:
    // A name declared by two rows or by a row and a command to come, a row
    // without a handler, and a handler that reads another number of
    // arguments than its row declares are problems: such a command stays out
    // of the table, so it is never run unchecked.
    static CommandTable build(std::vector<std::vector<CommandRow>> row_lists,
                              std::span<const AuthorizationEntry> commands_to_come = {});

    // The registered rows and the levels of the commands to come, built once.
    static const CommandTable& window();

    // Exact byte-for-byte match only.
    [[nodiscard]] const CommandRow* find(std::string_view name) const;

    [[nodiscard]] const std::vector<CommandRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }
    // Every row's levels, then the commands to come: one entry per command.
    [[nodiscard]] std::span<const AuthorizationEntry> authorization() const { return authorization_; }

private:
    std::vector<CommandRow> rows_;
    std::map<std::string_view, std::size_t, std::less<>> index_;
    std::vector<std::string> problems_;
    std::vector<AuthorizationEntry> authorization_;
};

// What the program and the bridge stop with before anything else starts,
// naming every command at fault; none for a sound table.
std::optional<std::string> start_refusal(const CommandTable& table);

// The one authorization table: the window table's.
std::span<const AuthorizationEntry> authorization_table();

// None for a name the table does not hold; callers refuse such a command.
std::optional<Access> command_access(std::string_view command, Channel channel);

}  // namespace shop::commands
