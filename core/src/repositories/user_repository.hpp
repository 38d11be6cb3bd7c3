// Storage of staff members, as the staff service sees it. Implemented over
// SQLite by user_repo. It stores and returns PIN hashes only; making and
// checking them is the staff service's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class UserRepository {
public:
    virtual ~UserRepository() = default;

    // A new user is active. Returns the new row id.
    virtual Result<std::int64_t> create_user(const std::string& name, const std::string& pin_hash,
                                             UserRole role) = 0;

    // Every user, active or not, ordered by name byte by byte.
    virtual Result<std::vector<User>> list_users() = 0;

    virtual Result<std::optional<User>> get_user(std::int64_t id) = 0;

    // Active users with their hashes in ascending id, the "unset" marker included.
    virtual Result<std::vector<UserWithPin>> list_active_users_with_pin() = 0;

    // An unknown id fails with "no user with id {}".
    virtual Result<void> deactivate_user(std::int64_t id) = 0;

    // True once any user, active or not, has a hash other than "unset".
    virtual Result<bool> has_users_with_pin() = 0;

    virtual Result<std::optional<UserWithPin>> get_user_with_pin(std::int64_t id) = 0;

    // Sets the user active and replaces the hash in one statement; an unknown
    // id fails with "no user with id {}".
    virtual Result<void> reactivate_user(std::int64_t id, const std::string& pin_hash) = 0;
};

}  // namespace shop
