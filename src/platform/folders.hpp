// The per-user folders of the program on Linux. One folder holds the role
// file, the database, the backups and the logo; the pending panic log keeps a
// folder of its own, fixed in the program.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace shop::platform {

inline constexpr const char* app_identifier = "com.velmor.app";
inline constexpr const char* panic_log_folder_name = "com.tolvenir.kyt";

// $XDG_DATA_HOME, or ~/.local/share when it is unset or empty; an error text
// when neither it nor HOME is usable.
std::expected<std::filesystem::path, std::string> user_data_root();

// user_data_root()/com.velmor.app; not created here.
std::expected<std::filesystem::path, std::string> app_data_folder();

// user_data_root()/com.tolvenir.kyt/pending_panic.log, none without a root.
std::optional<std::filesystem::path> pending_panic_log_path();

// Creates the folder and its missing parents; the folder itself gets mode 0700.
std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder);

}  // namespace shop::platform
