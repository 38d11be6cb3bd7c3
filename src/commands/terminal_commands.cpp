// The four terminal set-up commands. They run on every terminal, with or
// without a role, and touch only this terminal's own role file: each call
// builds its store over the file anew, so no role is kept in memory.
#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "json/writer.hpp"
#include "platform/terminal_config_file.hpp"
#include "services/terminal_service.hpp"

namespace shop::commands {
namespace {

using TextResult = std::expected<std::filesystem::path, std::string>;

// Built anew on every call; the folder is created only by a save.
TextResult terminal_config_path(const CommandContext& context) {
    if (context.host == nullptr) return std::unexpected(std::string("terminal set-up is not available here"));
    auto folder = context.host->config_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    return *folder / platform::terminal_config_file_name;
}

// The role written compactly in its declared key order, with the plain token.
std::string reply_text(const TerminalConfig& config) {
    json::Writer writer;
    writer.begin_object();
    if (std::holds_alternative<PrimaryTerminal>(config)) {
        writer.field("role", "primary");
    } else {
        const auto& secondary = std::get<SecondaryTerminal>(config);
        writer.field("role", "secondary")
            .field("primary_ip", secondary.primary_ip)
            .field("primary_port", secondary.primary_port)
            .field("device_token", secondary.device_token);
    }
    writer.end_object();
    return writer.take();
}

json::Reply save_role(const CommandContext& context, const TerminalConfig& config) {
    auto path = terminal_config_path(context);
    if (!path) return json::failure_reply(std::move(path.error()));
    platform::TerminalConfigFile file(std::move(*path));
    if (auto saved = terminal_service::save_terminal_config(file, config); !saved) {
        return json::failure_reply(saved.error().display());
    }
    return json::success_reply("null");
}

}  // namespace

std::vector<CommandRow> terminal_command_rows() {
    return {
        stateless_command<>("get_terminal_config", {}, Access::Public,
                            [](const CommandContext& context) {
                                auto path = terminal_config_path(context);
                                if (!path) return json::failure_reply(std::move(path.error()));
                                platform::TerminalConfigFile file(std::move(*path));
                                auto config = terminal_service::get_terminal_config(file);
                                if (!config) return json::failure_reply(config.error().display());
                                return json::success_reply(reply_text(*config));
                            }),
        stateless_command<>("needs_terminal_setup", {}, Access::Public,
                            [](const CommandContext& context) -> std::expected<bool, std::string> {
                                auto path = terminal_config_path(context);
                                if (!path) return std::unexpected(std::move(path.error()));
                                platform::TerminalConfigFile file(std::move(*path));
                                return terminal_service::needs_terminal_setup(file);
                            }),
        // The role file stays written when the initialisation fails, so the
        // next start runs the same initialisation from it. The host runs the
        // initialisation once per process; a later call only succeeds.
        stateless_command<>("confirm_primary_setup", {}, Access::Public,
                            [](const CommandContext& context) {
                                auto saved = save_role(context, PrimaryTerminal{});
                                if (!saved.ok) return saved;
                                if (auto started = context.host->init_primary_terminal(); !started) {
                                    return json::failure_reply(std::move(started.error()));
                                }
                                return json::success_reply("null");
                            }),
        // Address and token are kept as typed; a terminal running as a primary
        // goes on as one until the program starts again.
        stateless_command<SaveSecondaryConfigInput>(
            "save_secondary_config", {"input"}, Access::Public,
            [](const CommandContext& context, const SaveSecondaryConfigInput& input) {
                return save_role(context, SecondaryTerminal{input.primary_ip, input.primary_port, input.device_token});
            }),
    };
}

}  // namespace shop::commands
