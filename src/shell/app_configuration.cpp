// The configuration's values; the developer tools follow the build type.
#include "shell/app_configuration.hpp"

#include <algorithm>
#include <array>

#include "commands/app_version.hpp"
#include "platform/folders.hpp"

namespace shop::shell {
namespace {

// The array is static, so the span that build_app_configuration stores over it stays valid for as
// long as any configuration is used.
constexpr std::array<std::string_view, 10> allowed_shell_operations{
    "app_version", "open_file_dialog", "save_file_dialog", "read_file", "write_file",
    "message",     "confirm",          "restart",          "check_for_update", "download_and_install_update",
};

constexpr std::string_view program_origin = "app://localhost";

}  // namespace

AppConfiguration build_app_configuration() {
    AppConfiguration configuration;
    configuration.version = app_version();
    configuration.identifier = platform::app_identifier;
    configuration.content_security_policy = base_content_security_policy;
    configuration.shell_operations = allowed_shell_operations;
#ifdef SHOP_DEVELOPER_TOOLS
    // Only builds that define SHOP_DEVELOPER_TOOLS turn the tools on; all other builds keep the
    // default of false.
    configuration.window.developer_tools = true;
#endif
    return configuration;
}

WindowSize opening_size(const WindowConfiguration& window, std::optional<WindowSize> work_area) {
    WindowSize size{window.width, window.height};
    if (work_area) {
        // Shrink to the work area, then raise to the minimum. With 1920 configured, a work area of
        // 1366 and a minimum of 800, the width is 1366; with a work area of 640 it is 800, so the
        // minimum wins over the screen.
        size.width = std::max(std::min(size.width, work_area->width), window.minimum_width);
        size.height = std::max(std::min(size.height, work_area->height), window.minimum_height);
    }
    return size;
}

std::optional<std::string_view> path_at_origin(std::string_view address, std::string_view origin) {
    if (!address.starts_with(origin)) return std::nullopt;
    const std::string_view rest = address.substr(origin.size());
    if (!rest.starts_with('/')) return std::nullopt;
    return rest;
}

bool is_program_page(std::string_view address) { return path_at_origin(address, program_origin).has_value(); }

}  // namespace shop::shell
