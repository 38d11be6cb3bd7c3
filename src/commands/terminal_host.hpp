// What the terminal set-up commands need of the program around the command
// channel: where the role file lives, a way to turn this terminal into a
// running primary, the restart after a staged restore, and the primary's
// address and how its network server fares. The desktop start-up and the
// command bridge provide it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_address.hpp"

namespace shop::commands {

class TerminalHost {
public:
    virtual ~TerminalHost() = default;

    // The folder that holds terminal_config.json, or the lookup's error text.
    [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> config_folder() const = 0;

    // The primary initialisation. It completes at most once per process: a
    // call after a successful one does nothing and succeeds.
    virtual std::expected<void, std::string> init_primary_terminal() = 0;

    // Ends this run and starts the program again. The desktop never comes
    // back from a restart that worked; a host that cannot restart says why.
    virtual std::expected<void, std::string> relaunch() {
        return std::unexpected(std::string(cannot_relaunch_text));
    }

    // Why this primary's local-network server is not running (its port could
    // not be bound), or none while it serves or where none was meant to run.
    [[nodiscard]] virtual std::optional<std::string> local_network_failure() const { return std::nullopt; }

    // This primary's address on the shop's network, or why none was found.
    // The system's own answer; a test gives a fixed one.
    [[nodiscard]] virtual std::expected<std::string, std::string> local_address() const {
        return platform::local_ipv4_address();
    }

    static constexpr std::string_view cannot_relaunch_text = "the program cannot restart itself here";
};

}  // namespace shop::commands
