// The interface's files as the program carries them: the table generated
// from the built interface when the program was built.
#pragma once

#include "shell/asset_serving.hpp"

namespace shop::shell {

class EmbeddedAssetSource final : public AssetSource {
public:
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> find(std::string_view path) const override;
    [[nodiscard]] std::span<const std::string_view> inline_script_hashes(std::string_view path) const override;
    [[nodiscard]] std::span<const std::string_view> global_script_hashes() const override;
};

}  // namespace shop::shell
