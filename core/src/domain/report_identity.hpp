// How every report to the vendor's server names the program and the platform.
// The vendor always sees the fixed build text, never the application version.
#pragma once

#include <string_view>

namespace shop {

inline constexpr std::string_view report_build_text = "0.1.0";

inline constexpr std::string_view report_platform = "linux";

}  // namespace shop
