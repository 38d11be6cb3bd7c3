// The dispatcher's own answers and the sign-in commands, run through the
// window's real command table against a real database.
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/app_version.hpp"
#include "commands/command_test_support.hpp"

namespace shop::commands {
namespace {

using testing::arguments;

// Fixture for the dispatcher tests. PrimaryStateTest supplies state_ and add_user. The dispatcher
// holds no state of its own and is handed that state on each call, so everything a call changes is
// read back through state_.
class DispatcherTest : public testing::PrimaryStateTest {
protected:
    // Sends one command the way the window does by default, turning the args text into a JSON
    // value with the shared arguments helper. Tests pass a device Caller to act as a networked
    // device instead.
    Dispatched call(std::string_view command, std::string_view args, const Caller& caller = Caller::window()) {
        return dispatcher_.dispatch(command, state_.get(), caller, arguments(args));
    }

    // One dispatcher serves every call in a test, so a session opened by one call is seen by the
    // next through state_.
    Dispatcher dispatcher_;
};

// What logout answers: a success whose text is the JSON null.
const json::Reply null_reply{true, "null"};

// Lookup is by exact text. A different case, a leading or trailing space or an extra underscore
// each miss, and so does the empty name. The miss sets found to false and echoes the name as sent.
TEST_F(DispatcherTest, UnknownNamesAreNeverNormalised) {
    // Each literal is copied into a std::string so it can be concatenated into the expected
    // message.
    for (const std::string name : {"Login", "login ", " login", "record_sale_", "", "nope"}) {
        SCOPED_TRACE(name);
        const auto answer = call(name, "{}");
        EXPECT_FALSE(answer.found);
        EXPECT_EQ(answer.reply, json::failure_reply("Command " + name + " not found"));
    }
}

// A name holding bytes that are not UTF-8 is still echoed, but with those bytes replaced, so the
// reply text stays valid UTF-8. The second check calls not_found_text directly: a three-byte bad
// sequence gives one replacement per byte.
TEST_F(DispatcherTest, AnUnknownNameIsEchoedAsValidText) {
    const auto answer = call("list_users\xFF", "{}");
    EXPECT_FALSE(answer.found);
    EXPECT_EQ(answer.reply.text, "Command list_users\xEF\xBF\xBD not found");
    EXPECT_EQ(not_found_text("\xED\xA0\x80"), "Command \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD not found");
}

// With a null state, login and create_first_user are still found but refused with a
// state-not-managed message that names the field and the command. ping and get_app_version run
// normally.
TEST(DispatcherWithoutState, CommandsThatNeedTheStateAreRefusedAndTheOthersRun) {
    const Dispatcher dispatcher;
    struct Case {
        std::string command;
        json::Reply reply;
    };
    const std::vector<Case> cases{
        {"login", json::failure_reply("state not managed for field `state` on command `login`")},
        {"create_first_user", json::failure_reply("state not managed for field `state` on command "
                                                  "`create_first_user`")},
        {"ping", json::success_reply("true")},
        {"get_app_version", json::success_reply(json::quote(app_version()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Arguments are not looked at before the state is.
        const auto answer = dispatcher.dispatch(c.command, nullptr, Caller::window(), arguments("[1]"));
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(answer.reply, c.reply);
    }
}

// The refusal names the argument's key and the command, then the reader's reason. Keys match
// exactly, so "Pin" misses pin, and a positional array is not read as the pin. A number sent where
// a PIN belongs is shown only as `***`.
TEST_F(DispatcherTest, ArgumentRefusalsNameTheKeyAndTheCommandAndHideSecrets) {
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    const std::vector<Case> cases{
        {"login", "{}", "invalid args `pin` for command `login`: command login missing required key pin"},
        {"login", R"({"Pin":"123456"})",
         "invalid args `pin` for command `login`: command login missing required key pin"},
        {"login", "[\"123456\"]", "invalid args `pin` for command `login`: command login missing required key pin"},
        {"login", R"({"pin":123456})",
         "invalid args `pin` for command `login`: invalid type: integer `***`, expected a string"},
        {"login", R"({"pin":null})", "invalid args `pin` for command `login`: invalid type: null, expected a string"},
        {"create_first_user", R"({"input":null})",
         "invalid args `input` for command `create_first_user`: invalid type: null, expected struct FirstUserInput"},
        {"create_first_user", R"({"input":{"name":"Ann"}})",
         "invalid args `input` for command `create_first_user`: missing field `pin`"},
        {"create_first_user", R"({"input":{"name":"Ann","pin":654321}})",
         "invalid args `input` for command `create_first_user`: invalid type: integer `***`, expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        const auto answer = call(c.command, c.args);
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(answer.reply, json::failure_reply(c.error));
    }
    // After every refusal nobody is signed in, so no refused request reached the login.
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
}

// Setup is needed until a user with a PIN exists. Creating one answers the new id, signs that
// owner in on the window and turns the answer to false. A second setup after logout is refused and
// signs no one in.
TEST_F(DispatcherTest, FirstUserSetupSignsTheNewOwnerInOnce) {
    EXPECT_EQ(call("needs_first_user_setup", "{}").reply, json::success_reply("true"));

    // The seeded owner without a PIN is id 1.
    EXPECT_EQ(call("create_first_user", R"({"input":{"name":"Ann","pin":"123456"}})").reply,
              json::success_reply("2"));
    // The session holds the whole user, compared by value: id 2, active, role Owner.
    EXPECT_EQ(state_->sessions->current_session(), (User{2, "Ann", UserRole::Owner, true}));
    EXPECT_EQ(call("needs_first_user_setup", "{}").reply, json::success_reply("false"));

    // Logging out first lets the last check show that the refused setup did not sign Bob in.
    EXPECT_EQ(call("logout", "{}").reply, null_reply);
    EXPECT_EQ(call("create_first_user", R"({"input":{"name":"Bob","pin":"654321"}})").reply,
              json::failure_reply("invalid input: a user already exists"));
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
}

// A device caller carries a token digest (here 64 'a' characters) and a number. Setup from it
// opens that device's session and leaves the window's session empty.
TEST_F(DispatcherTest, FirstUserOverTheNetworkSignsInTheCallingDevice) {
    const auto device = Caller::device(std::string(64, 'a'), 7);
    EXPECT_EQ(call("create_first_user", R"({"input":{"name":"Ann","pin":"123456"}})", device).reply,
              json::success_reply("2"));
    EXPECT_EQ(state_->sessions->device_session(device.device_token_digest), (User{2, "Ann", UserRole::Owner, true}));
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
}

// After the seeded owner, add_user gives Ann id 2 and Carl id 3. The JSON texts below carry those
// ids.
TEST_F(DispatcherTest, LoginAndLogoutOnTheWindow) {
    const User ann = add_user("Ann", "111111", UserRole::Owner);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const std::string ann_json = R"({"id":2,"name":"Ann","role":"owner","is_active":true})";
    const std::string carl_json = R"({"id":3,"name":"Carl","role":"cashier","is_active":true})";

    struct Step {
        std::string command;
        std::string args;
        json::Reply reply;
        std::optional<User> session_after;
    };
    // Steps run in order, each checked for its reply and the window session after it. The length
    // is checked before the PIN is matched. The user_id in the fifth request does not pick the
    // user: the PIN 333333 still signs in Carl, id 3. A second logout also answers null.
    const std::vector<Step> steps{
        {"login", R"({"pin":"12345"})", json::failure_reply("invalid input: PIN must be exactly 6 digits"),
         std::nullopt},
        {"login", R"({"pin":"999999"})", json::failure_reply("invalid input: incorrect PIN"), std::nullopt},
        {"login", R"({"pin":"111111"})", json::success_reply(ann_json), ann},
        // A failed login leaves whoever was signed in.
        {"login", R"({"pin":"999999"})", json::failure_reply("invalid input: incorrect PIN"), ann},
        // The next login replaces the session without a logout.
        {"login", R"({"pin":"333333","user_id":1})", json::success_reply(carl_json), carl},
        {"logout", "{}", null_reply, std::nullopt},
        {"logout", "{}", null_reply, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command + " " + step.args);
        EXPECT_EQ(call(step.command, step.args).reply, step.reply);
        EXPECT_EQ(state_->sessions->current_session(), step.session_after);
    }
}

// Each device has its own session keyed by its token digest. Two devices can hold different users
// while the window holds none, and logging out one leaves the other signed in.
TEST_F(DispatcherTest, DeviceLoginAndLogoutTouchOnlyThatDevice) {
    const User ann = add_user("Ann", "111111", UserRole::Owner);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const auto tablet = Caller::device(std::string(64, 'a'), 7);
    const auto phone = Caller::device(std::string(64, 'b'), 8);

    ASSERT_TRUE(call("login", R"({"pin":"111111"})", tablet).reply.ok);
    ASSERT_TRUE(call("login", R"({"pin":"333333"})", phone).reply.ok);
    EXPECT_EQ(state_->sessions->device_session(tablet.device_token_digest), ann);
    EXPECT_EQ(state_->sessions->device_session(phone.device_token_digest), carl);
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);

    EXPECT_EQ(call("logout", "{}", phone).reply, null_reply);
    EXPECT_EQ(state_->sessions->device_session(phone.device_token_digest), std::nullopt);
    EXPECT_EQ(state_->sessions->device_session(tablet.device_token_digest), ann);
}

// A deactivated user's PIN gets the same answer as a wrong PIN.
TEST_F(DispatcherTest, ADeactivatedUsersPinNoLongerSignsIn) {
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    ASSERT_TRUE(state_->users->deactivate_user(carl.id));
    EXPECT_EQ(call("login", R"({"pin":"333333"})").reply, json::failure_reply("invalid input: incorrect PIN"));
}

}  // namespace
}  // namespace shop::commands
