// The check in front of POST /invoke/{command}: the bearer token of a paired,
// unrevoked device, or an empty 401. Every decision goes into the debug log;
// the token itself never does.
#pragma once

#include <string>
#include <variant>

#include "domain/device_records.hpp"
#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

struct AdmittedDevice {
    std::string token;
    AuthorizedDevice device;
};

// Whether the request's Authorization header can hold a bearer token at
// all; a request without one is refused without a lookup.
[[nodiscard]] bool usable_authorization(const LanRequest& request);

// The admitted token and its device, or the 401 to send.
std::variant<AdmittedDevice, LanResponse> require_device_token(const LanState& state, const LanRequest& request);

}  // namespace shop::network
