// A primary's state with the window's dispatcher, for the account, journal,
// statement and settings commands: calls as the window makes them, staff
// signed in on the window, and row dumps to see what was stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_test_support.hpp"

namespace shop::commands::testing {

class WindowLedgerTest : public PrimaryStateTest {
protected:
    json::Reply call(std::string_view command, std::string_view args) {
        const auto answer = dispatcher_.dispatch(command, state_.get(), Caller::window(), arguments(args));
        EXPECT_TRUE(answer.found) << command;
        return answer.reply;
    }

    // A staff member with a PIN, signed in on the window.
    User sign_in_as(const std::string& name, const std::string& pin, UserRole role) {
        const User user = add_user(name, pin, role);
        state_->sessions->sign_in(Caller::window(), user);
        return user;
    }

    std::int64_t count(const std::string& table) {
        std::int64_t n = 0;
        state_->db.with_connection([&](db::Connection& c) {
            n = db::testing::int_of(c, "SELECT COUNT(*) FROM " + table);
        });
        return n;
    }

    Dispatcher dispatcher_;
};

// One call and the reply it must give, for tables of steps.
struct CommandStep {
    std::string command;
    std::string args;
    json::Reply reply;
};

inline json::Reply ok(std::string text) { return json::success_reply(std::move(text)); }
inline json::Reply refused(std::string text) { return json::failure_reply(std::move(text)); }

}  // namespace shop::commands::testing
