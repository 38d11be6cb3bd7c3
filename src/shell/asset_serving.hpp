// Answers the window's requests for the built interface: finds the file for a
// path (routes of the single-page interface get the page), decompresses it
// and adds the content type and, for a page, the security policy with the
// hashes of the inline scripts that may run.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shop::shell {

// Where the interface's files come from: the embedded table in the program,
// a stand-in in the tests.
class AssetSource {
public:
    virtual ~AssetSource() = default;

    // The brotli stream stored under exactly this path, or none.
    [[nodiscard]] virtual std::optional<std::span<const std::uint8_t>> find(std::string_view path) const = 0;

    // "'sha256-…'" script sources of the inline scripts of one HTML file.
    [[nodiscard]] virtual std::span<const std::string_view> inline_script_hashes(std::string_view path) const = 0;

    // Script sources that every page admits.
    [[nodiscard]] virtual std::span<const std::string_view> global_script_hashes() const = 0;
};

using Header = std::pair<std::string, std::string>;

struct AssetResponse {
    int status = 200;
    std::string content_type;  // also among `headers`
    std::string body;
    std::vector<Header> headers;
};

// Lookup order: the path itself ("/" counts as "/index.html"), the path with
// ".html", the path with "/index.html", then "/index.html". A query or a
// fragment is ignored; a ".." segment, a NUL or a broken escape is refused
// with 404, as is a path when the table has no page at all.
AssetResponse serve_asset(std::string_view path, const AssetSource& source,
                          std::string_view base_policy);

// By the file name's extension, for the interface's files and the pictures of
// the data folder alike; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

// The page's policy: the base policy, then "; script-src 'self'" and the
// page's hashes followed by the global ones.
std::string page_security_policy(std::string_view base_policy, std::span<const std::string_view> page_hashes,
                                 std::span<const std::string_view> global_hashes);

// The whole stream decoded; an error text for a damaged stream or one that
// would decode to more than `limit` bytes.
std::expected<std::string, std::string> decode_brotli(std::span<const std::uint8_t> compressed,
                                                      std::size_t limit = std::size_t{256} * 1024 * 1024);

// %XX escapes decoded; none for a broken escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace shop::shell
