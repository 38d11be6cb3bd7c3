// Build-time generator of the embedded interface table; see the header.
#include "shell/embed/asset_table_builder.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "shell/embed/asset_path_hash.hpp"

namespace shop::shell::embed {

namespace fs = std::filesystem;

namespace {

std::expected<std::vector<std::uint8_t>, std::string> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("cannot open {}", file.string()));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::unexpected(fmt::format("cannot read {}", file.string()));
    return bytes;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

std::size_t find_ignoring_case(std::string_view text, std::size_t from, std::string_view needle) {
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
        if (starts_with_ignoring_case(text, at, needle)) return at;
    }
    return std::string_view::npos;
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of a start tag from just after its name; returns the
// position after its closing ">" (or the end) and whether one is named src.
std::pair<std::size_t, bool> read_attributes(std::string_view html, std::size_t at) {
    bool has_src = false;
    while (at < html.size()) {
        char c = html[at];
        if (c == '>') return {at + 1, has_src};
        if (is_html_space(c) || c == '/') {
            ++at;
            continue;
        }
        std::string name;
        while (at < html.size() && !is_html_space(html[at]) && html[at] != '=' && html[at] != '>' &&
               html[at] != '/') {
            name += lower(html[at++]);
        }
        if (name == "src") has_src = true;
        while (at < html.size() && is_html_space(html[at])) ++at;
        if (at >= html.size() || html[at] != '=') continue;
        ++at;
        while (at < html.size() && is_html_space(html[at])) ++at;
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
            std::size_t close = html.find(html[at], at + 1);
            at = close == std::string_view::npos ? html.size() : close + 1;
        } else {
            while (at < html.size() && !is_html_space(html[at]) && html[at] != '>') ++at;
        }
    }
    return {at, has_src};
}

std::string normalised_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

BrotliEncoderMode mode_for(std::string_view path) {
    auto ends_with = [&](std::string_view suffix) { return path.ends_with(suffix); };
    if (ends_with(".woff2") || ends_with(".woff") || ends_with(".ttf") || ends_with(".otf")) return BROTLI_MODE_FONT;
    for (std::string_view text : {".html", ".js", ".mjs", ".css", ".svg", ".json", ".txt", ".map", ".webmanifest"}) {
        if (ends_with(text)) return BROTLI_MODE_TEXT;
    }
    return BROTLI_MODE_GENERIC;
}

// Bytes as the contents of an ordinary string literal, cut into lines. Octal
// escapes always take three digits, so a digit that follows cannot join one;
// "?" is escaped too, since g++ warns of trigraphs such as "??=" even where
// it ignores them.
void append_literal(std::string& out, std::span<const std::uint8_t> bytes, std::string_view indent) {
    constexpr std::size_t line_width = 96;
    std::string line;
    auto flush = [&] {
        out += indent;
        out += '"';
        out += line;
        out += "\"\n";
        line.clear();
    };
    for (std::uint8_t byte : bytes) {
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '?') {
            line += static_cast<char>(byte);
        } else {
            line += fmt::format("\\{:03o}", byte);
        }
        if (line.size() >= line_width) flush();
    }
    if (!line.empty() || bytes.empty()) flush();
}

std::string string_literal(std::string_view text) {
    std::string out;
    append_literal(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "");
    out.pop_back();  // the line break after the literal
    return out;
}

}  // namespace

std::expected<std::vector<SourceFile>, std::string> read_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::unexpected(fmt::format("{} is not a folder", folder.string()));
    std::vector<SourceFile> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        auto bytes = read_bytes(it->path());
        if (!bytes) return std::unexpected(bytes.error());
        files.push_back({"/" + fs::relative(it->path(), folder).generic_string(), std::move(*bytes)});
    }
    if (error) return std::unexpected(fmt::format("cannot list {}: {}", folder.string(), error.message()));
    std::ranges::sort(files, {}, &SourceFile::path);
    return files;
}

std::vector<std::string> inline_scripts(std::string_view html) {
    std::vector<std::string> scripts;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at).starts_with("<!--")) {
            std::size_t close = html.find("-->", at + 4);
            if (close == std::string_view::npos) break;
            at = close + 3;
            continue;
        }
        constexpr std::string_view open = "<script";
        bool is_script = starts_with_ignoring_case(html, at, open) && at + open.size() < html.size() &&
                         (is_html_space(html[at + open.size()]) || html[at + open.size()] == '>' ||
                          html[at + open.size()] == '/');
        if (!is_script) {
            ++at;
            continue;
        }
        auto [body, has_src] = read_attributes(html, at + open.size());
        std::size_t close = find_ignoring_case(html, body, "</script");
        std::size_t body_end = close == std::string_view::npos ? html.size() : close;
        if (!has_src) scripts.push_back(normalised_line_ends(html.substr(body, body_end - body)));
        at = body_end;
    }
    return scripts;
}

std::string script_hash_source(std::string_view script) {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(script.data()), script.size());
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> text{};
    sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
    return fmt::format("'sha256-{}'", text.data());
}

std::expected<std::vector<std::uint8_t>, std::string> compress(std::string_view path,
                                                               std::span<const std::uint8_t> bytes, int quality) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, mode_for(path), bytes.size(), bytes.data(),
                               &size, out.data())) {
        return std::unexpected(fmt::format("brotli could not compress {}", path));
    }
    out.resize(size);
    // The window serves what the decoder makes of these bytes; prove it now.
    std::vector<std::uint8_t> back(bytes.size());
    std::size_t back_size = back.size();
    if (BrotliDecoderDecompress(out.size(), out.data(), &back_size, back.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
        back_size != bytes.size() || !std::ranges::equal(back, bytes)) {
        return std::unexpected(fmt::format("brotli's output for {} does not decompress to the file", path));
    }
    return out;
}

std::expected<PerfectHash, std::string> find_perfect_hash(std::span<const std::string> paths) {
    std::set<std::string_view> distinct(paths.begin(), paths.end());
    if (distinct.size() != paths.size()) return std::unexpected(std::string("two assets have the same path"));
    if (paths.size() > (std::size_t{1} << 24)) return std::unexpected(std::string("too many assets"));
    // A larger table makes a collision-free seed likelier; most tries end at
    // their first collision, so even many tries per size are cheap.
    constexpr std::uint32_t tries_per_size = 1u << 16;
    for (std::size_t size = std::bit_ceil(std::max<std::size_t>(paths.size(), 1)); size <= (std::size_t{1} << 28);
         size *= 2) {
        std::vector<std::int32_t> slots(size, -1);
        std::vector<std::size_t> taken;
        for (std::uint32_t seed = 0; seed < tries_per_size; ++seed) {
            // Only the slots this try took are cleared, not the whole table.
            for (std::size_t slot : taken) slots[slot] = -1;
            taken.clear();
            bool collided = false;
            for (std::size_t i = 0; i < paths.size() && !collided; ++i) {
                std::size_t slot = asset_path_hash(paths[i], seed) & (size - 1);
                collided = slots[slot] != -1;
                if (!collided) {
                    slots[slot] = static_cast<std::int32_t>(i);
                    taken.push_back(slot);
                }
            }
            if (!collided) return PerfectHash{seed, std::move(slots)};
        }
    }
    return std::unexpected(std::string("no perfect hash found for the asset paths"));
}

std::string table_source(std::span<const TableAsset> assets, const PerfectHash& hash,
                         std::span<const std::string> global_script_hashes) {
    std::string out =
        "// Generated at build time by embed-assets from the built interface; edit\n"
        "// the interface or the generator instead.\n"
        "#include <array>\n"
        "#include <cstdint>\n\n"
        "#include \"shell/embed/asset_path_hash.hpp\"\n"
        "#include \"shell/embedded_assets.hpp\"\n\n"
        "namespace shop::shell {\n\n"
        "namespace {\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out += fmt::format("// {}: {} bytes, {} compressed\nconstexpr std::uint8_t bytes_{}[] =\n", assets[i].path,
                           assets[i].original_size, assets[i].compressed.size(), i);
        append_literal(out, assets[i].compressed, "    ");
        out.insert(out.size() - 1, ";");
        out += "\n";
    }
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (assets[i].script_hashes.empty()) continue;
        out += fmt::format("constexpr std::array<std::string_view, {}> scripts_{}{{{{\n", assets[i].script_hashes.size(), i);
        for (const auto& entry : assets[i].script_hashes) out += fmt::format("    {},\n", string_literal(entry));
        out += "}};\n";
    }
    out += fmt::format("\nconstexpr std::array<EmbeddedAsset, {}> assets{{{{\n", assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out += fmt::format("    {{{}, {{bytes_{}, {}}}}},\n", string_literal(assets[i].path), i, assets[i].compressed.size());
    }
    out += "}};\n\n";
    out += fmt::format("// The inline-script hashes of each asset, in the order of assets.\n"
                       "constexpr std::array<std::span<const std::string_view>, {}> asset_scripts{{{{\n",
                       assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out += assets[i].script_hashes.empty() ? std::string("    {},\n") : fmt::format("    scripts_{},\n", i);
    }
    out += "}};\n\n";
    out += fmt::format("constexpr std::array<std::string_view, {}> global_scripts{{{{\n", global_script_hashes.size());
    for (const auto& entry : global_script_hashes) out += fmt::format("    {},\n", string_literal(entry));
    out += "}};\n\n";
    out += fmt::format("constexpr std::uint32_t seed = {};\n", hash.seed);
    out += fmt::format("constexpr std::array<std::int32_t, {}> slots{{{{", hash.slots.size());
    for (std::size_t i = 0; i < hash.slots.size(); ++i) {
        out += fmt::format("{}{}", i % 16 == 0 ? "\n    " : " ", hash.slots[i]);
        if (i + 1 < hash.slots.size()) out += ",";
    }
    out +=
        "\n}};\n\n"
        "std::size_t slot_of(std::string_view path) {\n"
        "    return static_cast<std::size_t>(asset_path_hash(path, seed) & (slots.size() - 1));\n"
        "}\n\n"
        "// The compiler checks the generator's claim that no two paths share a slot.\n"
        "constexpr bool every_path_has_its_own_slot() {\n"
        "    for (std::size_t i = 0; i < assets.size(); ++i) {\n"
        "        auto slot = asset_path_hash(assets[i].path, seed) & (slots.size() - 1);\n"
        "        if (slots[slot] != static_cast<std::int32_t>(i)) return false;\n"
        "    }\n"
        "    return true;\n"
        "}\n"
        "static_assert(every_path_has_its_own_slot());\n\n"
        "}  // namespace\n\n"
        "const EmbeddedAsset* find_embedded_asset(std::string_view path) {\n"
        "    std::int32_t index = slots[slot_of(path)];\n"
        "    if (index < 0) return nullptr;\n"
        "    const EmbeddedAsset& asset = assets[static_cast<std::size_t>(index)];\n"
        "    return asset.path == path ? &asset : nullptr;\n"
        "}\n\n"
        "std::span<const EmbeddedAsset> embedded_assets() { return assets; }\n\n"
        "std::span<const std::string_view> inline_script_hashes(std::string_view html_path) {\n"
        "    const EmbeddedAsset* asset = find_embedded_asset(html_path);\n"
        "    if (asset == nullptr) return {};\n"
        "    return asset_scripts[static_cast<std::size_t>(asset - assets.data())];\n"
        "}\n\n"
        "std::span<const std::string_view> global_script_hashes() { return global_scripts; }\n\n"
        "}  // namespace shop::shell\n";
    return out;
}

std::expected<std::vector<TableAsset>, std::string> read_table_assets(const fs::path& folder, int quality) {
    auto files = read_folder(folder);
    if (!files) return std::unexpected(files.error());
    std::vector<TableAsset> assets;
    for (auto& file : *files) {
        auto compressed = compress(file.path, file.bytes, quality);
        if (!compressed) return std::unexpected(compressed.error());
        TableAsset asset{file.path, std::move(*compressed), file.bytes.size(), {}};
        if (file.path.ends_with(".html")) {
            std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
            for (const auto& script : inline_scripts(text)) asset.script_hashes.push_back(script_hash_source(script));
        }
        assets.push_back(std::move(asset));
    }
    return assets;
}

std::expected<std::string, std::string> build_table_source(const fs::path& folder,
                                                           std::span<const fs::path> global_scripts) {
    auto assets = read_table_assets(folder);
    if (!assets) return std::unexpected(assets.error());
    if (assets->empty()) return std::unexpected(fmt::format("{} holds no files", folder.string()));

    std::vector<std::string> paths;
    for (const auto& asset : *assets) paths.push_back(asset.path);
    auto hash = find_perfect_hash(paths);
    if (!hash) return std::unexpected(hash.error());

    std::vector<std::string> global_hashes;
    for (const auto& script : global_scripts) {
        auto bytes = read_bytes(script);
        if (!bytes) return std::unexpected(bytes.error());
        global_hashes.push_back(
            script_hash_source({reinterpret_cast<const char*>(bytes->data()), bytes->size()}));
    }
    return table_source(*assets, *hash, global_hashes);
}

}  // namespace shop::shell::embed
