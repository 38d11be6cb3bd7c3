// The terminal role file: the tag anywhere among the keys, the secondary's
// fields and their refusals, the token kept out of messages, and the
// indented form written back.
#include "json/terminal_config_json.hpp"

#include <gtest/gtest.h>

namespace shop {
namespace {

// One row of the read table: a label for failure output, the text handed to the reader, and what
// reading it must give.
struct RoleCase {
    const char* name;
    const char* text;
    // Which alternative is held decides the branch taken in the loop below: a TerminalConfig means
    // the text must read, a string means it must be refused with exactly that message.
    std::variant<TerminalConfig, std::string> expected;  // the role, or the refusal
};

// Builds a secondary role from positional values so the table rows stay short; the designated
// initialisers fix the field order as primary_ip, primary_port, device_token.
SecondaryTerminal secondary(std::string ip, std::uint16_t port, std::optional<std::string> token) {
    return SecondaryTerminal{.primary_ip = std::move(ip), .primary_port = port, .device_token = std::move(token)};
}

// Covers both shapes the reader takes. The first is an object whose role key may come after the
// fields and whose unknown keys are skipped. The second is an array whose first element names the
// role and whose remaining elements fill the secondary's fields by position.
TEST(TerminalConfigJson, ReadsTheRoleFile) {
    // In the token refusals the offending value shows as *** rather than itself, so a token never
    // reaches a message. token_sorts_first has primary_ip and device_token both of the wrong type
    // yet expects the token's refusal, so the token is judged first. Array lengths count the
    // elements after the role: ["secondary","a"] reports 1 where 3 are expected. The array form
    // needs the token slot even when that slot holds null.
    const RoleCase cases[] = {
        {"primary", R"({"role":"primary"})", PrimaryTerminal{}},
        {"primary_ignores_other_keys", R"({"role":"primary","primary_ip":5})", PrimaryTerminal{}},
        {"role_after_fields", R"({"primary_ip":"10.0.0.2","role":"secondary","primary_port":8080})",
         secondary("10.0.0.2", 8080, std::nullopt)},
        {"token_null", R"({"role":"secondary","primary_ip":"a","primary_port":1,"device_token":null})",
         secondary("a", 1, std::nullopt)},
        {"token", R"({"role":"secondary","primary_ip":"a","primary_port":65535,"device_token":"tok","x":[]})",
         secondary("a", 65535, "tok")},
        {"array_primary", R"(["primary"])", PrimaryTerminal{}},
        {"array_secondary", R"(["secondary","a",9,"tok"])", secondary("a", 9, "tok")},
        {"role_capitalised", R"({"role":"Primary"})",
         std::string("unknown variant `Primary`, expected `primary` or `secondary`")},
        {"role_number", R"({"role":5})", std::string("invalid type: integer `5`, expected variant identifier")},
        {"no_role", "{}", std::string("missing field `role`")},
        {"empty_array", "[]", std::string("missing field `role`")},
        {"no_address", R"({"role":"secondary"})", std::string("missing field `primary_ip`")},
        {"no_port", R"({"role":"secondary","primary_ip":"a"})", std::string("missing field `primary_port`")},
        {"port_too_high", R"({"role":"secondary","primary_ip":"a","primary_port":65536})",
         std::string("invalid value: integer `65536`, expected u16")},
        {"token_number", R"({"role":"secondary","primary_ip":"a","primary_port":1,"device_token":73519})",
         std::string("invalid type: integer `***`, expected a string")},
        {"token_sorts_first", R"({"role":"secondary","primary_ip":1,"primary_port":1,"device_token":true})",
         std::string("invalid type: boolean `***`, expected a string")},
        {"array_short", R"(["secondary","a"])",
         std::string("invalid length 1, expected struct variant TerminalConfig::Secondary with 3 elements")},
        {"array_token_needed", R"(["secondary","a",1])",
         std::string("invalid length 2, expected struct variant TerminalConfig::Secondary with 3 elements")},
        {"array_too_long", R"(["secondary","a",1,null,0])",
         std::string("invalid length 4, expected fewer elements in array")},
        {"array_primary_too_long", R"(["primary",1])",
         std::string("invalid length 1, expected fewer elements in array")},
        {"string", R"("primary")",
         std::string(R"(invalid type: string "primary", expected internally tagged enum TerminalConfig)")},
        {"null", "null", std::string("invalid type: null, expected internally tagged enum TerminalConfig")},
        {"not_json", R"({"role":)", std::string("EOF while parsing a value at line 1 column 8")},
    };
    for (const auto& c : cases) {
        auto read = json::read_terminal_config_text(c.text);
        if (const auto* config = std::get_if<TerminalConfig>(&c.expected)) {
            // ASSERT ends the whole test at the first row that fails to read, so *read below is
            // never reached on an error; the error text is printed to show why.
            ASSERT_TRUE(read) << c.name << ": " << read.error();
            EXPECT_EQ(*read, *config) << c.name;
        } else {
            // The refusal must match character for character, positions included.
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error(), std::get<std::string>(c.expected)) << c.name;
        }
    }
}

// Checks the written form: two-space indent, the role first, then the secondary's fields in
// declaration order, with an absent token written as null rather than left out. Each expected text
// is also read back and must equal the value written.
TEST(TerminalConfigJson, WritesIndentedWithTheRoleFirst) {
    // The token tok"en checks escaping, since the quote must come out as \" inside the written
    // string; port 0 with nullopt checks the lowest port and the null token.
    const std::pair<TerminalConfig, const char*> cases[] = {
        {PrimaryTerminal{}, "{\n  \"role\": \"primary\"\n}"},
        {secondary("192.168.1.20", 47800, "tok\"en"),
         "{\n  \"role\": \"secondary\",\n  \"primary_ip\": \"192.168.1.20\",\n  \"primary_port\": 47800,\n"
         "  \"device_token\": \"tok\\\"en\"\n}"},
        {secondary("a", 0, std::nullopt),
         "{\n  \"role\": \"secondary\",\n  \"primary_ip\": \"a\",\n  \"primary_port\": 0,\n"
         "  \"device_token\": null\n}"},
    };
    for (const auto& [config, text] : cases) {
        EXPECT_EQ(json::write_terminal_config(config), text);
        // Reading the written text back closes the round trip, so a change to the writer that the
        // reader cannot parse fails here.
        auto back = json::read_terminal_config_text(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, config);
    }
}

}  // namespace
}  // namespace shop
