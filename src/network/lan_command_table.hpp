// The network's command table: a list over the window's own rows. Each row
// pairs a window command (its body, its reply writer and its levels in the
// one authorization table) with the reader of the body a device posts for
// it. Commands only a primary's own window may run (backups, terminal
// set-up, pairing and devices, chart seeding, the logo upload, the debug
// log, files by path) have no row here, so the network answers them 404.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"

namespace shop::network {

struct LanCommandRow {
    std::string_view name;
    // The window's row of the same name: the one body, reply writer and
    // pair of levels. Its reader reads the posted body as the window's
    // arguments, which the secondary's page sends unchanged.
    const commands::CommandRow* window = nullptr;
};

// The names the network serves, besides its own ping and get_app_version.
std::span<const std::string_view> lan_command_names();

class LanCommandTable {
public:
    // Over `window`; a name without a window row is a problem and stays out.
    static LanCommandTable build(const commands::CommandTable& window);
    static const LanCommandTable& network();

    [[nodiscard]] const LanCommandRow* find(std::string_view name) const;
    [[nodiscard]] const std::vector<LanCommandRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<LanCommandRow> rows_;
    std::vector<std::string> problems_;
};

}  // namespace shop::network
