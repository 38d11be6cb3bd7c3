// Reads and writes the terminal role file; the role tag may stand anywhere
// among the keys, and is always written first.
#include "json/terminal_config_json.hpp"

#include <array>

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
