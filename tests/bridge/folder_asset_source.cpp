// The folder's files, each compressed once when the bridge starts.
#include "folder_asset_source.hpp"

#include <utility>

namespace shop::bridge {

// Reads and compresses the folder's assets once at fast quality; if reading fails, its message is
// returned and no source is made.
std::expected<std::unique_ptr<FolderAssetSource>, std::string> FolderAssetSource::read(
    const std::filesystem::path& folder) {
    auto assets = shell::embed::read_table_assets(folder, shell::embed::fast_quality);
    if (!assets) return std::unexpected(assets.error());
    std::unique_ptr<FolderAssetSource> source(new FolderAssetSource());
    for (auto& asset : *assets) {
        std::string path = asset.path;
        // try_emplace keeps the first asset for a path, so a later asset with the same path is
        // dropped.
        auto& entry = source->entries_.try_emplace(std::move(path), Entry{std::move(asset), {}}).first->second;
        // Filled from the asset already stored in the map, so the views refer to the map's own
        // copy, not the moved-from local.
        entry.hashes.assign(entry.asset.script_hashes.begin(), entry.asset.script_hashes.end());
    }
    return source;
}

std::optional<std::span<const std::uint8_t>> FolderAssetSource::find(std::string_view path) const {
    const auto found = entries_.find(path);
    if (found == entries_.end()) return std::nullopt;
    // Returns the stored compressed bytes; an unknown path gives nullopt.
    return std::span<const std::uint8_t>(found->second.asset.compressed);
}

std::span<const std::string_view> FolderAssetSource::inline_script_hashes(std::string_view path) const {
    const auto found = entries_.find(path);
    // An unknown path has no inline-script hashes.
    if (found == entries_.end()) return {};
    return found->second.hashes;
}

}  // namespace shop::bridge
