// The one router of the local-network server: the cross-origin policy, the
// preflight, the three routes with the device-token check in front of the
// command route, and the 404 and 405 of everything else. Every request of
// either protocol is answered here, on a worker of the server's pool, since
// most routes take the database lock.
//
// The connections check the token as soon as a request's head is in, before
// they read its body, and pass what the check admitted on to the route; the
// check then does not run a second time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

#include "network/device_token_check.hpp"
#include "network/lan_http.hpp"
#include "network/lan_state.hpp"
#include "platform/worker_pool.hpp"

namespace shop::network {

// Whether the route of this head stands behind the device-token check: any
// method but OPTIONS on /invoke/{command}.
[[nodiscard]] bool needs_device_token(const LanRequest& head);

// The finished 401 for a head whose Authorization header is unusable, decided
// without the database (and logged as the check logs it); none when the
// header is usable and the token has to be looked up.
std::optional<LanResponse> refuse_unusable_token(const LanState& state, const LanRequest& head);

// The token check over the head alone: the admitted device, or the finished
// 401 to send. Takes the database lock for the lookup.
std::variant<AdmittedDevice, LanResponse> admit_device(const LanState& state, const LanRequest& head);

// Never throws: a handler that fails unexpectedly gives 500 "internal error",
// recorded as a crash of that request. With `admitted`, the token check of
// the command route is taken as done and passed with that device. A login's
// PIN check runs inline.
LanResponse route_lan_request(const LanState& state, const LanRequest& request,
                              const AdmittedDevice* admitted = nullptr);

// PIN checks that run at once, whatever the number of devices logging in.
inline constexpr std::size_t pin_check_threads = 2;

// The same answer handed to `deliver`: at once on the calling worker, or, for
// a login's PIN check, from `pin_checks` once the check is done, so that slow
// PIN checks never hold the workers the other devices' requests wait for.
void answer_lan_request(const LanState& state, LanRequest request, const AdmittedDevice* admitted,
                        std::function<void(LanResponse)> deliver, platform::WorkerPool& pin_checks);

// The cross-origin headers and the HEAD rule, as every reply gets them.
LanResponse finish_lan_response(const LanRequest& request, LanResponse response);

// The refusal of a body past max_body_bytes.
inline constexpr std::string_view body_too_large_text = "Failed to buffer the request body: length limit exceeded";

}  // namespace shop::network
