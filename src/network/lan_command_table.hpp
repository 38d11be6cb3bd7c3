// The network's command table: a list over the window's own rows. Each row
// pairs a window command (its body, its reply writer and its levels in the
// one authorization table) with the reader of the body a device posts for
// it, from the network's body index. Commands only a primary's own window
// may run (backups, terminal set-up, pairing and devices, chart seeding, the
// logo upload, the debug log, files by path) have no row here, so the
// network answers them 404.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "commands/command_table.hpp"

namespace shop::network {

// The posted body read by the network's index and handed over as the
// window body's arguments, or the reader's refusal.
using LanBodyReader = std::function<std::expected<commands::ReadArguments, std::string>(std::string_view body)>;

struct LanCommand {
    std::string_view name;
    LanBodyReader read;
    std::type_index argument_types = typeid(void);  // what `read` gives
};

struct LanCommandRow {
    std::string_view name;
    // The window's row of the same name: the one body, reply writer and
    // pair of levels.
    const commands::CommandRow* window = nullptr;
    const LanBodyReader* read = nullptr;
};

// What the network serves, besides its own ping and get_app_version.
std::span<const LanCommand> lan_commands();

class LanCommandTable {
public:
    // Over `window`; a command without a window row, or whose body gives
    // other arguments than that row's body takes, is a problem and stays out.
    static LanCommandTable build(const commands::CommandTable& window, std::span<const LanCommand> commands);
    static const LanCommandTable& network();

    [[nodiscard]] const LanCommandRow* find(std::string_view name) const;
    [[nodiscard]] const std::vector<LanCommandRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<LanCommandRow> rows_;
    std::vector<std::string> problems_;
};

}  // namespace shop::network
