// The primary's own IPv4 address on the shop's network, which staff type into
// a secondary to pair it.
#pragma once

#include <expected>
#include <string>

namespace shop::platform {

// The address of the interface the system would route 8.8.8.8 through. A UDP
// connect sends nothing, so this works without internet access; with no
// route at all it fails with the system's text and " (os error {})".
std::expected<std::string, std::string> local_ipv4_address();

}  // namespace shop::platform
