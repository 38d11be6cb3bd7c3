/*
 * Finds the per-user data root from the environment and builds the program's paths under it.
 * app_data_folder and pending_panic_log_path both go through user_data_root, so they always share
 * one root. create_private_folder makes a folder and narrows it to its owner.
 */
#include "platform/folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace shop::platform {

std::expected<std::filesystem::path, std::string> user_data_root() {
    // Only an absolute XDG_DATA_HOME counts, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    // An empty HOME is refused like an unset one, because it would turn the result into a relative
    // path under the working folder.
    if (!home || !*home) return std::unexpected(std::string("cannot find the user's data folder: HOME is not set"));
    return std::filesystem::path(home) / ".local" / "share";
}

std::expected<std::filesystem::path, std::string> app_data_folder() {
    auto root = user_data_root();
    if (!root) return std::unexpected(root.error());
    return *root / app_identifier;
}

std::optional<std::filesystem::path> pending_panic_log_path() {
    auto root = user_data_root();
    // The error text is dropped here; the crash hook only needs to know whether there is a path.
    if (!root) return std::nullopt;
    return *root / panic_log_folder_name / "pending_panic.log";
}

std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(fmt::format("failed to create {}: {}", folder.string(), error.message()));
    // chmod sets exactly 0700 whatever the umask, and also narrows a folder that already existed.
    // Only the last folder is changed; parents made on the way keep the umask's mode.
    if (::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected(fmt::format("failed to restrict {}: {}", folder.string(),
                                           std::error_code(errno, std::generic_category()).message()));
    }
    return {};
}

}  // namespace shop::platform
