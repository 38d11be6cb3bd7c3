// The terminal set-up commands through the window's dispatcher on a terminal
// without state, over a role file in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_test_support.hpp"
#include "commands/dispatcher.hpp"
#include "commands/terminal_host.hpp"

namespace shop::commands {
namespace {

namespace fs = std::filesystem;
using testing::arguments;

// Success replies carry JSON null, which is what confirm_primary_setup and save_secondary_config
// answer when they succeed.
const json::Reply null_reply = json::success_reply("null");
// The exact bytes of a primary role file. Tests compare whole files against them, so any change in
// indentation or trailing newline in the writer breaks those checks.
const std::string primary_bytes = "{\n  \"role\": \"primary\"\n}";

// Each failure path is chosen by setting one of the optional errors before a call. init_calls
// records how often the command asked for initialisation, including the failed attempts.
class FakeTerminalHost final : public TerminalHost {
public:
    explicit FakeTerminalHost(fs::path folder) : folder(std::move(folder)) {}

    [[nodiscard]] std::expected<fs::path, std::string> config_folder() const override {
        // Once folder_error is set, every lookup fails with that text, and the commands are
        // expected to pass it on unchanged.
        if (folder_error) return std::unexpected(*folder_error);
        return folder;
    }

    std::expected<void, std::string> init_primary_terminal() override {
        // The count goes up before the error check, so a failed initialisation still counts as one
        // call.
        ++init_calls;
        if (init_error) return std::unexpected(*init_error);
        return {};
    }

    fs::path folder;
    std::optional<std::string> folder_error;
    std::optional<std::string> init_error;
    int init_calls = 0;
};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members initialise in declaration order. temp_ must exist before host_ builds its path from it,
// and host_ must exist before dispatcher_ takes its address.
class TerminalCommandsTest : public ::testing::Test {
protected:
    json::Reply call(std::string_view command, std::string_view args = "{}") {
        // The call is made as the window caller. A command the table does not know only fails the
        // expectation, and its reply is still returned, so the test goes on.
        auto answer = dispatcher_.dispatch(command, nullptr, Caller::window(), arguments(args));
        EXPECT_TRUE(answer.found) << command;
        return answer.reply;
    }

    fs::path role_file() const { return host_.folder / "terminal_config.json"; }

    void write_role_file(const std::string& bytes) {
        // The host's folder does not exist at the start of a test, so it is created before the
        // file is written. trunc replaces any earlier contents.
        fs::create_directories(host_.folder);
        std::ofstream(role_file(), std::ios::binary | std::ios::trunc) << bytes;
    }

    db::testing::TempFolder temp_;
    // The folder lies under the temporary one but is never created by the fixture, so tests can
    // check whether a command created it.
    FakeTerminalHost host_{temp_.path() / "com.velmor.app"};
    // The dispatcher is given the window's command table and this host. Every command under test
    // reaches the fake through it.
    Dispatcher dispatcher_{CommandTable::window(), {}, &host_};
};

TEST_F(TerminalCommandsTest, WithoutARoleFileTheTerminalIsAPrimaryStillToBeSetUp) {
    EXPECT_EQ(call("get_terminal_config"), json::success_reply(R"({"role":"primary"})"));
    EXPECT_EQ(call("needs_terminal_setup"), json::success_reply("true"));
    // Reading creates nothing.
    EXPECT_FALSE(fs::exists(host_.folder));
}

// The role is written first and initialisation is asked for afterwards. Once the file says
// primary, set-up is no longer needed.
TEST_F(TerminalCommandsTest, ConfirmingThePrimaryWritesTheRoleThenInitialises) {
    EXPECT_EQ(call("confirm_primary_setup"), null_reply);
    EXPECT_EQ(host_.init_calls, 1);
    EXPECT_EQ(read_bytes(role_file()), primary_bytes);
    EXPECT_EQ(call("needs_terminal_setup"), json::success_reply("false"));
    EXPECT_EQ(call("get_terminal_config"), json::success_reply(R"({"role":"primary"})"));

    // The host keeps the initialisation to one per process; the command asks each time.
    EXPECT_EQ(call("confirm_primary_setup"), null_reply);
    // The second confirmation calls the host again even though the file already says primary, so
    // the command does not skip initialisation on its own.
    EXPECT_EQ(host_.init_calls, 2);
}

TEST_F(TerminalCommandsTest, AFailedInitialisationIsTheReplyAndTheRoleStaysWritten) {
    // An existing secondary file shows that the confirmation overwrites it with the primary role
    // before the initialisation fails.
    write_role_file(R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":8420})");
    host_.init_error = "failed to open database: disk I/O error";
    // The host's error text becomes the failure reply as it is, with no prefix added.
    EXPECT_EQ(call("confirm_primary_setup"), json::failure_reply("failed to open database: disk I/O error"));
    EXPECT_EQ(host_.init_calls, 1);
    EXPECT_EQ(read_bytes(role_file()), primary_bytes);
    EXPECT_EQ(call("needs_terminal_setup"), json::success_reply("false"));
}

TEST_F(TerminalCommandsTest, AFailedSaveStopsBeforeTheInitialisation) {
    // A plain file where the folder should be.
    std::ofstream(host_.folder) << "x";
    // With a plain file now standing where a folder should be, creating the role file's folder has
    // to fail.
    host_.folder /= "inner";
    const auto reply = call("confirm_primary_setup");
    // A save failure carries the repository prefix. Because it stops the command, init_calls stays
    // at 0.
    EXPECT_EQ(reply, json::failure_reply("repository error: failed to create config directory: Not a directory"));
    EXPECT_EQ(host_.init_calls, 0);
}

// Values are stored untrimmed, 65535 is accepted as a port and an empty token is accepted. Each
// save makes the terminal a secondary without asking the host to initialise.
TEST_F(TerminalCommandsTest, SavingASecondaryKeepsItsValuesAsTyped) {
    struct Case {
        const char* name;
        const char* input;
        const char* reply;  // of get_terminal_config afterwards
    };
    const Case cases[] = {
        {"address_with_blanks", R"({"primary_ip":" 192.168.1.5 ","primary_port":8420,"device_token":"tok-1"})",
         R"({"role":"secondary","primary_ip":" 192.168.1.5 ","primary_port":8420,"device_token":"tok-1"})"},
        {"empty_token", R"({"primary_ip":"10.0.0.2","primary_port":65535,"device_token":""})",
         R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":65535,"device_token":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The doubled braces in the format string become literal braces, so each case's input is
        // wrapped as the value of the "input" key.
        EXPECT_EQ(call("save_secondary_config", fmt::format(R"({{"input":{}}})", c.input)), null_reply);
        EXPECT_EQ(call("get_terminal_config"), json::success_reply(c.reply));
        EXPECT_EQ(call("needs_terminal_setup"), json::success_reply("false"));
    }
    EXPECT_EQ(host_.init_calls, 0);

    // The token is replied plain but kept sealed.
    ASSERT_EQ(call("save_secondary_config", R"({"input":{"primary_ip":"a","primary_port":1,"device_token":"tok-1"}})"),
              null_reply);
    // The plain token must not appear anywhere in the raw file bytes.
    EXPECT_EQ(read_bytes(role_file()).find("tok-1"), std::string::npos);

    // An older file without a token replies null for it.
    write_role_file(R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":8420})");
    // A secondary file with no token field still reads back, with device_token given as null.
    EXPECT_EQ(call("get_terminal_config"),
              json::success_reply(R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":8420,"device_token":null})"));
}

TEST_F(TerminalCommandsTest, RefusedSecondariesLeaveTheRoleFileAlone) {
    // Arguments that do not parse get this prefix. Parsed input that fails validation is answered
    // with "invalid input:" instead.
    const std::string invalid_args = "invalid args `input` for command `save_secondary_config`: ";
    struct Case {
        const char* name;
        const char* args;
        std::string error;
    };
    // Port 0 parses and is then refused by validation, while 70000 is above the 65535 limit of a
    // u16 and is refused while parsing. A missing or non-text token and a missing input key are
    // also parse failures.
    const Case cases[] = {
        // The address is checked first, so its message comes alone.
        {"blank_address_and_port_zero", R"({"input":{"primary_ip":"  \t ","primary_port":0,"device_token":"t"}})",
         "invalid input: a Secondary terminal needs the Primary's IP address"},
        {"port_zero", R"({"input":{"primary_ip":"10.0.0.2","primary_port":0,"device_token":"t"}})",
         "invalid input: a Secondary terminal needs a valid port number"},
        {"port_out_of_range", R"({"input":{"primary_ip":"10.0.0.2","primary_port":70000,"device_token":"t"}})",
         invalid_args + "invalid value: integer `***`, expected u16"},
        {"token_missing", R"({"input":{"primary_ip":"10.0.0.2","primary_port":8420}})",
         invalid_args + "missing field `device_token`"},
        {"token_not_text", R"({"input":{"primary_ip":"10.0.0.2","primary_port":8420,"device_token":918273}})",
         invalid_args + "invalid type: integer `***`, expected a string"},
        {"no_input", "{}", invalid_args + "command save_secondary_config missing required key input"},
    };
    // The file starts as primary, so any write by a refused save would show as changed bytes.
    write_role_file(primary_bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("save_secondary_config", c.args), json::failure_reply(c.error));
        EXPECT_EQ(read_bytes(role_file()), primary_bytes);
    }
}

TEST_F(TerminalCommandsTest, ACorruptRoleFileIsReportedAndCanBeOverwritten) {
    write_role_file("not json");
    // Set-up counts as done as soon as a role file exists, even when it cannot be read.
    EXPECT_EQ(call("needs_terminal_setup"), json::success_reply("false"));
    const auto reply = call("get_terminal_config");
    EXPECT_FALSE(reply.ok);
    // Only the prefix is checked, since the text after it comes from the JSON parser.
    EXPECT_TRUE(reply.text.starts_with("repository error: terminal config file is corrupt: ")) << reply.text;

    // Saving does not read the old file, so a corrupt one is simply replaced.
    EXPECT_EQ(call("save_secondary_config", R"({"input":{"primary_ip":"10.0.0.2","primary_port":8420,"device_token":""}})"),
              null_reply);
    EXPECT_EQ(call("get_terminal_config"),
              json::success_reply(R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":8420,"device_token":""})"));

    // Valid JSON without a role still counts as corrupt, and confirming the primary overwrites it
    // as well.
    write_role_file("{}");
    EXPECT_EQ(call("get_terminal_config"),
              json::failure_reply("repository error: terminal config file is corrupt: missing field `role`"));
    EXPECT_EQ(call("confirm_primary_setup"), null_reply);
    EXPECT_EQ(read_bytes(role_file()), primary_bytes);
}

TEST_F(TerminalCommandsTest, WithoutAFolderTheCommandsFailWithTheLookupsText) {
    const std::string secondary_args = R"({"input":{"primary_ip":"10.0.0.2","primary_port":8420,"device_token":""}})";
    const std::vector<std::pair<std::string, std::string>> calls{
        {"get_terminal_config", "{}"},
        {"needs_terminal_setup", "{}"},
        {"confirm_primary_setup", "{}"},
        {"save_secondary_config", secondary_args},
    };

    // All four commands fail at the folder lookup and reply with the host's text unchanged.
    host_.folder_error = "cannot find the user's data folder: HOME is not set";
    for (const auto& [command, args] : calls) {
        SCOPED_TRACE(command);
        EXPECT_EQ(call(command, args), json::failure_reply("cannot find the user's data folder: HOME is not set"));
    }

    // A dispatcher built with no host answers every terminal command with the same refusal.
    const Dispatcher without_host;
    for (const auto& [command, args] : calls) {
        SCOPED_TRACE(command);
        const auto answer = without_host.dispatch(command, nullptr, Caller::window(), arguments(args));
        EXPECT_EQ(answer.reply, json::failure_reply("terminal set-up is not available here"));
    }
    EXPECT_EQ(host_.init_calls, 0);
    // Because every command stopped at the lookup, the host was never asked to initialise and no
    // folder was created.
    EXPECT_FALSE(fs::exists(host_.folder));
}

}  // namespace
}  // namespace shop::commands
