// The build-time half of the embedded interface: reads the built interface
// folder, compresses each file, hashes the inline scripts of the HTML files,
// places the paths by a perfect hash and writes the C++ source of the table.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shop::shell::embed {

struct SourceFile {
    std::string path;  // relative to the folder, "/" first and between parts
    std::vector<std::uint8_t> bytes;
};

// Every regular file under the folder, sorted by path so that the generated
// source is the same for the same input.
std::expected<std::vector<SourceFile>, std::string> read_folder(const std::filesystem::path& folder);

// The text of each inline script (a script element without a src attribute)
// of an HTML document, in document order, with its line ends turned into
// "\n" as the browser's parser does before the policy hashes the text.
// Scripts inside comments are not scripts and are left out.
std::vector<std::string> inline_scripts(std::string_view html);

// The policy's source expression for a script: "'sha256-" + base64 + "'".
std::string script_hash_source(std::string_view script);

// Brotli's own scale: the program's table takes the smallest output, the
// command bridge, which compresses at every start, a fast one.
inline constexpr int smallest_output_quality = 11;
inline constexpr int fast_quality = 1;

// Fonts and text get the encoder's matching mode.
std::expected<std::vector<std::uint8_t>, std::string> compress(std::string_view path,
                                                               std::span<const std::uint8_t> bytes,
                                                               int quality = smallest_output_quality);

struct PerfectHash {
    std::uint32_t seed = 0;
    // slots.size() is a power of two; each entry is an index into the paths
    // or -1, and asset_path_hash(paths[i], seed) & (size - 1) holds i.
    std::vector<std::int32_t> slots;
};

// A seed under which the paths fall into distinct slots of the smallest
// power-of-two table that admits one; an error for duplicate paths.
std::expected<PerfectHash, std::string> find_perfect_hash(std::span<const std::string> paths);

struct TableAsset {
    std::string path;
    std::vector<std::uint8_t> compressed;
    std::size_t original_size = 0;
    std::vector<std::string> script_hashes;  // HTML files only
};

// Every file of the folder compressed, an HTML file with the hashes of its
// inline scripts: the same assets whether they go into the program's table or
// are served from the folder.
std::expected<std::vector<TableAsset>, std::string> read_table_assets(const std::filesystem::path& folder,
                                                                      int quality = smallest_output_quality);

// The C++ source that implements shell/embedded_assets.hpp over these assets.
std::string table_source(std::span<const TableAsset> assets, const PerfectHash& hash,
                         std::span<const std::string> global_script_hashes);

// Everything above, from a folder to the source text.
std::expected<std::string, std::string> build_table_source(const std::filesystem::path& folder,
                                                           std::span<const std::filesystem::path> global_scripts);

}  // namespace shop::shell::embed
