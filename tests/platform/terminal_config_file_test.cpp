// The role file on disk: its exact bytes and modes, the sealed device token
// and its key, the strict reader as load sees it, and saves that fail
// without touching the file already there.
#include "platform/terminal_config_file.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "db/db_test_support.hpp"
#include "json/terminal_config_json.hpp"
#include "platform/failing_writer.hpp"

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

// The exact bytes of a primary save: two-space indentation and no newline after the closing brace,
// 23 bytes in all, which the second test checks before it relies on them.
const std::string primary_bytes = "{\n  \"role\": \"primary\"\n}";

// Keeps std::nullopt and an empty token apart: the tests expect nullopt to be written as null, and
// an empty string to be written as "" without sealing and without needing a key.
SecondaryTerminal secondary(std::string ip, std::uint16_t port, std::optional<std::string> token) {
    return SecondaryTerminal{.primary_ip = std::move(ip), .primary_port = port, .device_token = std::move(token)};
}

// Reads the file as raw bytes, so line endings and a leading byte order mark are compared exactly;
// a file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file if needed and truncates it, but leaves the mode of an existing file alone,
// which lets a test set an older, wider mode before a save.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Keeps all twelve permission bits, so a set-id or sticky bit would fail a 0600 check; a path that
// cannot be stat'ed gives 0, which never equals an expected mode.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Only the folder's top level is listed, and as a set, so order does not matter; the tests compare
// it to prove that no key or temporary file is left behind.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Each test gets a fresh temporary folder; store() builds a new TerminalConfigFile on every call,
// so a load never sees state kept from an earlier save.
class TerminalConfigFileTest : public ::testing::Test {
protected:
    fs::path role_path() const { return folder_.path() / terminal_config_file_name; }
    fs::path key_path() const { return folder_.path() / terminal_token_key_file_name; }
    TerminalConfigFile store() const { return TerminalConfigFile(role_path()); }

    // An ASSERT inside a helper ends only the helper, so the calling test carries on after a
    // failed save and reports its own checks too.
    void save_ok(const TerminalConfig& config) const {
        auto file = store();
        auto saved = file.save(config);
        ASSERT_TRUE(saved) << saved.error().display();
    }

    // Records the failure but still returns a default config, so the caller's comparisons run and
    // report what differs.
    TerminalConfig load_ok() const {
        auto file = store();
        auto loaded = file.load();
        if (!loaded) ADD_FAILURE() << loaded.error().display();
        return loaded.value_or(TerminalConfig{});
    }

    // The token text as the file holds it.
    std::string stored_token() const {
        // Parses the bytes with the JSON reader alone, without load, so a sealed token comes back
        // as the stored text instead of being opened.
        auto read = json::read_terminal_config_text(read_bytes(role_path()));
        // The fallback strings can never start with the sealed prefix, so a file that fails to
        // parse also fails the prefix checks.
        if (!read || !std::holds_alternative<SecondaryTerminal>(*read)) return "(no secondary in the file)";
        return std::get<SecondaryTerminal>(*read).device_token.value_or("(null)");
    }

    db::testing::TempFolder folder_;
};

TEST_F(TerminalConfigFileTest, MissingFileIsAPrimaryWithoutARole) {
    auto file = store();
    EXPECT_FALSE(file.exists());
    // A missing role file is not an error: load gives a PrimaryTerminal, and the role is read as
    // absent.
    EXPECT_EQ(load_ok(), TerminalConfig{PrimaryTerminal{}});
    // Loading a missing file creates nothing, not even the key.
    EXPECT_TRUE(names_in(folder_.path()).empty());

    // A folder that is not there reads the same and is not created.
    TerminalConfigFile nowhere(folder_.path() / "absent" / terminal_config_file_name);
    EXPECT_FALSE(nowhere.exists());
    // The folder that should hold the file is missing as well, and load still gives a primary and
    // creates no folders.
    EXPECT_EQ(nowhere.load(), TerminalConfig{PrimaryTerminal{}});
    EXPECT_FALSE(fs::exists(folder_.path() / "absent"));
}

TEST_F(TerminalConfigFileTest, WritesTheExactFormsOwnerOnly) {
    // The third case shows that spaces around the address are written unchanged and that an empty
    // token is stored as "" in the clear.
    const std::pair<TerminalConfig, std::string> cases[] = {
        {PrimaryTerminal{}, primary_bytes},
        {secondary("192.168.1.5", 8420, std::nullopt),
         "{\n  \"role\": \"secondary\",\n  \"primary_ip\": \"192.168.1.5\",\n  \"primary_port\": 8420,\n"
         "  \"device_token\": null\n}"},
        {secondary(" 10.0.0.7 ", 1, ""),
         "{\n  \"role\": \"secondary\",\n  \"primary_ip\": \" 10.0.0.7 \",\n  \"primary_port\": 1,\n"
         "  \"device_token\": \"\"\n}"},
    };
    ASSERT_EQ(cases[0].second.size(), 23u);
    for (const auto& [config, bytes] : cases) {
        SCOPED_TRACE(bytes);
        // An older, wider mode does not survive the save.
        write_bytes(role_path(), "old");
        fs::permissions(role_path(), fs::perms(0644));
        save_ok(config);
        EXPECT_EQ(read_bytes(role_path()), bytes);
        // The save ends with the role file at 0600 even though the file existed before with group
        // and other read bits.
        EXPECT_EQ(mode_of(role_path()), 0600u);
        EXPECT_EQ(load_ok(), config);
        EXPECT_TRUE(store().exists());
        // No token to seal, so no key, and no temporary file left behind.
        EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{terminal_config_file_name});
    }
}

TEST_F(TerminalConfigFileTest, SealsANonEmptyTokenUnderAnOwnerOnlyKey) {
    const std::string token = "8f3c2e1d9a7b6c5d4e3f2a1b0c9d8e7f";
    save_ok(secondary("192.168.1.5", 8420, token));

    const std::string bytes = read_bytes(role_path());
    // The plain token must not appear anywhere in the bytes, not only in the token field.
    EXPECT_EQ(bytes.find(token), std::string::npos);
    const std::string sealed = stored_token();
    // The reader-level view is the stored text, which must carry the versioned sealed prefix.
    EXPECT_TRUE(sealed.starts_with("sealed:v1:")) << sealed;
    // The form is the plain one with the sealed text in the token's place.
    EXPECT_EQ(bytes, json::write_terminal_config(secondary("192.168.1.5", 8420, sealed)));
    EXPECT_EQ(mode_of(role_path()), 0600u);
    EXPECT_EQ(mode_of(key_path()), 0600u);
    // The key is 32 bytes of raw data, also owner-only.
    EXPECT_EQ(fs::file_size(key_path()), 32u);
    // Load opens the sealed text again and returns the token as it was given.
    EXPECT_EQ(load_ok(), TerminalConfig{secondary("192.168.1.5", 8420, token)});

    // The key is made once; every save seals under a fresh nonce.
    const std::string key = read_bytes(key_path());
    save_ok(secondary("192.168.1.5", 8420, token));
    EXPECT_EQ(read_bytes(key_path()), key);
    // The same token under the same key still gives different sealed text from one save to the
    // next.
    EXPECT_NE(stored_token(), sealed);
    EXPECT_EQ(load_ok(), TerminalConfig{secondary("192.168.1.5", 8420, token)});
    // Exactly two files: the role file and its key, with no temporary files left.
    EXPECT_EQ(names_in(folder_.path()),
              (std::set<std::string>{terminal_config_file_name, terminal_token_key_file_name}));
}

TEST_F(TerminalConfigFileTest, PlainTokenOfAnOlderFileReadsAndTheNextSaveSealsIt) {
    // A compact one-line file whose token is plain text, in the form of a file written before
    // sealing.
    write_bytes(role_path(), R"({"role":"secondary","primary_ip":"10.0.0.2","primary_port":8420,"device_token":"abc123"})");
    const auto older = load_ok();
    // A plain token is accepted on load as it is, without an error and without a key.
    EXPECT_EQ(older, TerminalConfig{secondary("10.0.0.2", 8420, "abc123")});

    // Saving the loaded config again is enough to seal the token.
    save_ok(older);
    EXPECT_EQ(read_bytes(role_path()).find("abc123"), std::string::npos);
    EXPECT_TRUE(stored_token().starts_with("sealed:v1:"));
    EXPECT_EQ(load_ok(), older);
}

TEST_F(TerminalConfigFileTest, SealedTokenThatCannotBeOpenedFailsTheLoad) {
    const std::string token = "a-very-secret-device-token";
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& role, const fs::path& key);
        const char* reason;
    };
    // Each case spoils the key or the role file after a good save, and names a phrase the load
    // error must contain.
    const Case cases[] = {
        {"key_missing", [](const fs::path&, const fs::path& key) { fs::remove(key); }, "is missing"},
        {"key_of_another_user",
         [](const fs::path&, const fs::path& key) { write_bytes(key, std::string(32, 'x')); },
         "was sealed with a key other than"},
        {"key_cut_short", [](const fs::path&, const fs::path& key) { write_bytes(key, "short"); }, "is damaged"},
        {"key_is_a_folder",
         [](const fs::path&, const fs::path& key) {
             fs::remove(key);
             fs::create_directory(key);
         },
         "is not a file"},
        {"sealed_text_garbled",
         [](const fs::path& role, const fs::path&) {
             // The token has the sealed prefix, but what follows it cannot be decoded.
             write_bytes(role, R"({"role":"secondary","primary_ip":"a","primary_port":1,)"
                               R"("device_token":"sealed:v1:not base64!"})");
         },
         "the sealed device token is damaged"},
        {"sealed_text_too_short",
         [](const fs::path& role, const fs::path&) {
             // The text after the prefix decodes, but it is too short to be a sealed token.
             write_bytes(role, R"({"role":"secondary","primary_ip":"a","primary_port":1,)"
                               R"("device_token":"sealed:v1:AAAA"})");
         },
         "the sealed device token is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all is used because the folder case leaves a directory where the key goes;
        // clearing it lets the next save make a fresh key.
        fs::remove_all(key_path());
        save_ok(secondary("10.0.0.2", 8420, token));
        c.spoil(role_path(), key_path());
        // Taken after the spoiling, so the final check shows that a failed load does not rewrite
        // or repair the role file.
        const std::string before = read_bytes(role_path());

        auto file = store();
        EXPECT_TRUE(file.exists());
        auto loaded = file.load();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, CoreError::Kind::Repository);
        EXPECT_TRUE(loaded.error().message.starts_with("failed to read terminal config: ")) << loaded.error().message;
        EXPECT_NE(loaded.error().message.find(c.reason), std::string::npos) << loaded.error().message;
        // Neither the token nor the sealed text may appear in the error message.
        EXPECT_EQ(loaded.error().message.find(token), std::string::npos);
        EXPECT_EQ(loaded.error().message.find("sealed:v1:"), std::string::npos);
        EXPECT_EQ(read_bytes(role_path()), before);
    }
}

TEST_F(TerminalConfigFileTest, ADamagedKeyIsReplacedAndAnUnusableOneStopsTheSave) {
    // A key of the wrong length opens nothing, so nothing is lost by a new one.
    write_bytes(key_path(), "short");
    // The save replaces the short key with a new 32-byte key instead of failing.
    save_ok(secondary("10.0.0.2", 8420, "tok"));
    EXPECT_EQ(fs::file_size(key_path()), 32u);
    EXPECT_EQ(mode_of(key_path()), 0600u);
    EXPECT_EQ(load_ok(), TerminalConfig{secondary("10.0.0.2", 8420, "tok")});

    // A folder in the key's place is left alone, and so is the role file.
    save_ok(PrimaryTerminal{});
    fs::remove(key_path());
    fs::create_directory(key_path());
    auto file = store();
    auto saved = file.save(secondary("10.0.0.2", 8420, "tok"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.starts_with("failed to serialize terminal config: ")) << saved.error().message;
    // The token in its quoted JSON form must not leak into the error.
    EXPECT_EQ(saved.error().message.find("tok\""), std::string::npos);
    EXPECT_EQ(read_bytes(role_path()), primary_bytes);
    // Without a token to seal the key is not needed.
    save_ok(secondary("10.0.0.2", 8420, ""));
    EXPECT_EQ(load_ok(), TerminalConfig{secondary("10.0.0.2", 8420, "")});
}

TEST_F(TerminalConfigFileTest, LoadReadsTheFileStrictly) {
    const std::string corrupt = "terminal config file is corrupt: ";
    struct Case {
        const char* name;
        std::string text;
        std::variant<TerminalConfig, std::string> expected;  // the role, or the whole message
    };
    // Duplicates of unknown keys and repeats inside nested values are accepted; a record's own
    // fields may appear only once.
    const Case cases[] = {
        {"key_order_free_token_optional", R"({"primary_port": 8420, "role": "secondary", "primary_ip": "192.168.1.5"})",
         secondary("192.168.1.5", 8420, std::nullopt)},
        {"primary_ignores_extra_keys", R"({"role": "primary", "primary_ip": "x"})", PrimaryTerminal{}},
        {"primary_ignores_repeated_extra_keys", R"({"primary_ip": 1, "role": "primary", "primary_ip": 2})",
         PrimaryTerminal{}},
        {"secondary_ignores_extra_keys", R"({"role":"secondary","primary_ip":"a","primary_port":1,"x":{"y":[1,"}"]}})",
         secondary("a", 1, std::nullopt)},
        {"nested_repeats_are_not_the_record's", R"({"x":{"role":1,"role":2},"role":"primary"})", PrimaryTerminal{}},
        {"port_zero_reads", R"({"role":"secondary","primary_ip":"a","primary_port":0})", secondary("a", 0, std::nullopt)},
        {"token_null", R"({"role":"secondary","primary_ip":"a","primary_port":1,"device_token":null})",
         secondary("a", 1, std::nullopt)},
        {"surrounding_whitespace", " \n{\"role\":\"primary\"}\n\t ", PrimaryTerminal{}},
        {"no_role", "{}", corrupt + "missing field `role`"},
        {"wrong_case", R"({"role": "Primary"})", corrupt + "unknown variant `Primary`, expected `primary` or `secondary`"},
        {"port_too_high", R"({"role":"secondary","primary_ip":"a","primary_port":70000})",
         corrupt + "invalid value: integer `70000`, expected u16"},
        {"port_negative", R"({"role":"secondary","primary_ip":"a","primary_port":-1})",
         corrupt + "invalid value: integer `-1`, expected u16"},
        {"port_not_integer", R"({"role":"secondary","primary_ip":"a","primary_port":8420.0})",
         corrupt + "invalid type: floating point `8420.0`, expected u16"},
        {"no_address", R"({"role":"secondary","primary_port":1})", corrupt + "missing field `primary_ip`"},
        {"address_not_text", R"({"role":"secondary","primary_ip":5,"primary_port":1})",
         corrupt + "invalid type: integer `5`, expected a string"},
        {"address_twice", R"({"role":"secondary","primary_ip":"a","primary_port":1,"primary_ip":"b"})",
         corrupt + "duplicate field `primary_ip`"},
        {"address_twice_once_escaped", R"({"role":"secondary","primary_ip":"a","primary_port":1,"prim\u0061ry_ip":"b"})",
         corrupt + "duplicate field `primary_ip`"},
        {"port_twice", R"({"role":"secondary","primary_ip":"a","primary_port":1,"primary_port":1})",
         corrupt + "duplicate field `primary_port`"},
        {"token_twice", R"({"role":"secondary","primary_ip":"a","primary_port":1,"device_token":null,"device_token":"t"})",
         corrupt + "duplicate field `device_token`"},
        {"role_twice", R"({"role":"primary","role":"primary"})", corrupt + "duplicate field `role`"},
        {"token_not_text", R"({"role":"secondary","primary_ip":"a","primary_port":1,"device_token":1234})",
         corrupt + "invalid type: integer `***`, expected a string"},
        {"empty_file", "", corrupt + "EOF while parsing a value at line 1 column 0"},
        {"byte_order_mark", "\xEF\xBB\xBF{\"role\":\"primary\"}", corrupt + "expected value at line 1 column 0"},
        {"text_after_the_value", R"({"role":"primary"} {})", corrupt + "trailing characters at line 1 column 19"},
        {"not_an_object", R"("primary")",
         corrupt + R"(invalid type: string "primary", expected internally tagged enum TerminalConfig)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(role_path(), c.text);
        auto file = store();
        EXPECT_TRUE(file.exists());
        auto loaded = file.load();
        // Each case expects either a config to compare, or the exact Repository error with its
        // whole message.
        if (const auto* config = std::get_if<TerminalConfig>(&c.expected)) {
            ASSERT_TRUE(loaded) << loaded.error().display();
            EXPECT_EQ(*loaded, *config);
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error(), CoreError::repository(std::get<std::string>(c.expected)));
        }
        // Load never rewrites a file, whether it reads or is corrupt.
        EXPECT_EQ(read_bytes(role_path()), c.text);
    }
}

TEST_F(TerminalConfigFileTest, AFolderInTheFilesPlaceExistsButCannotBeReadOrReplaced) {
    fs::create_directory(role_path());
    auto file = store();
    // exists() is true for any entry at the path, including a folder.
    EXPECT_TRUE(file.exists());
    auto loaded = file.load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), CoreError::repository("failed to read terminal config: Is a directory"));

    // The save fails and leaves the folder in the file's place; the names check shows nothing else
    // was created.
    auto saved = file.save(PrimaryTerminal{});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.starts_with("failed to write terminal config: ")) << saved.error().message;
    EXPECT_TRUE(fs::is_directory(role_path()));
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{terminal_config_file_name});
}

TEST_F(TerminalConfigFileTest, SaveCreatesMissingFoldersAndReportsWhyItCannot) {
    // Two levels of folders are missing, and save has to create both of them.
    const fs::path nested = folder_.path() / "data" / "com.velmor.app";
    TerminalConfigFile file(nested / terminal_config_file_name);
    ASSERT_TRUE(file.save(PrimaryTerminal{}));
    EXPECT_EQ(read_bytes(nested / terminal_config_file_name), primary_bytes);
    // The new folder is owner-only, like the file.
    EXPECT_EQ(mode_of(nested), 0700u);

    write_bytes(folder_.path() / "plain_file", "x");
    // Part of the path is a regular file, so the folder cannot be created and the save fails
    // before any write.
    TerminalConfigFile blocked(folder_.path() / "plain_file" / "sub" / terminal_config_file_name);
    auto saved = blocked.save(PrimaryTerminal{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, CoreError::Kind::Repository);
    EXPECT_EQ(saved.error().message, "failed to create config directory: Not a directory");
}

// The file-size limit makes the write itself fail, for any user.
TEST_F(TerminalConfigFileTest, AWriteThatFailsLeavesTheOldFileAsItWas) {
    save_ok(PrimaryTerminal{});

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Setting SIGXFSZ to ignore turns a write past the limit into a File too large error instead
    // of ending the test process.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    // 30 bytes is room for the 23-byte primary file but not for the longer secondary form with
    // this address, so only the new write fails.
    tight.rlim_cur = 30;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    auto file = store();
    auto saved = file.save(secondary("192.168.100.200", 8420, std::nullopt));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous_handler);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), CoreError::repository("failed to write terminal config: File too large"));
    EXPECT_EQ(read_bytes(role_path()), primary_bytes);
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{terminal_config_file_name});
}

TEST_F(TerminalConfigFileTest, AFolderThatCannotBeWrittenLeavesTheOldFileAsItWas) {
    // Root ignores the folder's missing write permission, so the failure this test expects would
    // not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    save_ok(PrimaryTerminal{});
    // Read and search only: the role file itself stays writable at 0600, so the refusal comes from
    // the folder.
    fs::permissions(folder_.path(), fs::perms(0500));
    auto file = store();
    auto saved = file.save(secondary("10.0.0.2", 8420, std::nullopt));
    // The mode is restored before any assertion can stop the test, so the temporary folder can
    // still be removed.
    fs::permissions(folder_.path(), fs::perms(0700));

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), CoreError::repository("failed to write terminal config: Permission denied"));
    EXPECT_EQ(read_bytes(role_path()), primary_bytes);
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{terminal_config_file_name});
}

// Through the failing device: whether the key or the role file fails, and
// however far its write got, the role file stays byte for byte as it was and
// no temporary file remains.
TEST_F(TerminalConfigFileTest, ASaveThatFailsPartWayLeavesTheRoleFileAsItWas) {
    const std::string token = "8f3c2e1d9a7b6c5d4e3f2a1b0c9d8e7f";
    // The key failure has its own prefix, naming the key's path before the fault text.
    const std::string key_failure =
        fmt::format("failed to serialize terminal config: cannot create the token key {}: ", key_path().string());
    struct Case {
        std::string name;
        TerminalConfig config;
        std::size_t files_before;
        std::string refusal;
        std::set<std::string> left;
    };
    // A token is sealed before the role file is written, so its key can be written first; the
    // third case shows the key staying after the role file fails.
    const std::vector<Case> cases{
        {"the role file", secondary("192.168.100.200", 8420, std::nullopt), 0, "failed to write terminal config: ",
         {terminal_config_file_name}},
        {"the new key of a token", secondary("192.168.100.200", 8420, token), 0, key_failure,
         {terminal_config_file_name}},
        // The key is whole and stays; it seals nothing until a save succeeds.
        {"the role file after its key", secondary("192.168.100.200", 8420, token), 1,
         "failed to write terminal config: ", {terminal_config_file_name, terminal_token_key_file_name}},
    };
    for (const auto& c : cases) {
        // Every write fault the seam offers is tried for each case, each one after a clean start.
        for (const auto& fault : testing::write_faults(c.files_before)) {
            SCOPED_TRACE(c.name + ": " + fault.name);
            // The folder is emptied so a key from an earlier fault cannot change which file is
            // written first.
            for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove(entry.path());
            save_ok(PrimaryTerminal{});

            // The seam makes the chosen write fail; the plain constructor used everywhere else
            // writes normally.
            TerminalConfigFile file(role_path(), testing::failing_seam(fault));
            auto saved = file.save(c.config);
            ASSERT_FALSE(saved);
            // The error is exact: the case's prefix followed by the fault's own text.
            EXPECT_EQ(saved.error(), CoreError::repository(c.refusal + testing::fault_text(fault)));
            EXPECT_EQ(read_bytes(role_path()), primary_bytes);
            EXPECT_EQ(mode_of(role_path()), 0600u);
            // Only the files the case lists remain, and no temporary file.
            EXPECT_EQ(names_in(folder_.path()), c.left);
        }
    }
}

}  // namespace
}  // namespace shop::platform
