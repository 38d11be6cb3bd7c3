// What the terminal set-up commands need of the program around the command
// channel: where the role file lives and a way to turn this terminal into a
// running primary. The desktop start-up and the command bridge provide it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace shop::commands {

class TerminalHost {
public:
    virtual ~TerminalHost() = default;

    // The folder that holds terminal_config.json, or the lookup's error text.
    [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> config_folder() const = 0;

    // The primary initialisation. It completes at most once per process: a
    // call after a successful one does nothing and succeeds.
    virtual std::expected<void, std::string> init_primary_terminal() = 0;
};

}  // namespace shop::commands
