// The built interface, embedded at build time: each file brotli-compressed,
// found by a perfect hash of its path, with the hashes of the inline scripts
// that the content security policy admits.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace shop::shell {

struct EmbeddedAsset {
    std::string_view path;                      // begins with "/"
    std::span<const std::uint8_t> compressed;   // brotli stream of the file
};

// The asset with exactly this path, or null.
const EmbeddedAsset* find_embedded_asset(std::string_view path);

// Every embedded asset, in no particular order.
std::span<const EmbeddedAsset> embedded_assets();

// "'sha256-…'" entries for the inline scripts of one HTML file (empty for
// other paths), and those that apply to every page.
std::span<const std::string_view> inline_script_hashes(std::string_view html_path);
std::span<const std::string_view> global_script_hashes();

}  // namespace shop::shell
