// The staff administration commands through the window's dispatcher against
// a real database: listing, adding, deactivating (which signs the staff
// member out everywhere) and reactivating with a new PIN.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// The success reply of commands that return nothing.
const json::Reply null_reply{true, "null"};

class StaffCommandsTest : public testing::AreaCommandTest {};

TEST_F(StaffCommandsTest, EveryStaffCommandIsInTheWindowsTable) {
    for (const std::string_view name : {"list_users", "create_user", "deactivate_user", "reactivate_user"}) {
        // find gives null for a name that is not in the table, so a missing command fails here and
        // is reported by its name.
        EXPECT_NE(CommandTable::window().find(name), nullptr) << name;
    }
}

TEST_F(StaffCommandsTest, ListUsersShowsEveryoneByNameInactiveToo) {
    // A cashier may list staff; the signed-in cashier gets id 2, after the seeded owner.
    sign_in("Carl", "333333", UserRole::Cashier);
    const User ann = add_user("Ann", "111111", UserRole::Owner);
    // The new owner, id 3, is made inactive, so the list must still show an inactive member.
    ASSERT_TRUE(state_->users->deactivate_user(ann.id));

    // Sorted by name, not by id, so the ids run 3, 2, 1; each entry shows its active flag and
    // never a PIN.
    EXPECT_EQ(call("list_users", "{}"),
              json::success_reply(R"([{"id":3,"name":"Ann","role":"owner","is_active":false},)"
                                  R"({"id":2,"name":"Carl","role":"cashier","is_active":true},)"
                                  R"({"id":1,"name":"Default Owner","role":"owner","is_active":true}])"));
}

TEST_F(StaffCommandsTest, CreateUserRefusalsWriteNothing) {
    sign_in("Ann", "111111", UserRole::Owner);
    // This cashier's active PIN, 222222, is what makes the in-use case fail.
    add_user("Bea", "222222", UserRole::Cashier);
    struct Case {
        std::string args;
        std::string error;
    };
    // Values that fail parsing show as `***`, not as they were sent. The array form is read as
    // name, PIN, role: "444444" in the role's place is an unknown variant, and a number in the
    // name's place is the wrong type.
    const std::vector<Case> cases{
        {R"({"input":{"name":"   ","pin":"444444","role":"cashier"}})", "invalid input: name must not be empty"},
        {R"({"input":{"name":"Dan","pin":"44444","role":"cashier"}})",
         "invalid input: PIN must be exactly 6 digits"},
        {R"({"input":{"name":"Dan","pin":"4444a4","role":"cashier"}})",
         "invalid input: PIN must be exactly 6 digits"},
        {R"({"input":{"name":"Dan","pin":"222222","role":"cashier"}})",
         "invalid input: this PIN is already in use by another active staff member"},
        {R"({"input":{"name":"Dan","pin":"444444"}})",
         "invalid args `input` for command `create_user`: missing field `role`"},
        {R"({"input":{"name":"Dan","pin":444444,"role":"cashier"}})",
         "invalid args `input` for command `create_user`: invalid type: integer `***`, expected a string"},
        {R"({"input":{"name":"Dan","pin":"444444","role":"manager"}})",
         "invalid args `input` for command `create_user`: unknown variant `***`, expected one of `owner`, "
         "`bookkeeper`, `cashier`"},
        // The PIN written in the role's place, or as a number in the name's.
        {R"({"input":["Dan","cashier","444444"]})",
         "invalid args `input` for command `create_user`: unknown variant `***`, expected one of `owner`, "
         "`bookkeeper`, `cashier`"},
        {R"({"input":[444444,"Dan","cashier"]})",
         "invalid args `input` for command `create_user`: invalid type: integer `***`, expected a string"},
    };
    // Taken after the set-up users, so only the refused commands are measured.
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("create_user", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(StaffCommandsTest, CreateUserStoresTheNameAsSentAndTheNewPinSignsIn) {
    sign_in("Ann", "111111", UserRole::Owner);
    // The name keeps its spaces even though a name of only spaces is refused, and the PIN keeps
    // its leading zero as text; the reply is the new user's id, 3.
    EXPECT_EQ(call("create_user", R"({"input":{"name":" Dan ","pin":"044444","role":"bookkeeper"}})"),
              json::success_reply("3"));
    // Logging in with the new PIN returns the stored name and role.
    EXPECT_EQ(call("login", R"({"pin":"044444"})"),
              json::success_reply(R"({"id":3,"name":" Dan ","role":"bookkeeper","is_active":true})"));
}

TEST_F(StaffCommandsTest, OnlyAnOwnerAdministersStaff) {
    add_user("Ann", "111111", UserRole::Owner);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    struct Case {
        std::string command;
        std::string args;
    };
    // User 2 is the owner added first and the cashier is user 3, so every case targets a real
    // account.
    const std::vector<Case> cases{
        {"create_user", R"({"input":{"name":"Dan","pin":"444444","role":"owner"}})"},
        {"deactivate_user", R"({"userId":2})"},
        {"reactivate_user", R"({"input":{"user_id":2,"pin":"444444"}})"},
    };
    // The role is changed both in the session and in the users table, so the refusal holds
    // whichever of the two the check reads.
    for (const auto role : {UserRole::Cashier, UserRole::Bookkeeper}) {
        state_->sessions->set_session(User{carl.id, carl.name, role, true});
        exec(fmt::format("UPDATE users SET role = '{}' WHERE id = {}", to_text(role), carl.id));
        // Taken after the role update, so only writes by the commands themselves would show.
        const auto before = snapshot();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command + " as " + std::string(to_text(role)));
            // display_text gives the capitalised form used in refusals, while to_text gives the
            // lower-case form stored in the table.
            EXPECT_EQ(call(c.command, c.args),
                      json::failure_reply(fmt::format("invalid input: this action requires one of [Owner] — your "
                                                      "role is {}",
                                                      display_text(role))));
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(StaffCommandsTest, DeactivationSignsTheStaffMemberOutEverywhere) {
    const User ann = sign_in("Ann", "111111", UserRole::Owner);
    const User bo = add_user("Bo", "222222", UserRole::Owner);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    // A device caller with a 64-character token digest and device id 7, which is then signed in as
    // the cashier on that device.
    const auto tablet = Caller::device(std::string(64, 'a'), 7);
    state_->sessions->set_device_session(tablet.device_token_digest, tablet.device_id, carl);

    // Only userId is read, so the extra user_id naming the signed-in owner is ignored and only the
    // cashier, id 4, is deactivated.
    EXPECT_EQ(call("deactivate_user", R"({"userId":4,"user_id":2})"), null_reply);
    // The cashier's device session is gone, while the window's session stays.
    EXPECT_EQ(state_->sessions->device_session(tablet.device_token_digest), std::nullopt);
    EXPECT_EQ(state_->sessions->current_session(), ann);
    // From the same tablet, the inactive cashier's PIN no longer matches anyone.
    EXPECT_EQ(call("login", R"({"pin":"333333"})", tablet), json::failure_reply("invalid input: incorrect PIN"));

    // Already inactive: nothing changes and nothing fails.
    EXPECT_EQ(call("deactivate_user", R"({"userId":4})"), null_reply);

    // An owner taking themself out of service is signed out of the window too.
    EXPECT_EQ(call("deactivate_user", R"({"userId":2})"), null_reply);
    // Another active owner exists, so owner 2 may deactivate themself, and the window session is
    // cleared along with it.
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
    EXPECT_EQ(call("list_users", "{}"), json::failure_reply("invalid input: not logged in"));
    // Signing in the other owner shows that the refusal came from the missing session.
    state_->sessions->set_session(bo);
    EXPECT_EQ(call("list_users", "{}").ok, true);
}

TEST_F(StaffCommandsTest, DeactivationRefusals) {
    sign_in("Ann", "111111", UserRole::Owner);
    struct Case {
        std::string args;
        std::string error;
    };
    // The key is userId, so user_id alone counts as missing and a string id is the wrong type; the
    // last case targets the signed-in owner, id 2.
    const std::vector<Case> cases{
        {R"({"userId":99})", "invalid input: no user with id 99"},
        {R"({"user_id":2})",
         "invalid args `userId` for command `deactivate_user`: command deactivate_user missing required key userId"},
        {R"({"userId":"2"})",
         "invalid args `userId` for command `deactivate_user`: invalid type: string \"2\", expected i64"},
        {R"({"userId":2})", "invalid input: cannot deactivate the last active owner — create another owner first"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("deactivate_user", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);
    // No refusal signed the owner out.
    EXPECT_TRUE(state_->sessions->current_session().has_value());
}

TEST_F(StaffCommandsTest, ReactivationNeedsAFreshPinThatNoActiveStaffMemberUses) {
    sign_in("Ann", "111111", UserRole::Owner);
    add_user("Bea", "222222", UserRole::Cashier);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    // The cashier with id 4 starts inactive; the other cashier, id 3, is active with PIN 222222.
    ASSERT_TRUE(state_->users->deactivate_user(carl.id));
    struct Case {
        std::string args;
        std::string error;
    };
    // The array form is read as user id and then PIN, so a string or a floating point number in
    // first place is the wrong type for the id.
    const std::vector<Case> cases{
        {R"({"input":{"user_id":99,"pin":"555555"}})", "invalid input: no user with id 99"},
        {R"({"input":{"user_id":3,"pin":"555555"}})", "invalid input: user is already active"},
        {R"({"input":{"user_id":4,"pin":"5555555"}})", "invalid input: PIN must be exactly 6 digits"},
        {R"({"input":{"user_id":4,"pin":"222222"}})",
         "invalid input: this PIN is already in use by another active staff member"},
        {R"({"input":{"user_id":4,"pin":555555}})",
         "invalid args `input` for command `reactivate_user`: invalid type: integer `***`, expected a string"},
        {R"({"input":{"pin":"555555"}})",
         "invalid args `input` for command `reactivate_user`: missing field `user_id`"},
        // The array form written PIN first.
        {R"({"input":["555555",4]})",
         R"(invalid args `input` for command `reactivate_user`: invalid type: string "***", expected i64)"},
        {R"({"input":[555555.0,"4"]})",
         "invalid args `input` for command `reactivate_user`: invalid type: floating point `***`, expected i64"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("reactivate_user", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);

    // Reactivation replaces the PIN: the old one now fails and the new one signs in as the same
    // user.
    EXPECT_EQ(call("reactivate_user", R"({"input":{"user_id":4,"pin":"555555"}})"), null_reply);
    EXPECT_EQ(call("login", R"({"pin":"333333"})"), json::failure_reply("invalid input: incorrect PIN"));
    EXPECT_EQ(call("login", R"({"pin":"555555"})"),
              json::success_reply(R"({"id":4,"name":"Carl","role":"cashier","is_active":true})"));
}

}  // namespace
}  // namespace shop::commands
