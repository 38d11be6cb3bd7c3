// The body of POST /invoke/{command}, after the device-token check: the
// network's command table over the same bodies and the same authorization
// table as the window's, with the device's session as the caller.
#pragma once

#include <string_view>

#include "network/device_token_check.hpp"
#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

LanResponse lan_invoke(const LanState& state, const AdmittedDevice& device, std::string_view command,
                       std::string_view body);

}  // namespace shop::network
