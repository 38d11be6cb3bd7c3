// Reads and writes the terminal role file; the role tag may stand anywhere
// among the keys, and is always written first.
#include "json/terminal_config_json.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace shop::json {

// The secondary's fields through the record framework, so key matching,
// presence and value refusals are those of every other record. The name makes
// the short-array refusal read "struct variant TerminalConfig::Secondary with
// 3 elements".
template <>
struct RecordSchema<SecondaryTerminal> {
    static constexpr std::string_view name = "variant TerminalConfig::Secondary";
    static const std::vector<Field<SecondaryTerminal>>& fields() {
        static const std::vector<Field<SecondaryTerminal>> list{
            field("primary_ip", &SecondaryTerminal::primary_ip),
            field("primary_port", &SecondaryTerminal::primary_port),
            field("device_token", &SecondaryTerminal::device_token, /*secret=*/true),
        };
        return list;
    }
};

namespace {

constexpr std::array<std::string_view, 2> role_texts{"primary", "secondary"};
constexpr std::string_view tagged_expectation = "internally tagged enum TerminalConfig";

enum class Role { Primary, Secondary };

ReadResult<Role> read_role(const Value& value) {
    if (!value.is_string()) return read_error(invalid_type(value, "variant identifier"));
    const auto& text = value.as_string();
    if (text == role_texts[0]) return Role::Primary;
    if (text == role_texts[1]) return Role::Secondary;
    return read_error(unknown_variant(text, role_texts));
}

ReadResult<TerminalConfig> from_object(const Object& object) {
    const auto tag = object.find("role");
    if (tag == object.end()) return read_error(missing_field("role"));
    auto role = read_role(tag->second);
    if (!role) return std::unexpected(role.error());
    if (*role == Role::Primary) return TerminalConfig{PrimaryTerminal{}};
    // "role" is no field of the secondary, so the record reader passes over it.
    auto secondary = read_record_object<SecondaryTerminal>(object);
    if (!secondary) return std::unexpected(secondary.error());
    return TerminalConfig{std::move(*secondary)};
}

ReadResult<TerminalConfig> from_array(const Array& items) {
    if (items.empty()) return read_error(missing_field("role"));
    auto role = read_role(items.front());
    if (!role) return std::unexpected(role.error());
    const Array fields(items.begin() + 1, items.end());
    if (*role == Role::Primary) {
        if (!fields.empty()) return read_error(invalid_length(fields.size(), "fewer elements in array"));
        return TerminalConfig{PrimaryTerminal{}};
    }
    auto secondary = read_record_array<SecondaryTerminal>(fields);
    if (!secondary) return std::unexpected(secondary.error());
    return TerminalConfig{std::move(*secondary)};
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
        ++pos;
    }
    return pos;
}

// `pos` is at an opening quote; the result is just past the closing one.
std::size_t skip_string(std::string_view text, std::size_t pos) {
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\') ++pos;
        else if (text[pos] == '"') return pos + 1;
    }
    return text.size();
}

// Just past the well-formed value that starts at `pos`.
std::size_t skip_value(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return pos;
    if (text[pos] == '"') return skip_string(text, pos);
    if (text[pos] == '{' || text[pos] == '[') {
        int depth = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '"') {
                pos = skip_string(text, pos);
                continue;
            }
            ++pos;
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return pos;
        }
        return pos;
    }
    // A number or a literal runs up to the next delimiter.
    while (pos < text.size() && std::string_view(",}] \t\n\r").find(text[pos]) == std::string_view::npos) ++pos;
    return pos;
}

// The keys of the outermost object as written, repeats included. The parsed
// value keeps only the last of a repeated key, which would let a file with
// two addresses through; `text` has already parsed, so it is well formed.
std::vector<std::string> top_level_keys(std::string_view text) {
    std::vector<std::string> keys;
    std::size_t pos = skip_space(text, 0);
    if (pos >= text.size() || text[pos] != '{') return keys;
    pos = skip_space(text, pos + 1);
    while (pos < text.size() && text[pos] == '"') {
        const std::size_t end = skip_string(text, pos);
        // The key's escapes are decoded as the parser decoded them.
        if (auto key = parse(text.substr(pos, end - pos)); key && key->is_string()) keys.push_back(key->as_string());
        pos = skip_space(text, end);
        if (pos < text.size() && text[pos] == ':') pos = skip_space(text, pos + 1);
        pos = skip_space(text, skip_value(text, pos));
        if (pos >= text.size() || text[pos] != ',') break;
        pos = skip_space(text, pos + 1);
    }
    return keys;
}

// "role" may occur once; a secondary's own fields once each. A primary
// ignores every other key, repeated or not.
std::optional<std::string> repeated_known_key(std::string_view text, const Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto keys = top_level_keys(text);
    const auto repeated = [&](std::string_view key) { return std::ranges::count(keys, key) > 1; };
    if (repeated("role")) return duplicate_field("role");
    const Value* role = value.find("role");
    if (!role || !role->is_string() || role->as_string() != role_texts[1]) return std::nullopt;
    for (const auto& field : RecordSchema<SecondaryTerminal>::fields()) {
        if (repeated(field.key)) return duplicate_field(field.key);
    }
    return std::nullopt;
}

}  // namespace

ReadResult<TerminalConfig> read_terminal_config(const Value& value) {
    if (value.is_object()) return from_object(value.as_object());
    if (value.is_array()) return from_array(value.as_array());
    return read_error(invalid_type(value, tagged_expectation));
}

ReadResult<TerminalConfig> read_terminal_config_text(std::string_view text) {
    ParseError error;
    auto value = parse(text, &error);
    if (!value) return read_error(fmt::format("{} at line {} column {}", error.message, error.line, error.column));
    if (auto repeated = repeated_known_key(text, *value)) return read_error(std::move(*repeated));
    return read_terminal_config(*value);
}

std::string write_terminal_config(const TerminalConfig& config) {
    if (std::holds_alternative<PrimaryTerminal>(config)) return "{\n  \"role\": \"primary\"\n}";
    const auto& secondary = std::get<SecondaryTerminal>(config);
    return fmt::format("{{\n  \"role\": \"secondary\",\n  \"primary_ip\": {},\n  \"primary_port\": {},\n"
                       "  \"device_token\": {}\n}}",
                       quote(secondary.primary_ip), secondary.primary_port,
                       secondary.device_token ? quote(*secondary.device_token) : std::string("null"));
}

}  // namespace shop::json
