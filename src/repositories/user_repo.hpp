// Staff members stored in the users table, with their PIN hashes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/user_repository.hpp"

namespace shop {

// Every UserRepository call is answered by one statement or query run inside
// connection_.with_connection; the class keeps no cache, so each result reflects the users table
// as it stands at that call.
class UserRepo final : public UserRepository {
public:
    explicit UserRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> create_user(const std::string& name, const std::string& pin_hash, UserRole role) override;
    Result<std::vector<User>> list_users() override;
    Result<std::optional<User>> get_user(std::int64_t id) override;
    Result<std::vector<UserWithPin>> list_active_users_with_pin() override;
    // deactivate_user and reactivate_user return invalid input when no row has the given id,
    // instead of succeeding without changing anything.
    Result<void> deactivate_user(std::int64_t id) override;
    Result<bool> has_users_with_pin() override;
    Result<std::optional<UserWithPin>> get_user_with_pin(std::int64_t id) override;
    Result<void> reactivate_user(std::int64_t id, const std::string& pin_hash) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
