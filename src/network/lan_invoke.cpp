// The command endpoint: the body read by the network's index, the device's
// session as the caller, the window's rows for the bodies, the replies and
// the levels.
#include "network/lan_invoke.hpp"

#include <cstdint>
#include <memory>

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

// A try the throttle granted. It is settled by the check's outcome; a check
// that never ran counts as a wrong PIN, so the try is never lost.
class HeldTry {
public:
    HeldTry(const LanState& state, std::int64_t device_id) : state_(state), device_id_(device_id) {}
    HeldTry(const HeldTry&) = delete;
    HeldTry& operator=(const HeldTry&) = delete;
    ~HeldTry() {
        if (!settled_) state_.logins->wrong_pin(device_id_, state_.app->clock->now());
    }

    void settle(bool right) {
        settled_ = true;
        if (right) state_.logins->right_pin(device_id_);
        else state_.logins->wrong_pin(device_id_, state_.app->clock->now());
    }

private:
    const LanState& state_;
    std::int64_t device_id_;
    bool settled_ = false;
};

LanResponse answer_of(const json::Reply& reply) {
    if (!reply.ok) return text_response(400, reply.text);
    return json_response(reply.text);
}

}  // namespace

LanAnswer lan_invoke(const LanState& state, const AdmittedDevice& device, std::string_view command,
                     std::string_view body) {
    if (command == "ping") return json_response("true");
    if (command == "get_app_version") return json_response(json::quote(state.version));

    const LanCommandRow* row = LanCommandTable::network().find(command);
    if (row == nullptr) return text_response(404, fmt::format("unknown command: {}", command));

    // A command that reads no body takes any, unread.
    auto arguments = (*row->read)(body);
    if (!arguments) return invalid_body(arguments.error());

    const Caller caller = Caller::device(device_service::token_digest(device.token), device.device.id);
    if (command != "login") {
        return answer_of(network_dispatcher().run_read(*row->window, state.app.get(), caller, *arguments));
    }

    // The try is taken before the PIN is checked: of logins sent at once, no
    // more are checked than the device has tries left.
    if (auto refusal = state.logins->take_try(device.device.id, state.app->clock->now())) {
        return text_response(400, std::move(*refusal));
    }
    auto held = std::make_shared<HeldTry>(state, device.device.id);
    return PinCheck([&state, window = row->window, caller, arguments = std::move(*arguments), held] {
        const json::Reply reply = network_dispatcher().run_read(*window, state.app.get(), caller, arguments);
        held->settle(reply.ok);
        return answer_of(reply);
    });
}

}  // namespace shop::network
