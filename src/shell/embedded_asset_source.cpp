// Kept in a file of its own: only the program links the generated table, so
// the library's tests never pull this in.
#include "shell/embedded_asset_source.hpp"

#include "shell/embedded_assets.hpp"

namespace shop::shell {

std::optional<std::span<const std::uint8_t>> EmbeddedAssetSource::find(std::string_view path) const {
    const EmbeddedAsset* asset = find_embedded_asset(path);
    if (asset == nullptr) return std::nullopt;
    return asset->compressed;
}

std::span<const std::string_view> EmbeddedAssetSource::inline_script_hashes(std::string_view path) const {
    return shop::shell::inline_script_hashes(path);
}

std::span<const std::string_view> EmbeddedAssetSource::global_script_hashes() const {
    return shop::shell::global_script_hashes();
}

}  // namespace shop::shell
