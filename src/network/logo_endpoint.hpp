// GET /logo: the business logo for the other terminals' headers and printed
// documents, with no token. Only the logo copy that set_business_logo made in
// the data folder is ever served, whatever logo_path holds.
#pragma once

#include <string_view>

#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

LanResponse serve_logo(const LanState& state);

// By the path's extension, compared exactly.
std::string_view logo_content_type(std::string_view path);

}  // namespace shop::network
