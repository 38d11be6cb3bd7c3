// The primary's own IPv4 address on the shop's network, which staff type into
// a secondary to pair it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace shop {

// The port of every primary's local-network server, which staff type into a
// secondary beside the address.
inline constexpr std::uint16_t lan_port = 8420;

}  // namespace shop

namespace shop::platform {

// The address of the interface the system would route 8.8.8.8 through. A UDP
// connect sends nothing, so this works without internet access; with no
// route at all it fails with the system's text and " (os error {})".
std::expected<std::string, std::string> local_ipv4_address();

}  // namespace shop::platform
