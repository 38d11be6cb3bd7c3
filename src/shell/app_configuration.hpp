// The fixed, build-time description of the program that the desktop shell is
// built from: the package, the one window and its page, the page's security
// policy, the local-file scheme and the shell operations the page may call.
// Nothing in it changes while the program runs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "domain/business_logo.hpp"

namespace shop::shell {

struct WindowConfiguration {
    std::string_view label = "main";
    std::string_view title = "Velmor";
    int width = 1920;
    int height = 1080;
    int minimum_width = 800;
    int minimum_height = 600;
    bool resizable = true;
    bool maximized = false;
    bool zoom_by_keyboard = false;
    // The page's storage (theme, font size) must survive a restart.
    bool private_browsing = false;
    bool developer_tools = false;
};

struct AppConfiguration {
    std::string_view product_name = "Velmor";
    std::string_view version;
    std::string_view identifier;
    WindowConfiguration window;
    // Browser storage is kept per origin, so the scheme and host never change.
    std::string_view page_scheme = "app";
    std::string_view file_scheme = "asset";
    std::string_view host = "localhost";
    std::string_view start_address = "app://localhost/";
    // Served with every HTML page; the script sources are added per page.
    std::string_view content_security_policy;
    // The local-file scheme answers pictures below the data folder up to the
    // logo's size.
    std::size_t file_scheme_limit = logo_size_limit;
    // The only shell operations the window's page may call.
    std::span<const std::string_view> shell_operations;
};

// The image sources admit the asset scheme in its three forms and plain-http
// hosts, from which a secondary terminal shows its primary's logo.
inline constexpr std::string_view base_content_security_policy =
    "default-src 'self'; connect-src 'self' *; "
    "img-src 'self' asset: http://asset.localhost https://asset.localhost http:";

AppConfiguration build_app_configuration();

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size the window opens at: the configured size, made smaller where the
// monitor's work area (the screen less its panels) is smaller, so that a
// laptop's screen shows the whole window; never below the minimum. Without a
// work area, the configured size.
WindowSize opening_size(const WindowConfiguration& window, std::optional<WindowSize> work_area);

// The path, beginning with "/", of an address at `origin` (such as
// "app://localhost"); none for an address elsewhere, including a host that
// merely begins with the same text.
std::optional<std::string_view> path_at_origin(std::string_view address, std::string_view origin);

// Whether a page at this address may use the command channel and the shell
// operations: only the program's own embedded pages may.
bool is_program_page(std::string_view address);

}  // namespace shop::shell
