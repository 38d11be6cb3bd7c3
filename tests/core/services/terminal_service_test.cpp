// The terminal role: whether set-up is due, and the checks before a role is saved.
#include "services/terminal_service.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_terminal_config_store.hpp"

namespace shop {
namespace {

using testing::FakeTerminalConfigStore;

// A store with nothing saved reports that set-up is due and reads back as a default Primary role.
// After any role is saved, set-up is no longer due.
TEST(TerminalServiceSetup, NeededUntilARoleIsSaved) {
    FakeTerminalConfigStore store;
    EXPECT_TRUE(terminal_service::needs_terminal_setup(store));
    EXPECT_EQ(terminal_service::get_terminal_config(store), TerminalConfig{PrimaryTerminal{}});
    ASSERT_TRUE(terminal_service::save_terminal_config(store, PrimaryTerminal{}).has_value());
    EXPECT_FALSE(terminal_service::needs_terminal_setup(store));
}

// For a Secondary role, the address is checked first: it is trimmed of spaces, tabs and newlines
// only to test for blankness. The port comes next, with 0 refused and 1 to 65535 accepted. The
// token may be absent or empty. The address is saved untrimmed and is not parsed.
TEST(TerminalServiceSave, SecondaryNeedsAddressThenPort) {
    struct Case {
        const char* name;
        SecondaryTerminal role;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"blank_address_and_port_zero", {" ", 0, std::nullopt}, "a Secondary terminal needs the Primary's IP address"},
        {"empty_address", {"", 8420, "T"}, "a Secondary terminal needs the Primary's IP address"},
        {"tab_and_newline_address", {"\t\n", 8420, "T"}, "a Secondary terminal needs the Primary's IP address"},
        {"port_zero", {"192.168.1.10", 0, "T"}, "a Secondary terminal needs a valid port number"},
        {"port_one", {"192.168.1.10", 1, "T"}, std::nullopt},
        {"port_max", {"192.168.1.10", 65535, "T"}, std::nullopt},
        {"no_token_yet", {"192.168.1.10", 8420, std::nullopt}, std::nullopt},
        {"empty_token", {"192.168.1.10", 8420, ""}, std::nullopt},
        {"address_kept_untrimmed", {" till.local ", 8420, "T"}, std::nullopt},
        {"address_not_parsed", {"not an address", 8420, "T"}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeTerminalConfigStore store;
        auto saved = terminal_service::save_terminal_config(store, c.role);
        if (c.refusal) {
            // A refusal never reaches the store, so `save_calls` stays empty.
            EXPECT_EQ(saved.error(), CoreError::invalid_input(*c.refusal)) << c.name;
            EXPECT_TRUE(store.save_calls.empty()) << c.name;
        } else {
            ASSERT_TRUE(saved.has_value()) << c.name;
            ASSERT_EQ(store.save_calls.size(), 1u) << c.name;
            EXPECT_EQ(store.save_calls[0], TerminalConfig{c.role}) << c.name;
            // An accepted role is read back unchanged from the same store.
            EXPECT_EQ(terminal_service::get_terminal_config(store), TerminalConfig{c.role}) << c.name;
        }
    }
}

// Save and load failures are returned as the store produced them, with no wrapping.
TEST(TerminalServiceSave, StoreFailuresPassThrough) {
    FakeTerminalConfigStore store;
    store.fail_save_with = CoreError::repository("failed to write terminal config: Permission denied");
    store.fail_load_with = CoreError::repository("terminal config file is corrupt: expected value at line 1");
    EXPECT_EQ(terminal_service::save_terminal_config(store, PrimaryTerminal{}).error(), *store.fail_save_with);
    EXPECT_EQ(terminal_service::get_terminal_config(store).error(), *store.fail_load_with);
}

}  // namespace
}  // namespace shop
