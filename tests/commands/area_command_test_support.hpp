// A primary over a fresh database with the window's real dispatcher, for the
// tests of the staff, register, product and customer commands: a call by
// command name with JSON text arguments, signing staff in, and quick reads
// of what the commands stored.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_test_support.hpp"
#include "commands/dispatcher.hpp"

namespace shop::commands::testing {

class AreaCommandTest : public PrimaryStateTest {
protected:
    json::Reply call(std::string_view command, std::string_view args, const Caller& caller = Caller::window()) {
        auto answer = dispatcher_.dispatch(command, state_.get(), caller, arguments(args));
        EXPECT_TRUE(answer.found) << command;
        return answer.reply;
    }

    // A new staff member, signed in on the window.
    User sign_in(const std::string& name, const std::string& pin, UserRole role) {
        User user = add_user(name, pin, role);
        state_->sessions->set_session(user);
        return user;
    }

    // Every row of every table, so a refused command can be shown to have
    // written nothing at all.
    std::vector<std::string> snapshot() {
        return state_->db.with_connection([](db::Connection& c) { return db::testing::snapshot(c); });
    }

    Dispatcher dispatcher_;
};

}  // namespace shop::commands::testing
