// The rows of a command bridge built only to show that a broken command
// table stops the start: linked in place of the areas' generated list, they
// hold a row without a handler and a handler that reads fewer arguments than
// its row declares, beside a sound row.
#include <expected>
#include <string>
#include <vector>

#include "commands/command_table.hpp"

namespace shop::commands {

std::vector<std::vector<CommandRow>> registered_command_rows() {
    std::vector<CommandRow> rows;
    rows.push_back(stateless_command<>("ping", {}, Access::Public,
                                       [](const CommandContext&) { return std::expected<bool, std::string>(true); }));
    rows.push_back(CommandRow{"get_stock_movements", {"productId"}, Access::Staff, Takes::State, 1, Handler{}});
    rows.push_back(stateless_command<>("get_app_version", {"format"}, Access::Public, [](const CommandContext&) {
        return std::expected<std::string, std::string>(std::string("0"));
    }));
    std::vector<std::vector<CommandRow>> lists;
    lists.push_back(std::move(rows));
    return lists;
}

}  // namespace shop::commands
