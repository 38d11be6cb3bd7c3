// The join of the areas' rows with the commands to come, and the check that
// the start paths apply to it.
#include "commands/command_table.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

namespace shop::commands {

// Every row is checked against every other row and against the commands to come, whichever area
// declared it, so all names are counted before any row is placed.
CommandTable CommandTable::build(std::vector<std::vector<CommandRow>> row_lists,
                                 std::span<const AuthorizationEntry> commands_to_come) {
    CommandTable table;

    // The keys are the rows' own string_views, which keep viewing the same characters after the
    // rows are moved into rows_ below.
    std::map<std::string_view, int, std::less<>> declared;
    for (const auto& list : row_lists) {
        for (const auto& row : list) ++declared[row.name];
    }
    std::map<std::string_view, int, std::less<>> to_come;
    for (const auto& entry : commands_to_come) ++to_come[entry.command];

    // A name problem is reported once per name, not once per row. For example, `x` declared by two
    // rows and also listed among the commands to come gives two problems.
    for (const auto& [name, count] : declared) {
        if (count > 1) table.problems_.push_back(fmt::format("command `{}` is declared twice", name));
        if (to_come.contains(name)) {
            table.problems_.push_back(
                fmt::format("command `{}` has a row and a level among the commands to come", name));
        }
    }
    for (const auto& [name, count] : to_come) {
        if (count > 1) {
            table.problems_.push_back(fmt::format("command `{}` is listed twice among the commands to come", name));
        }
    }

    // Any name counted above a problem is skipped here, so both rows of a duplicated name stay
    // out. A row with arity 1 and no argument keys gives "handler of `x` reads 1 arguments,
    // declared 0".
    for (auto& list : row_lists) {
        for (auto& row : list) {
            if (declared[row.name] > 1 || to_come.contains(row.name)) continue;
            if (!row.handler) {
                table.problems_.push_back(fmt::format("command `{}` has no handler", row.name));
                continue;
            }
            if (row.arity != row.arguments.size()) {
                table.problems_.push_back(fmt::format("handler of `{}` reads {} arguments, declared {}", row.name,
                                                      row.arity, row.arguments.size()));
                continue;
            }
            table.authorization_.push_back({row.name, row.access, row.network_access});
            // The size before the push_back is the new row's position, so index_ and rows_ agree.
            table.index_.emplace(row.name, table.rows_.size());
            table.rows_.push_back(std::move(row));
        }
    }
    // A command to come enters only when no row declares it. Its first listing wins, because later
    // duplicates find the earlier entry. A name that is both declared and to come gets no
    // authorization entry at all.
    for (const auto& entry : commands_to_come) {
        if (declared.contains(entry.command)) continue;
        if (std::ranges::find(table.authorization_, entry.command, &AuthorizationEntry::command) !=
            table.authorization_.end()) {
            continue;
        }
        table.authorization_.push_back(entry);
    }
    return table;
}

// A function-local static is built on the first call only, and C++ makes that first build
// thread-safe. Problems are kept in the table, not thrown, so start_refusal can name them.
const CommandTable& CommandTable::window() {
    static const CommandTable table = build(registered_command_rows(), levels_of_commands_to_come());
    return table;
}

// The transparent comparator looks up a string_view without building a std::string.
const CommandRow* CommandTable::find(std::string_view name) const {
    const auto found = index_.find(name);
    if (found == index_.end()) return nullptr;
    return &rows_[found->second];
}

// All problems go into one text joined by "; ", so one refusal names every fault.
std::optional<std::string> start_refusal(const CommandTable& table) {
    if (table.problems().empty()) return std::nullopt;
    return fmt::format("the command table is broken: {}", fmt::join(table.problems(), "; "));
}

std::span<const AuthorizationEntry> authorization_table() { return CommandTable::window().authorization(); }

// A linear search over the entries. The window channel takes the window level, and every other
// channel takes the network level.
std::optional<Access> command_access(std::string_view command, Channel channel) {
    const auto entries = authorization_table();
    const auto found = std::ranges::find(entries, command, &AuthorizationEntry::command);
    if (found == entries.end()) return std::nullopt;
    return channel == Channel::Window ? found->window : found->network;
}

}  // namespace shop::commands
