// Every rule about staff members: the PIN format, that no two active staff
// share a PIN, hashing and checking PINs with bcrypt, the first owner,
// creating, deactivating, reactivating and listing staff, PIN login, and the
// role guard of the actions reserved for some roles. No PIN or hash appears in
// any error text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "domain/user_records.hpp"
#include "repositories/user_repository.hpp"

namespace shop::user_service {

inline constexpr int pin_hash_cost = 12;

// The hash of the seeded default owner; it verifies against no PIN.
inline constexpr std::string_view unset_pin_hash = "unset";

// How much bcrypt work an operation does. Production code always takes the
// defaults; only tests lower the cost, and the benchmark compares the walks.
struct PinWork {
    int cost = pin_hash_cost;
    bool parallel = true;  // verify the active staff's hashes on several threads
};

// Exactly six bytes, each an ASCII digit; nothing is trimmed.
Result<void> check_pin_format(std::string_view pin);

// A standard 60-character bcrypt text of version 2a, 2b or 2y. Nothing else
// is ever handed to crypt: libxcrypt would read "unset" as an old DES salt.
bool is_bcrypt_hash(std::string_view text);

// A fresh 16-byte salt from libsodium's random source, version 2b.
Result<std::string> hash_pin(std::string_view pin, int cost = pin_hash_cost);

// False for a malformed PIN and for any stored text that is not a bcrypt hash.
bool pin_matches_hash(std::string_view pin, std::string_view pin_hash);

// True when an active staff member already signs in with this PIN.
Result<bool> check_pin_not_in_use(UserRepository& users, std::string_view pin, const PinWork& work = {});

Result<std::int64_t> create_user(UserRepository& users, const NewUserInput& input, const PinWork& work = {});

// Refused once any user has a real PIN; the seeded default owner does not count.
Result<std::int64_t> create_first_user(UserRepository& users, const FirstUserInput& input,
                                       const PinWork& work = {});

Result<bool> needs_first_user_setup(UserRepository& users);

Result<void> reactivate_user(UserRepository& users, const ReactivateUserInput& input, const PinWork& work = {});

// Refuses to leave the shop without an active owner who can sign in.
Result<void> deactivate_user(UserRepository& users, std::int64_t user_id);

Result<std::vector<User>> list_users(UserRepository& users);

// The first active user in id order whose hash the PIN verifies against.
Result<User> login(UserRepository& users, std::string_view pin, const PinWork& work = {});

// Re-reads the session's user, so a deactivation or a role change counts at
// once. A missing or inactive user is "not logged in".
Result<void> require_role(UserRepository& users, const std::optional<User>& session,
                          std::span<const UserRole> allowed);
Result<void> require_role(UserRepository& users, const std::optional<User>& session,
                          std::initializer_list<UserRole> allowed);

}  // namespace shop::user_service
