// The window's session and the device sessions: who replaces whom, and who
// is signed out by a deactivation or a revocation.
#include "session/session_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shop {
namespace {

// Two fixed users and two 64-character device keys; device sessions are looked up by these
// strings.
const User ann{2, "Ann", UserRole::Owner, true};
const User carl{3, "Carl", UserRole::Cashier, true};
const std::string tablet(64, 'a');
const std::string phone(64, 'b');

// What the window, tablet and phone should hold after a change; nullopt means nobody is signed in
// there.
struct Expected {
    std::optional<User> window;
    std::optional<User> tablet;
    std::optional<User> phone;
};

// Each change must alter only the sessions it names: revoking device 2 drops the phone alone,
// ending a user's sessions drops that user on the window and on every device, and a device login
// replaces that device's user only.
TEST(SessionState, ChangesTouchOnlyWhatTheyName) {
    struct Case {
        std::string title;
        std::function<void(SessionState&)> change;
        Expected after;
    };
    // Every case starts from Ann on the window and the tablet, Carl on the phone.
    const std::vector<Case> cases{
        {"nothing", [](SessionState&) {}, {ann, ann, carl}},
        {"window logout", [](SessionState& s) { s.sign_out(Caller::window()); }, {std::nullopt, ann, carl}},
        {"device logout", [](SessionState& s) { s.sign_out(Caller::device(tablet, 1)); }, {ann, std::nullopt, carl}},
        {"window login replaces", [](SessionState& s) { s.sign_in(Caller::window(), carl); }, {carl, ann, carl}},
        {"device login replaces", [](SessionState& s) { s.sign_in(Caller::device(phone, 2), ann); },
         {ann, ann, ann}},
        {"deactivating Ann", [](SessionState& s) { s.end_user_sessions(ann.id); }, {std::nullopt, std::nullopt, carl}},
        {"deactivating Carl", [](SessionState& s) { s.end_user_sessions(carl.id); }, {ann, ann, std::nullopt}},
        {"revoking the phone", [](SessionState& s) { s.end_device_sessions(2); }, {ann, ann, std::nullopt}},
        {"revoking an unknown device", [](SessionState& s) { s.end_device_sessions(9); }, {ann, ann, carl}},
        {"a device without a digest", [](SessionState& s) { s.sign_in(Caller::device("", 3), carl); },
         {ann, ann, carl}},
    };
    // A fresh SessionState per case, so no change leaks into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SessionState sessions;
        sessions.sign_in(Caller::window(), ann);
        sessions.sign_in(Caller::device(tablet, 1), ann);
        // The tablet is device 1 and the phone device 2, the ids end_device_sessions matches.
        sessions.sign_in(Caller::device(phone, 2), carl);
        c.change(sessions);
        EXPECT_EQ(sessions.current_session(), c.after.window);
        EXPECT_EQ(sessions.device_session(tablet), c.after.tablet);
        EXPECT_EQ(sessions.device_session(phone), c.after.phone);
        // A device with an empty key holds no session after any change, including the case that
        // tries to sign it in.
        EXPECT_EQ(sessions.session_of(Caller::device("", 3)), std::nullopt);
    }
}

}  // namespace
}  // namespace shop
