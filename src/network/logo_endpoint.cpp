// The logo endpoint.
#include "network/logo_endpoint.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "domain/business_logo.hpp"
#include "platform/file_io.hpp"

namespace shop::network {
namespace {

constexpr std::array logo_names{"business_logo.png", "business_logo.jpg", "business_logo.jpeg"};

// A logo_path from an older build, or one edited in the database, could name
// any file the program may read; only the copy in the data folder is served.
bool is_stored_logo(const std::filesystem::path& path, const std::filesystem::path& data_folder) {
    if (data_folder.empty()) return false;
    const auto name = path.filename().string();
    if (std::ranges::find(logo_names, name) == logo_names.end()) return false;
    if ((data_folder / name).lexically_normal() != path.lexically_normal()) return false;
    std::error_code error;
    // A link could point out of the folder.
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

}  // namespace

std::string_view logo_content_type(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    const std::string_view extension = name.substr(dot + 1);
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    return "application/octet-stream";
}

LanResponse serve_logo(const LanState& state) {
    auto settings = state.app->settings->load_settings();
    if (!settings) return empty_response(500);
    if (!settings->logo_path) return empty_response(404);
    const std::filesystem::path path(*settings->logo_path);
    if (!is_stored_logo(path, state.app->data_folder)) return empty_response(404);
    auto bytes = platform::read_file(path, logo_size_limit);
    if (!bytes) return empty_response(404);
    LanResponse response{.status = 200, .body = std::move(*bytes)};
    response.set("content-type", std::string(logo_content_type(*settings->logo_path)));
    return response;
}

}  // namespace shop::network
