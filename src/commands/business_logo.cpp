// The logo's pick, check, copy and save, in that order: nothing is written
// before the picture has been read whole and recognised.
#include "commands/business_logo.hpp"

#include <system_error>
#include <utility>

#include "domain/business_logo.hpp"
#include "domain/text.hpp"
#include "platform/file_io.hpp"
#include "platform/folders.hpp"
#include "services/settings_service.hpp"

namespace shop::commands {

std::expected<std::optional<std::string>, std::string> set_business_logo(AppState& state, FileDialogs* dialogs) {
    if (dialogs == nullptr) return std::unexpected(std::string(no_file_dialogs_text));
    auto chosen = dialogs->choose_file_to_open({FileFilter{"Images", {"png", "jpg", "jpeg"}}});
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return std::optional<std::string>{};
    const std::filesystem::path& picked = **chosen;

    auto bytes = platform::read_file(picked, logo_size_limit);
    if (!bytes && bytes.error().code == std::errc::file_too_large) {
        return std::unexpected(std::string(picture_too_large_text));
    }
    if (!bytes) return std::unexpected(std::move(bytes.error().text));
    const auto format = picture_format(*bytes);
    if (!format) return std::unexpected(std::string(not_a_picture_text));

    if (auto made = platform::create_private_folder(state.data_folder); !made) {
        return std::unexpected(std::move(made.error()));
    }
    const std::filesystem::path copy = state.data_folder / logo_file_name(picked.filename().string(), *format);
    if (auto written = platform::replace_file(copy, *bytes, {.seam = state.file_seam}); !written) {
        return std::unexpected(std::move(written.error().text));
    }

    // The page and the settings take text; a folder name that is not UTF-8
    // is shown with U+FFFD, as every stored text is.
    std::string path = replace_invalid_utf8(copy.string());
    if (auto saved = settings_service::set_logo_path(*state.settings, path); !saved) {
        return std::unexpected(saved.error().display());
    }
    return std::optional<std::string>(std::move(path));
}

}  // namespace shop::commands
