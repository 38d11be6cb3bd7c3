// The command endpoint: the body read by the network's index, the device's
// session as the caller, the window's rows for the bodies, the replies and
// the levels.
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

}  // namespace

LanResponse lan_invoke(const LanState& state, const AdmittedDevice& device, std::string_view command,
                       std::string_view body) {
    if (command == "ping") return json_response("true");
    if (command == "get_app_version") return json_response(json::quote(state.version));

    const LanCommandRow* row = LanCommandTable::network().find(command);
    if (row == nullptr) return text_response(404, fmt::format("unknown command: {}", command));

    // A command that reads no body takes any, unread.
    auto arguments = (*row->read)(body);
    if (!arguments) return invalid_body(arguments.error());

    const bool login = command == "login";
    const auto now = state.app->clock->now();
    if (login) {
        if (auto refusal = state.logins->refusal(device.device.id, now)) return text_response(400, std::move(*refusal));
    }
    const Caller caller = Caller::device(device_service::token_digest(device.token), device.device.id);
    const json::Reply reply = network_dispatcher().run_read(*row->window, state.app.get(), caller, *arguments);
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
