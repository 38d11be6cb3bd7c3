// The built interface as the command bridge serves it: read from a folder
// at start and compressed as the program's table is, so that the window's own
// serving rules, content types and security policy answer the browser tests.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/asset_serving.hpp"
#include "shell/embed/asset_table_builder.hpp"

namespace shop::bridge {

class FolderAssetSource final : public shell::AssetSource {
public:
    static std::expected<std::unique_ptr<FolderAssetSource>, std::string> read(const std::filesystem::path& folder);

    [[nodiscard]] std::optional<std::span<const std::uint8_t>> find(std::string_view path) const override;
    [[nodiscard]] std::span<const std::string_view> inline_script_hashes(std::string_view path) const override;
    [[nodiscard]] std::span<const std::string_view> global_script_hashes() const override { return {}; }

private:
    struct Entry {
        shell::embed::TableAsset asset;
        // Views of asset.script_hashes; the entry never moves once made.
        std::vector<std::string_view> hashes;
    };

    FolderAssetSource() = default;

    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace shop::bridge
