// The command endpoint: the device's session as the caller, the window's
// rows for the bodies, the replies and the levels.
#include "network/lan_invoke.hpp"

#include <fmt/format.h>

#include "commands/dispatcher.hpp"
#include "json/value.hpp"
#include "network/lan_command_table.hpp"
#include "platform/panic_log.hpp"
#include "services/device_service.hpp"

namespace shop::network {
namespace {

const commands::Dispatcher& network_dispatcher() {
    // No terminal set-up and no file dialogs are reachable from the network.
    static const commands::Dispatcher dispatcher(
        commands::CommandTable::window(), [](std::string_view command, std::string_view message) {
            platform::record_panic(fmt::format("local network command {} failed: {}", command, message));
        });
    return dispatcher;
}

LanResponse invalid_body(std::string_view message) {
    return text_response(400, fmt::format("invalid request body: {}", message));
}

// The window's arguments from the body a device posted. A command without
// arguments never reads its body, so any body serves it.
std::expected<json::Value, LanResponse> window_arguments(const LanCommandRow& row, std::string_view body) {
    if (row.window->arguments.empty()) return json::Value(json::Object{});
    json::ParseError error;
    auto parsed = json::parse(body, &error);
    if (!parsed) {
        return std::unexpected(
            invalid_body(fmt::format("{} at line {} column {}", error.message, error.line, error.column)));
    }
    if (!parsed->is_object()) return std::unexpected(invalid_body("the body must be a JSON object"));
    return std::move(*parsed);
}

}  // namespace

LanResponse lan_invoke(const LanState& state, const AdmittedDevice& device, std::string_view command,
                       std::string_view body) {
    if (command == "ping") return json_response("true");
    if (command == "get_app_version") return json_response(json::quote(state.version));

    const LanCommandRow* row = LanCommandTable::network().find(command);
    if (row == nullptr) return text_response(404, fmt::format("unknown command: {}", command));

    auto arguments = window_arguments(*row, body);
    if (!arguments) return std::move(arguments.error());

    const bool login = command == "login";
    const auto now = state.app->clock->now();
    if (login) {
        if (auto refusal = state.logins->refusal(device.device.id, now)) return text_response(400, std::move(*refusal));
    }
    const Caller caller = Caller::device(device_service::token_digest(device.token), device.device.id);
    const json::Reply reply = network_dispatcher().run(*row->window, state.app.get(), caller, *arguments);
    if (login) {
        if (reply.ok) {
            state.logins->right_pin(device.device.id);
        } else {
            state.logins->wrong_pin(device.device.id, now);
        }
    }
    if (!reply.ok) return text_response(400, reply.text);
    return json_response(reply.text);
}

}  // namespace shop::network
