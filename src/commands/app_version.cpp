// The build's version text.
#include "commands/app_version.hpp"

#ifndef SHOP_APP_VERSION
#error "SHOP_APP_VERSION is set by the build"
#endif

namespace shop {

std::string_view app_version() { return SHOP_APP_VERSION; }

}  // namespace shop
