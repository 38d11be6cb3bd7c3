// The command endpoint.
#include "network/lan_invoke.hpp"

#include <fmt/format.h>

#include "json/value.hpp"

namespace shop::network {

LanResponse lan_invoke(const LanState& state, const AdmittedDevice& /*device*/, std::string_view command,
                       std::string_view /*body*/) {
    if (command == "ping") return json_response("true");
    if (command == "get_app_version") return json_response(json::quote(state.version));
    return text_response(404, fmt::format("unknown command: {}", command));
}

}  // namespace shop::network
