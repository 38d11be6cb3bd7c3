// The window's commands about the local network: this primary's address for
// a secondary to pair with (and why its network server is down, when it is),
// the pairing code, and the paired devices with their revocation. The code
// appears only in this command's reply.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/handlers.hpp"
#include "commands/terminal_host.hpp"
#include "json/writer.hpp"
#include "platform/local_address.hpp"
#include "services/device_service.hpp"

namespace shop::commands {

std::vector<CommandRow> network_command_rows() {
    return {
        stateless_command<>("get_local_network_info", {}, Access::Public,
                            [](const CommandContext& context) {
                                auto address = context.host != nullptr ? context.host->local_address()
                                                                       : platform::local_ipv4_address();
                                // An address that nobody answers is worse than none: the
                                // settings show why secondaries cannot connect instead,
                                // so that reason is given even when no address is found.
                                const auto failure = context.host != nullptr ? context.host->local_network_failure()
                                                                             : std::nullopt;
                                if (!address && !failure) return json::failure_reply(std::move(address.error()));
                                const std::optional<std::string> ip =
                                    address ? std::optional(std::move(*address)) : std::nullopt;
                                json::Writer writer;
                                writer.begin_object()
                                    .field("ip", ip)
                                    .field("port", lan_port)
                                    .field("server_error", failure)
                                    .end_object();
                                return json::success_reply(writer.take());
                            }),
        state_command<>("generate_pairing_code", {}, Access::Owner,
                        [](AppState& state, const CommandContext&) {
                            return device_service::generate_pairing_code(*state.pairing_code);
                        }),
        state_command<>("list_authorized_devices", {}, Access::Owner,
                        [](AppState& state, const CommandContext&) {
                            return device_service::list_devices(*state.devices);
                        }),
        state_command<std::int64_t>("revoke_authorized_device", {"deviceId"}, Access::Owner,
                                    [](AppState& state, const CommandContext&, std::int64_t device_id) -> Result<void> {
                                        auto revoked = device_service::revoke_device(*state.devices, device_id);
                                        // A revoked device keeps no signed-in user.
                                        if (revoked) state.sessions->end_device_sessions(device_id);
                                        return revoked;
                                    }),
    };
}

}  // namespace shop::commands
