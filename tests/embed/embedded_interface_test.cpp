// The table of the real built interface: the page is there, every file it
// and its style sheet name is there, everything decompresses, and the
// recorded inline-script hashes are those of the page as embedded.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell/embed/asset_table_builder.hpp"
#include "shell/embedded_assets.hpp"

namespace shop::shell {
namespace {

// Streams the output in 64 KiB pieces because no decoded size is at hand here; each pass appends
// only what was written, so 150000 bytes come out as 65536, 65536 and 18928.
std::string decompress(const EmbeddedAsset& asset) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t available_in = asset.compressed.size();
    const std::uint8_t* next_in = asset.compressed.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The loop ends on success and also on an error or a truncated stream, which asks for more
    // input; the checks below then fail.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buffer[65536];
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    }
    // Freed before the checks, which report a failure without returning.
    BrotliDecoderDestroyInstance(state);
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS) << asset.path;
    // Zero left over means the stream held nothing after its end.
    EXPECT_EQ(available_in, 0u) << asset.path;
    return out;
}

// Returns the first capture group of each match, in text order, duplicates kept.
std::vector<std::string> referenced_paths(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1].str());
    }
    return paths;
}

TEST(EmbeddedInterface, EveryAssetDecompresses) {
    ASSERT_FALSE(embedded_assets().empty());
    for (const auto& asset : embedded_assets()) {
        EXPECT_TRUE(asset.path.starts_with("/")) << asset.path;
        // Compared by address, so the lookup must return this very entry.
        EXPECT_EQ(find_embedded_asset(asset.path), &asset) << asset.path;
        // The result is not needed; decompress itself checks the stream.
        decompress(asset);
    }
}

TEST(EmbeddedInterface, ThePageAndItsStyleSheetNameOnlyEmbeddedFiles) {
    const EmbeddedAsset* page = find_embedded_asset("/index.html");
    ASSERT_NE(page, nullptr);
    const std::string html = decompress(*page);
    // Only absolute src and href values are collected; relative and external links are not
    // checked.
    const auto from_page = referenced_paths(html, std::regex(R"re((?:src|href)="(/[^"]*)")re"));
    EXPECT_FALSE(from_page.empty());
    std::size_t style_sheets = 0;
    for (const auto& path : from_page) {
        const EmbeddedAsset* asset = find_embedded_asset(path);
        // ASSERT stops the test before asset is used below.
        ASSERT_NE(asset, nullptr) << "index.html names " << path;
        if (!path.ends_with(".css")) continue;
        ++style_sheets;
        const std::string css = decompress(*asset);
        // The path ends at a closing bracket, a quote, ? or #, so url('/fonts/x.woff2?v=3') is
        // checked as /fonts/x.woff2.
        for (const auto& url : referenced_paths(css, std::regex(R"re(url\(["']?(/[^)"'?#]*))re"))) {
            EXPECT_NE(find_embedded_asset(url), nullptr) << path << " names " << url;
        }
    }
    // Counted per reference, so exactly one style sheet link must appear on the page.
    EXPECT_EQ(style_sheets, 1u);
}

TEST(EmbeddedInterface, RecordsTheHashesOfThePagesInlineScripts) {
    const EmbeddedAsset* page = find_embedded_asset("/index.html");
    ASSERT_NE(page, nullptr);
    std::vector<std::string> expected;
    // Expected values are recomputed from the page text as embedded, using the builder's own
    // extraction and hash formatting. A recorded list that no longer matches the page therefore
    // fails here.
    for (const auto& script : embed::inline_scripts(decompress(*page))) {
        expected.push_back(embed::script_hash_source(script));
    }
    EXPECT_FALSE(expected.empty()) << "the page sets its theme with an inline script";
    const auto recorded = inline_script_hashes("/index.html");
    EXPECT_EQ(std::vector<std::string>(recorded.begin(), recorded.end()), expected);
}

}  // namespace
}  // namespace shop::shell
