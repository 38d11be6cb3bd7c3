// The generator's parts: which scripts of a page are hashed, the hash text,
// brotli round trips, the perfect hash, and the embed-assets program's
// refusals.
#include "shell/embed/asset_table_builder.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include <fmt/format.h>

#include "shell/embed/asset_path_hash.hpp"

namespace shop::shell::embed {
namespace {

namespace fs = std::filesystem;

// One named page and the inline script bodies expected from it, in page order.
struct ScriptCase {
    const char* name;
    std::string html;
    std::vector<std::string> scripts;
};

// Makes gtest print only the case name when a case fails, instead of the whole page.
void PrintTo(const ScriptCase& script_case, std::ostream* out) { *out << script_case.name; }

class InlineScripts : public testing::TestWithParam<ScriptCase> {};

// Only inline bodies are listed: a script with a src attribute is skipped in any quoting or case,
// while src text inside another attribute's value does not count.
TEST_P(InlineScripts, FindsTheScriptsThePolicyMustAdmit) {
    EXPECT_EQ(inline_scripts(GetParam().html), GetParam().scripts);
}

// The cases fix the scanner's rules: tags match in any case, a quoted > does not end a tag,
// comments hide scripts (an unclosed one hides the rest of the page), CR LF and lone CR become LF,
// and an unterminated script runs to the end.
INSTANTIATE_TEST_SUITE_P(
    Pages, InlineScripts,
    testing::Values(
        ScriptCase{"plain", "<p><script>a()</script></p>", {"a()"}},
        ScriptCase{"two_in_order", "<script>one</script><script>two</script>", {"one", "two"}},
        ScriptCase{"module_inline", "<script type=\"module\">import x</script>", {"import x"}},
        ScriptCase{"src_double_quoted", "<script src=\"/a.js\"></script><script>b</script>", {"b"}},
        ScriptCase{"src_single_quoted", "<script type='module' src='/a.js'></script>", {}},
        ScriptCase{"src_unquoted", "<script src=/a.js></script>", {}},
        ScriptCase{"src_bare_attribute", "<script async src></script>", {}},
        ScriptCase{"src_upper_case", "<SCRIPT SRC=\"/a.js\"></SCRIPT>", {}},
        ScriptCase{"data_src_is_not_src", "<script data-src=\"x\">c</script>", {"c"}},
        ScriptCase{"upper_case_tags", "<SCRIPT>d</SCRIPT>", {"d"}},
        ScriptCase{"closing_tag_with_space", "<script>e</script >", {"e"}},
        ScriptCase{"quoted_greater_than_in_attribute", "<script data-x=\"a>b\">f</script>", {"f"}},
        ScriptCase{"src_text_inside_other_value", "<script data-x=\"src=y\">g</script>", {"g"}},
        ScriptCase{"scripts_element_is_not_script", "<scripts>h</scripts>", {}},
        ScriptCase{"commented_out", "<!-- <script>no</script> --><script>yes</script>", {"yes"}},
        ScriptCase{"unclosed_comment", "<!-- <script>no</script>", {}},
        ScriptCase{"crlf_line_ends", "<script>\r\nx\r\n</script>", {"\nx\n"}},
        ScriptCase{"lone_cr_line_ends", "<script>\rx\r</script>", {"\nx\n"}},
        ScriptCase{"empty_script", "<script></script>", {""}},
        ScriptCase{"unterminated_runs_to_end", "<script>tail", {"tail"}},
        ScriptCase{"markup_inside_script_text", "<script>if (a<b) c('<p>')</script>", {"if (a<b) c('<p>')"}},
        ScriptCase{"no_scripts", "<html><body>text</body></html>", {}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST(ScriptHash, IsThePolicySourceExpressionOfTheSha256) {
    // Expected values from another implementation (openssl dgst -sha256 | base64).
    EXPECT_EQ(script_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// The buffer has one byte more than expected, so output that is one byte too long shows up as a
// mismatch, and the buffer is never empty for the zero-byte file.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> compressed, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    std::size_t out_size = out.size();
    EXPECT_EQ(BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size, out.data()),
              BROTLI_DECODER_RESULT_SUCCESS);
    // On success out_size holds the number of bytes actually written.
    out.resize(out_size);
    return out;
}

// The fixed seed makes the same random bytes on every run, and they hardly compress; the text
// repeats only 13 row classes, so it compresses well.
TEST(Compress, RoundTripsEveryKindOfFile) {
    std::vector<std::uint8_t> binary(70000);
    std::mt19937 random(7);
    for (auto& byte : binary) byte = static_cast<std::uint8_t>(random());
    std::string text;
    for (int i = 0; i < 2000; ++i) text += fmt::format("<div class=\"row-{}\">cell</div>\n", i % 13);
    const std::vector<std::uint8_t> text_bytes(text.begin(), text.end());

    struct Case {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    for (const auto& [path, bytes] : std::vector<Case>{{"/empty.txt", {}},
                                                         {"/index.html", text_bytes},
                                                         {"/assets/font.woff2", binary},
                                                         {"/picture.png", binary}}) {
        auto compressed = compress(path, bytes);
        ASSERT_TRUE(compressed) << path;
        EXPECT_EQ(decompress(*compressed, bytes.size()), bytes) << path;
    }
    auto compressed_text = compress("/index.html", text_bytes);
    ASSERT_TRUE(compressed_text);
    // The text must shrink to less than a twentieth of its size.
    EXPECT_LT(compressed_text->size() * 20, text_bytes.size()) << "repetitive text should shrink at quality 11";
}

// The second field is i times a fixed constant, truncated to 32 bits and printed as eight hex
// digits, so the names differ beyond the counter as well.
std::vector<std::string> made_up_paths(std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(fmt::format("/assets/file-{}-{:08x}.js", i, static_cast<unsigned>(i * 2654435761u)));
    }
    return paths;
}

// For each count, every path must land in its own slot under the seed and mask; slots hold path
// indexes and unused slots are negative, so exactly count slots are non-negative.
TEST(PerfectHash, GivesEveryPathItsOwnSlot) {
    for (std::size_t count : {1u, 2u, 3u, 12u, 13u, 64u, 200u}) {
        auto paths = made_up_paths(count);
        auto hash = find_perfect_hash(paths);
        ASSERT_TRUE(hash) << count;
        const std::size_t size = hash->slots.size();
        EXPECT_TRUE(std::has_single_bit(size)) << count;
        EXPECT_GE(size, count);
        std::set<std::size_t> used;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Masking with size - 1 only works because the size was just checked to be a power of
            // two.
            std::size_t slot = asset_path_hash(paths[i], hash->seed) & (size - 1);
            EXPECT_EQ(hash->slots[slot], static_cast<std::int32_t>(i)) << count << " " << paths[i];
            used.insert(slot);
        }
        EXPECT_EQ(used.size(), count);
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count_if(hash->slots, [](auto s) { return s >= 0; })), count);
    }
}

TEST(PerfectHash, UsesTheSmallestPowerOfTwoForTheInterfaceFiles) {
    // Twelve files, as the built interface has, fit a table of sixteen.
    auto hash = find_perfect_hash(made_up_paths(12));
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->slots.size(), 16u);
}

// No seed can ever separate two equal paths, so the search must give up.
TEST(PerfectHash, RefusesDuplicatePaths) {
    std::vector<std::string> paths{"/a", "/b", "/a"};
    EXPECT_FALSE(find_perfect_hash(paths));
}

TEST(TableSource, EscapesEveryByteTheCompilerCouldMisread) {
    // Quotes, backslashes, a digit after an escape and trigraph-like runs.
    const std::vector<std::uint8_t> tricky{'"', '\\', '?', '?', '=', '?', '?', '/', 0, 1, '7', '\n', 0xff, '9'};
    TableAsset asset{"/a\"b.txt", tricky, tricky.size(), {}};
    // Seed 0 and a one-slot table holding index 0, the single asset.
    PerfectHash hash{0, {0}};
    const std::string source = table_source(std::span(&asset, 1), hash, {});
    EXPECT_EQ(source.find("??"), std::string::npos);
    // Bytes that need it are written as three-digit octal escapes; the fixed width keeps the
    // following '7' out of byte 1's escape, as \0017 shows.
    EXPECT_NE(source.find(R"("\042\134\077\077=\077\077/\000\0017\012\3779")"), std::string::npos) << source;
    // The path gets the same escaping, and its entry names the asset's bytes and size, 14.
    EXPECT_NE(source.find(R"({"/a\042b.txt", {bytes_0, 14}})"), std::string::npos) << source;
}

// The table's source compiles into the fixture library; here only that the
// build refuses what it cannot embed.
class EmbedAssetsProgram : public testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the process id and the test name, so concurrent runs and different
        // tests never share a folder.
        folder = fs::temp_directory_path() /
                 fmt::format("embed-assets-test-{}-{}", ::getpid(),
                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Standard error is discarded; the result is the exit code, or -1 if the program ended some
    // other way, such as by a signal.
    int run(const std::string& arguments) {
        int status = std::system(fmt::format("'{}' {} 2>/dev/null", EMBED_ASSETS_PATH, arguments).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

TEST_F(EmbedAssetsProgram, RefusesAMissingOrEmptyFolderAndWritesNothing) {
    const fs::path output = folder / "table.cpp";
    fs::create_directories(folder / "empty");
    // Both inputs are refused with exit code 1, and the only entry left in the folder is the empty
    // input folder itself.
    for (const fs::path& dist : {folder / "missing", folder / "empty"}) {
        EXPECT_EQ(run(fmt::format("'{}' '{}'", dist.string(), output.string())), 1) << dist;
        // Nothing at all is left beside the output, no temporary file either.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << dist;
    }
}

// A global script path that does not exist is refused with code 1, before any output is written.
TEST_F(EmbedAssetsProgram, RefusesAMissingGlobalScript) {
    fs::create_directories(folder / "dist");
    std::ofstream(folder / "dist" / "index.html") << "<script>x</script>";
    const fs::path output = folder / "table.cpp";
    EXPECT_EQ(run(fmt::format("'{}' '{}' --global-script '{}'", (folder / "dist").string(), output.string(),
                              (folder / "nowhere.js").string())),
              1);
    EXPECT_FALSE(fs::exists(output));
}

// A successful run writes a table containing the hash of the page's inline script and the quoted
// path of the page.
TEST_F(EmbedAssetsProgram, WritesTheTableForAFolder) {
    fs::create_directories(folder / "dist");
    std::ofstream(folder / "dist" / "index.html") << "<script>x</script>";
    const fs::path output = folder / "table.cpp";
    ASSERT_EQ(run(fmt::format("'{}' '{}'", (folder / "dist").string(), output.string())), 0);
    std::ifstream in(output);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(script_hash_source("x")), std::string::npos);
    EXPECT_NE(text.find("\"/index.html\""), std::string::npos);
}

// Wrong usage exits with 2, unlike the 1 for unusable input: no arguments, a single argument, and
// an unknown option.
TEST_F(EmbedAssetsProgram, RejectsWrongUsage) {
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("only-one"), 2);
    EXPECT_EQ(run("a b --unknown"), 2);
}

}  // namespace
}  // namespace shop::shell::embed
