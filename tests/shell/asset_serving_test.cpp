// Serving the built interface: which stored file answers a path, its content
// type, the security policy on pages only, and the paths that are refused.
// The files are brotli-compressed here as the build compresses them.
#include "shell/asset_serving.hpp"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_configuration.hpp"

namespace shop::shell {
namespace {

// For small inputs, brotli output can be larger than the input. The buffer is sized with
// BrotliEncoderMaxCompressedSize plus slack, then trimmed to the size the encoder reports.
std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// An in-memory AssetSource that maps paths to stored compressed bytes. add_raw stores bytes as
// they are, so tests can store streams that fail to decode.
class TableSource final : public AssetSource {
public:
    void add(std::string path, std::string_view text) { files_[std::move(path)] = compress(text); }
    void add_raw(std::string path, std::vector<std::uint8_t> bytes) { files_[std::move(path)] = std::move(bytes); }
    void remove(const std::string& path) { files_.erase(path); }

    std::optional<std::span<const std::uint8_t>> find(std::string_view path) const override {
        const auto found = files_.find(std::string(path));
        if (found == files_.end()) return std::nullopt;
        return std::span<const std::uint8_t>(found->second);
    }
    // Only /index.html has hashes of its own, so the policy tests can tell a page's hashes apart
    // from the global ones.
    std::span<const std::string_view> inline_script_hashes(std::string_view path) const override {
        if (path == "/index.html") return index_hashes_;
        return {};
    }
    std::span<const std::string_view> global_script_hashes() const override { return global_hashes_; }

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::vector<std::string_view> index_hashes_{"'sha256-page'"};
    std::vector<std::string_view> global_hashes_{"'sha256-global'"};
};

// The base policy followed by script-src: 'self', then the page's own hash, then the global hash.
// Routes that fall back to the index page get the same policy.
const std::string index_policy =
    "default-src 'self'; connect-src 'self' *; img-src 'self' asset: http://asset.localhost "
    "https://asset.localhost http:; script-src 'self' 'sha256-page' 'sha256-global'";

// Returns the first header whose name matches exactly, with a case-sensitive comparison.
std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

class AssetServingTest : public ::testing::Test {
protected:
    AssetServingTest() {
        source_.add("/index.html", "<html>index</html>");
        source_.add("/about.html", "<html>about</html>");
        source_.add("/docs/index.html", "<html>docs</html>");
        source_.add("/assets/index-B8hDCQ6x.js", "console.log(1)");
        source_.add("/assets/index-U0zceAWo.css", "body{}");
        source_.add("/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", "wOF2");
        source_.add("/icon.svg", "<svg/>");
        source_.add("/logo.png", "png");
        source_.add("/data.json", "{}");
        source_.add("/readme", "plain");
    }

    // Uses the real base policy from the configuration, so index_policy above must change with it.
    AssetResponse serve(std::string_view path) const { return serve_asset(path, source_, base_content_security_policy); }

    TableSource source_;
};

TEST_F(AssetServingTest, PathsFindTheirFileInLookupOrder) {
    struct Case {
        std::string_view path;
        std::string_view body;
    };
    // Lookup tries the path as given, then with .html added, then as a folder's index.html, and
    // falls back to /index.html. So /about gives about.html, /docs gives docs/index.html and /pos
    // gives the index page.
    const Case cases[] = {
        {"/", "<html>index</html>"},
        {"", "<html>index</html>"},
        {"/index.html", "<html>index</html>"},
        {"/about", "<html>about</html>"},
        {"/about.html", "<html>about</html>"},
        {"/docs", "<html>docs</html>"},
        {"/docs/", "<html>docs</html>"},
        {"/assets/index-B8hDCQ6x.js", "console.log(1)"},
        {"/readme", "plain"},
        // Routes of the interface are not files: they get the page.
        {"/pos", "<html>index</html>"},
        {"/settings/backups", "<html>index</html>"},
        {"/assets/missing.js", "<html>index</html>"},
        // A query or a fragment does not change the file.
        {"/about?tab=2", "<html>about</html>"},
        {"/assets/index-B8hDCQ6x.js#x", "console.log(1)"},
        {"/?reload=1", "<html>index</html>"},
        // Escapes are decoded before the lookup.
        {"/%61bout", "<html>about</html>"},
    };
    for (const auto& [path, body] : cases) {
        const auto response = serve(path);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(response.body, body) << path;
    }
}

TEST_F(AssetServingTest, ContentTypeFollowsTheServedFile) {
    struct Case {
        std::string_view path;
        std::string_view type;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/pos", "text/html; charset=utf-8"},
        {"/assets/index-B8hDCQ6x.js", "text/javascript; charset=utf-8"},
        {"/assets/index-U0zceAWo.css", "text/css; charset=utf-8"},
        {"/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", "font/woff2"},
        {"/icon.svg", "image/svg+xml"},
        {"/logo.png", "image/png"},
        {"/data.json", "application/json"},
        {"/readme", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        const auto response = serve(path);
        EXPECT_EQ(response.content_type, type) << path;
        EXPECT_EQ(header(response, "Content-Type"), type) << path;
    }
    // The extension is matched regardless of case and only within the last path segment, so
    // "/folder.js/file" has none.
    EXPECT_EQ(content_type_for("/A.HTML"), "text/html; charset=utf-8");
    EXPECT_EQ(content_type_for("/photo.JPEG"), "image/jpeg");
    EXPECT_EQ(content_type_for("/folder.js/file"), "application/octet-stream");
}

TEST_F(AssetServingTest, OnlyPagesCarryThePolicyWithTheirOwnAndTheGlobalHashes) {
    EXPECT_EQ(header(serve("/"), "Content-Security-Policy"), index_policy);
    EXPECT_EQ(header(serve("/pos"), "Content-Security-Policy"), index_policy);
    // A page without inline scripts still gets the global hashes.
    EXPECT_EQ(header(serve("/about"), "Content-Security-Policy"),
              "default-src 'self'; connect-src 'self' *; img-src 'self' asset: http://asset.localhost "
              "https://asset.localhost http:; script-src 'self' 'sha256-global'");
    for (const auto path : {"/assets/index-B8hDCQ6x.js", "/assets/index-U0zceAWo.css", "/icon.svg", "/data.json"}) {
        EXPECT_FALSE(header(serve(path), "Content-Security-Policy").has_value()) << path;
    }
    // Even with no hashes, a script-src directive holding only 'self' is added.
    EXPECT_EQ(page_security_policy("default-src 'self'", {}, {}), "default-src 'self'; script-src 'self'");
}

TEST_F(AssetServingTest, TraversalNulAndBrokenEscapesAreRefused) {
    // Escaped dots are decoded before the parent-segment check. A NUL is refused whether raw or
    // escaped; the raw one is the twelfth byte of its view. An escape with non-hex digits, or one
    // cut short, is refused too.
    for (const std::string_view path :
         {std::string_view("/../index.html"), std::string_view("/assets/../index.html"), std::string_view("/.."),
          std::string_view("/%2e%2e/index.html"), std::string_view("/assets/%2E%2E"),
          std::string_view("/index.html\0", 12), std::string_view("/index%00.html"), std::string_view("/%zz"),
          std::string_view("/about%4")}) {
        const auto response = serve(path);
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(response.body, "not found") << path;
        EXPECT_FALSE(header(response, "Content-Security-Policy").has_value()) << path;
    }
    // Dots inside a name are not a parent segment.
    EXPECT_EQ(serve("/..about").status, 200);
}

TEST_F(AssetServingTest, WithoutAPageUnknownPathsAreNotFound) {
    // With no index page the route fallback has nothing to serve, so routes and "/" become 404
    // while real files are still served.
    source_.remove("/index.html");
    EXPECT_EQ(serve("/pos").status, 404);
    EXPECT_EQ(serve("/").status, 404);
    EXPECT_EQ(serve("/about").status, 200);
}

TEST_F(AssetServingTest, ADamagedStoredFileIsAnErrorNotData) {
    // 5000 repeated bytes compress into a short stream, and keeping half of it cuts the stream in
    // the middle.
    auto truncated = compress(std::string(5000, 'x') + "tail");
    truncated.resize(truncated.size() / 2);
    source_.add_raw("/broken.js", truncated);
    source_.add_raw("/garbage.js", {0xff, 0xff, 0xff, 0xff, 0xff});
    for (const auto path : {"/broken.js", "/garbage.js"}) {
        const auto response = serve(path);
        EXPECT_EQ(response.status, 500) << path;
        // The error body names the path, so the damaged file can be found.
        EXPECT_NE(response.body.find(path), std::string::npos) << response.body;
    }
}

TEST(BrotliDecoding, RoundTripsAndRespectsTheLimit) {
    const std::string big(300'000, 'a');
    const auto stored = compress(big);
    EXPECT_EQ(decode_brotli(stored), big);
    EXPECT_EQ(decode_brotli(compress("")), "");
    // The second argument caps the decoded size: 300,000 bytes against a limit of 1000 fails
    // instead of being truncated.
    EXPECT_FALSE(decode_brotli(stored, 1000).has_value());
    auto trailing = compress("abc");
    // One byte after the end of a complete stream makes decoding fail, so trailing data is not
    // ignored.
    trailing.push_back(0);
    EXPECT_FALSE(decode_brotli(trailing).has_value());
}

}  // namespace
}  // namespace shop::shell
