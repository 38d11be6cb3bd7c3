// A primary's state over a fresh database in its own folder, with a set
// clock and cheap bcrypt, a short way to call a command with JSON text
// arguments, and quick statements behind the commands' backs.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "fakes/fake_clock.hpp"
#include "json/value.hpp"
#include "services/user_service.hpp"

namespace shop::json {

// Replies print as their texts in failure messages.
inline void PrintTo(const Reply& reply, std::ostream* out) {
    *out << (reply.ok ? "ok " : "failure ") << reply.text;
}

}  // namespace shop::json

namespace shop::commands::testing {

inline json::Value arguments(std::string_view text) {
    auto value = json::parse(text);
    if (!value) throw std::runtime_error("bad test JSON: " + std::string(text));
    return *value;
}

class PrimaryStateTest : public ::testing::Test {
protected:
    PrimaryStateTest() {
        auto connection = db::testing::open_fresh_database(folder_.path() / "harbek.sqlite");
        if (!connection) throw std::runtime_error(connection.error().message);
        state_ = make_primary_state(db::SharedConnection(std::move(*connection)), clock_);
        state_->data_folder = folder_.path();
        // The lowest cost bcrypt accepts; the rules do not depend on it.
        state_->pin_work = user_service::PinWork{4, false};
    }

    User add_user(const std::string& name, const std::string& pin, UserRole role) {
        auto id = user_service::create_user(*state_->users, NewUserInput{name, pin, role}, state_->pin_work);
        if (!id) throw std::runtime_error(id.error().display());
        return User{*id, name, role, true};
    }

    void exec(const std::string& sql) {
        state_->db.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }

    std::int64_t int_of(const std::string& sql) {
        return state_->db.with_connection([&](db::Connection& c) { return db::testing::int_of(c, sql); });
    }

    std::vector<std::string> rows(const std::string& sql) {
        return state_->db.with_connection([&](db::Connection& c) { return db::testing::texts_of(c, sql); });
    }

    std::int64_t add_account(const std::string& name, const std::string& type) {
        exec(fmt::format("INSERT INTO accounts (name, type) VALUES ('{}', '{}')", name, type));
        return int_of("SELECT MAX(id) FROM accounts");
    }

    db::testing::TempFolder folder_;
    // The state's one clock; a test sets it to move the time.
    std::shared_ptr<shop::testing::FakeClock> clock_ = std::make_shared<shop::testing::FakeClock>();
    std::shared_ptr<AppState> state_;
};

}  // namespace shop::commands::testing
