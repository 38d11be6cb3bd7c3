// The body of POST /invoke/{command}, after the device-token check: the
// network's command table over the same bodies and the same authorization
// table as the window's, with the device's session as the caller.
#pragma once

#include <functional>
#include <string_view>
#include <variant>

#include "network/device_token_check.hpp"
#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

// The check of a login's PIN, with the rest of the login: bcrypt is slow on
// purpose, so it runs on a small pool of its own and the worker that read the
// request is free for other devices meanwhile. Call it once.
using PinCheck = std::function<LanResponse()>;

// The reply, or for a login whose try the throttle granted, its PIN check.
using LanAnswer = std::variant<LanResponse, PinCheck>;

LanAnswer lan_invoke(const LanState& state, const AdmittedDevice& device, std::string_view command,
                     std::string_view body);

}  // namespace shop::network
