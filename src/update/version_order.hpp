// Versions as the update feed writes them: MAJOR.MINOR.PATCH with an
// optional pre-release after "-" and build text after "+", perhaps after a
// "v". Only a higher version is an update, never a lower one.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace shop::update {

// None when either text is not a version.
std::optional<std::strong_ordering> compare_versions(std::string_view left, std::string_view right);

}  // namespace shop::update
