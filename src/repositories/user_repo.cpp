// The user repository's statements and its row readers.
#include "repositories/user_repo.hpp"

#include <fmt/format.h>

#include "db/stored_text.hpp"

namespace shop {

namespace {

// Columns: id, name, role, is_active.
Result<User> read_user(const db::Row& row) {
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto name = row.text(1);
    if (!name) return std::unexpected(name.error());
    auto role_text = row.text(2);
    if (!role_text) return std::unexpected(role_text.error());
    auto role = db::parse_user_role(*role_text);
    if (!role) return std::unexpected(role.error());
    auto is_active = row.flag(3);
    if (!is_active) return std::unexpected(is_active.error());
    return User{*id, std::move(*name), *role, *is_active};
}

// Columns: those of read_user, then pin_hash. The hash is compared as stored:
// a damaged one is not repaired into something else and simply never matches.
Result<UserWithPin> read_user_with_pin(const db::Row& row) {
    auto user = read_user(row);
    if (!user) return std::unexpected(user.error());
    auto pin_hash = row.stored_bytes(4);
    if (!pin_hash) return std::unexpected(pin_hash.error());
    return UserWithPin{std::move(*user), std::move(*pin_hash)};
}

Result<void> require_one_user_changed(Result<std::int64_t> changed, std::int64_t id) {
    if (!changed) return std::unexpected(changed.error());
    if (*changed == 0) return invalid_input(fmt::format("no user with id {}", id));
    return {};
}

}  // namespace

Result<std::int64_t> UserRepo::create_user(const std::string& name, const std::string& pin_hash, UserRole role) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::int64_t> {
        auto inserted = connection.execute("INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)",
                                           {name, pin_hash, to_text(role)});
        if (!inserted) return std::unexpected(inserted.error());
        // Read under the same lock, so no other insert can come in between.
        return connection.last_insert_rowid();
    });
}

Result<std::vector<User>> UserRepo::list_users() {
    return connection_.with_connection([](db::Connection& connection) {
        return db::query_rows_sql(connection, "SELECT id, name, role, is_active FROM users ORDER BY name", {},
                                  read_user);
    });
}

Result<std::optional<User>> UserRepo::get_user(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) {
        return db::query_optional_row_sql(connection, "SELECT id, name, role, is_active FROM users WHERE id = ?1",
                                          {id}, read_user);
    });
}

Result<std::vector<UserWithPin>> UserRepo::list_active_users_with_pin() {
    // PIN login stops at the first hash that verifies, so the order decides
    // who signs in when two users share a PIN: the older one.
    return connection_.with_connection([](db::Connection& connection) {
        return db::query_rows_sql(
            connection, "SELECT id, name, role, is_active, pin_hash FROM users WHERE is_active = 1 ORDER BY id", {},
            read_user_with_pin);
    });
}

Result<void> UserRepo::deactivate_user(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) {
        return require_one_user_changed(connection.execute("UPDATE users SET is_active = 0 WHERE id = ?1", {id}),
                                        id);
    });
}

Result<bool> UserRepo::has_users_with_pin() {
    return connection_.with_connection([](db::Connection& connection) -> Result<bool> {
        auto count = db::query_single_row_sql(connection, "SELECT COUNT(*) FROM users WHERE pin_hash != 'unset'",
                                              {}, [](const db::Row& row) { return row.integer(0); });
        if (!count) return std::unexpected(count.error());
        return *count > 0;
    });
}

Result<std::optional<UserWithPin>> UserRepo::get_user_with_pin(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) {
        return db::query_optional_row_sql(
            connection, "SELECT id, name, role, is_active, pin_hash FROM users WHERE id = ?1", {id},
            read_user_with_pin);
    });
}

Result<void> UserRepo::reactivate_user(std::int64_t id, const std::string& pin_hash) {
    return connection_.with_connection([&](db::Connection& connection) {
        // The flag and the hash change in one statement, so the old PIN never
        // works again once the user is back.
        return require_one_user_changed(
            connection.execute("UPDATE users SET is_active = 1, pin_hash = ?1 WHERE id = ?2", {pin_hash, id}), id);
    });
}

}  // namespace shop
