// The one router of the local-network server: the cross-origin policy, the
// preflight, the three routes with the device-token check in front of the
// command route, and the 404 and 405 of everything else. Every request of
// either protocol is answered here, on a worker of the server's pool, since
// most routes take the database lock.
#pragma once

#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

// Never throws: a handler that fails unexpectedly gives 500 "internal error",
// recorded as a crash of that request.
LanResponse route_lan_request(const LanState& state, const LanRequest& request);

// The refusal of a body past max_body_bytes.
inline constexpr std::string_view body_too_large_text = "Failed to buffer the request body: length limit exceeded";

}  // namespace shop::network
