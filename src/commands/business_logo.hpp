// The body of `set_business_logo`: the user picks a picture in an open dialog,
// a copy of it becomes the data folder's business_logo.png, .jpg or .jpeg,
// and logo_path names that copy. The copy replaces a logo of the same name
// whole or not at all; one of another extension stays where it is.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/file_dialogs.hpp"

namespace shop::commands {

inline constexpr std::string_view not_a_picture_text = "the chosen file is not a PNG or JPEG picture";
inline constexpr std::string_view picture_too_large_text = "the chosen picture is larger than 5 MiB";

// The stored path; none when the dialog was cancelled, and then nothing
// changes. A refusal (no dialogs, not a picture, too large, a failed read,
// copy or save) is its text.
std::expected<std::optional<std::string>, std::string> set_business_logo(AppState& state, FileDialogs* dialogs);

}  // namespace shop::commands
