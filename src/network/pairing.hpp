// POST /pair: a device offers the pending pairing code and its name, and gets
// the token it will send from then on. The code and the token never reach a
// log line or an error text.
#pragma once

#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

LanResponse pair_device(const LanState& state, const LanRequest& request);

// Whether a Content-Type names JSON: application/json or a type ending in
// +json, parameters allowed, letter case ignored.
bool is_json_content_type(std::string_view content_type);

}  // namespace shop::network
