// The program's version texts. The application version (the SHOP_APP_VERSION
// cache variable) is what the version command answers and what a secondary
// compares with its primary; the vendor's server always sees the fixed build
// text, in its user agent and in every report.
#pragma once

#include <string_view>

#include "domain/report_identity.hpp"

namespace shop {

std::string_view app_version();

}  // namespace shop
