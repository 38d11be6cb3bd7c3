// Lookup, decoding and headers of the interface's files.
#include "shell/asset_serving.hpp"

#include <array>
#include <memory>

#include <brotli/decode.h>
#include <fmt/format.h>

namespace shop::shell {
namespace {

// One row of the content-type table; rows are tried in order and the first matching extension
// wins.
struct ExtensionType {
    std::string_view extension;
    std::string_view type;
};

// Module scripts are refused by the web view unless served with a script type.
constexpr std::array<ExtensionType, 19> content_types{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain; charset=utf-8"},
}};

// Only ASCII letters are lowered and every other byte is kept, so the result never depends on the
// locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // Only the text's tail is lowered and the suffix is compared as given, so suffixes must be
        // written in lower case, as every table row is; "LOGO.PNG" then matches ".png".
        if (lower(tail[i]) != suffix[i]) return false;
    }
    return true;
}

bool is_html(std::string_view path) {
    return ends_with_ignoring_case(path, ".html") || ends_with_ignoring_case(path, ".htm");
}

// Non-hex characters give -1, so a caller can reject a broken escape with one sign test on both
// digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool has_parent_segment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        // Segments include the empty ones around leading, doubled or trailing slashes. Because the
        // loop runs while start <= size, the segment after the last slash is checked too, and
        // start = size + 1 ends the loop. "/a/.." yields "", "a", ".." and returns true; "/a..b"
        // has no segment equal to "..", so it returns false.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The content type goes into the headers as well, as every AssetResponse carries it there.
AssetResponse not_found() {
    AssetResponse response;
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "not found";
    response.headers.emplace_back("Content-Type", response.content_type);
    return response;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
    // Only the name after the last slash is looked at, so a dot in a folder name cannot decide the
    // type: "/v1.js/readme" gets "application/octet-stream".
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    for (const auto& [extension, type] : content_types) {
        if (ends_with_ignoring_case(name, extension)) return type;
    }
    return "application/octet-stream";
}

std::string page_security_policy(std::string_view base_policy, std::span<const std::string_view> page_hashes,
                                 std::span<const std::string_view> global_hashes) {
    // With base "default-src 'self'" and one page hash 'sha256-A', the result is "default-src
    // 'self'; script-src 'self' 'sha256-A'", and any global hashes follow it.
    std::string policy = fmt::format("{}; script-src 'self'", base_policy);
    for (const auto hash : page_hashes) fmt::format_to(std::back_inserter(policy), " {}", hash);
    for (const auto hash : global_hashes) fmt::format_to(std::back_inserter(policy), " {}", hash);
    return policy;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Each '%' needs two characters after it: in "ab%4" (size 4), i = 2 and i + 2 = 4, so the
        // text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the character '/'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::expected<std::string, std::string> decode_brotli(std::span<const std::uint8_t> compressed,
                                                      std::size_t limit) {
    // The unique_ptr destroys the decoder on every return, including the error returns.
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::unexpected(std::string("cannot create a brotli decoder"));

    std::string out;
    // The 64 KiB buffer is reused for every round; the decoder advances next_in and available_in
    // itself, so the input position carries over from one round to the next.
    std::array<std::uint8_t, 64 * 1024> buffer{};
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    while (true) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                         &available_out, &next_out, nullptr);
        const std::size_t produced = buffer.size() - available_out;
        // The limit is checked before appending, so out never grows past it: with a limit of 100,
        // 90 bytes already held and 20 produced, the stream is refused.
        if (out.size() + produced > limit) {
            return std::unexpected(fmt::format("the stream decodes to more than {} bytes", limit));
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), produced);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) return std::unexpected(std::string("bytes follow the end of the brotli stream"));
                return out;
            // The buffer was filled, so the loop drains it again with a fresh buffer.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // The whole input was handed over at once, so a request for more input means the
            // stream was cut off.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                return std::unexpected(std::string("the brotli stream is cut short"));
            case BROTLI_DECODER_RESULT_ERROR:
                return std::unexpected(fmt::format(
                    "the brotli stream is damaged: {}",
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))));
        }
    }
}

AssetResponse serve_asset(std::string_view path, const AssetSource& source, std::string_view base_policy) {
    // Whichever of '?' and '#' comes first cuts the path; when neither is present, both finds give
    // npos and the path is kept whole. "/a?b#c" becomes "/a".
    path = path.substr(0, std::min(path.find('?'), path.find('#')));
    const auto decoded = percent_decode(path);
    // The checks run on the decoded text, so "%2E%2E" and "%00" are refused as well.
    if (!decoded || decoded->find('\0') != std::string::npos || has_parent_segment(*decoded)) return not_found();

    std::string wanted = decoded->empty() || *decoded == "/" ? std::string("/index.html") : *decoded;
    if (!wanted.starts_with('/')) wanted.insert(wanted.begin(), '/');
    const std::string folder = wanted.ends_with('/') ? wanted.substr(0, wanted.size() - 1) : wanted;
    // "/orders" tries "/orders", "/orders.html", "/orders/index.html" and then "/index.html".
    // "/orders/" tries "/orders/", "/orders/.html", "/orders/index.html" and then "/index.html".
    const std::array<std::string, 4> candidates{wanted, wanted + ".html", folder + "/index.html", "/index.html"};

    for (const auto& candidate : candidates) {
        const auto stored = source.find(candidate);
        if (!stored) continue;
        // A found candidate that fails to decode ends the search with 500; the remaining
        // candidates are not tried.
        auto body = decode_brotli(*stored);
        if (!body) {
            AssetResponse failed;
            failed.status = 500;
            failed.content_type = "text/plain; charset=utf-8";
            failed.body = fmt::format("the asset {} cannot be read: {}", candidate, body.error());
            failed.headers.emplace_back("Content-Type", failed.content_type);
            return failed;
        }
        AssetResponse response;
        // The type comes from the candidate that was found, not from the requested path, so a
        // route answered by "/index.html" is served as HTML.
        response.content_type = std::string(content_type_for(candidate));
        response.body = std::move(*body);
        response.headers.emplace_back("Content-Type", response.content_type);
        // Only HTML responses get the policy header; the hashes are those of the file actually
        // served.
        if (is_html(candidate)) {
            response.headers.emplace_back(
                "Content-Security-Policy",
                page_security_policy(base_policy, source.inline_script_hashes(candidate), source.global_script_hashes()));
        }
        return response;
    }
    return not_found();
}

}  // namespace shop::shell
