// The generated table over a small fixture folder: every file is found under
// its path and decompresses to its bytes, other paths are not found, and each
// page's inline-script hashes are those of its scripts.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "shell/embedded_assets.hpp"

namespace shop::shell {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so line ends are compared byte for byte with what the table
// holds; an empty file gives an empty vector.
std::vector<std::uint8_t> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes into a buffer one byte larger than the expected size. A stream that yields exactly size
// bytes succeeds. One that yields a single extra byte also succeeds, but then fails the comparison
// after the resize. A longer one fails the decoder call. The extra byte also keeps the buffer
// non-empty for a 0-byte file.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> compressed, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    // Going in, this is the room in out; coming back, it is the number of bytes the decoder wrote,
    // e.g. 10 for a 10-byte file decoded into 11 bytes of room.
    std::size_t out_size = out.size();
    EXPECT_EQ(BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size, out.data()),
              BROTLI_DECODER_RESULT_SUCCESS);
    out.resize(out_size);
    return out;
}

TEST(EmbeddedFixture, HoldsEveryFileOfTheFolderByItsPath) {
    const fs::path folder = EMBED_FIXTURE_DIR;
    std::set<std::string> expected;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Table keys are "/" plus the path relative to the folder with forward slashes, so deep/a
        // b/icon 1.svg is looked up as "/deep/a b/icon 1.svg".
        const std::string path = "/" + fs::relative(entry.path(), folder).generic_string();
        expected.insert(path);
        const EmbeddedAsset* asset = find_embedded_asset(path);
        // ASSERT ends the test here because the lines below dereference asset.
        ASSERT_NE(asset, nullptr) << path;
        EXPECT_EQ(asset->path, path);
        const auto bytes = read_file(entry.path());
        EXPECT_EQ(decompress(asset->compressed, bytes.size()), bytes) << path;
    }
    std::set<std::string> listed;
    for (const auto& asset : embedded_assets()) listed.insert(std::string(asset.path));
    // Every table entry must come from the folder and every file must be listed, not just
    // findable.
    EXPECT_EQ(listed, expected);
    // These make sure the fixture still has a nested path with spaces and an empty file, so those
    // cases really run above.
    EXPECT_TRUE(expected.contains("/deep/a b/icon 1.svg"));
    EXPECT_TRUE(expected.contains("/empty.txt"));
}

TEST(EmbeddedFixture, FindsNothingForOtherPaths) {
    // Near misses of real entries: a missing or doubled leading slash, a directory, a trailing
    // slash or space, changed case, a shorter or longer name, and "/index.html" followed by a NUL,
    // which a lookup stopping at the NUL would match.
    for (std::string_view path : std::initializer_list<std::string_view>{"", "/", "index.html", "/index", "/index.html/", "/INDEX.HTML", "/index.htm",
                                  "/assets", "/assets/", "/assets/blob.bi", "/assets/blob.bin ", "//index.html",
                                  "/pages/about", "/deep/a b", std::string_view("/index.html\0", 12)}) {
        EXPECT_EQ(find_embedded_asset(path), nullptr) << path;
    }
}

TEST(EmbeddedFixture, ListsEachPagesInlineScriptHashes) {
    // Digests from another implementation (openssl) of the scripts' texts,
    // the second page's with its line ends made "\n".
    struct Case {
        std::string_view path;
        std::vector<std::string_view> hashes;
    };
    // Expected values are written in the quoted 'sha256-…' form and compared in order; a script
    // file and an unknown path both give an empty list.
    for (const auto& [path, hashes] : std::vector<Case>{
             {"/index.html", {"'sha256-oKJhYmpKZNlOnhrnb90LNJoPdsIqU2/N8zPHmI9EDoQ='"}},
             {"/pages/about.html",
              {"'sha256-UXNer4npOCf/F4eCtHkKG99a5wMJMyYh4BeQWH3QeYQ='",
               "'sha256-Xk3w0JjStB2uHddJuiG8ICu8lAQvcREFRWMuIKgU+XI='"}},
             {"/assets/app-Ab12Cd34.js", {}},
             {"/missing.html", {}},
         }) {
        auto listed = inline_script_hashes(path);
        // Copied into a vector so the comparison checks count and order, not just the elements.
        EXPECT_EQ(std::vector<std::string_view>(listed.begin(), listed.end()), hashes) << path;
    }
    // This fixture records no hashes that apply to every page.
    EXPECT_TRUE(global_script_hashes().empty());
}

}  // namespace
}  // namespace shop::shell
