// The program's version text, fixed at build time (the SHOP_APP_VERSION cache
// variable), for the version command and the reports sent to the vendor.
#pragma once

#include <string_view>

namespace shop {

std::string_view app_version();

}  // namespace shop
