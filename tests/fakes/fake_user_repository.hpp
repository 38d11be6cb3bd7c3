// In-memory UserRepository for service tests. Behaves as user_repo does (ids
// ascending, names sorted byte by byte, unknown ids refused on update), records
// every write, and takes a lock per call as the shared connection does, so it
// may be used from several threads.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "repositories/user_repository.hpp"

namespace shop::testing {

// Every interface method, and add, holds mutex_ for its whole body. Write calls are logged before
// the failure check, so write_count also counts calls that failed.
class FakeUserRepository : public UserRepository {
public:
    struct CreateCall {
        std::string name;
        std::string pin_hash;
        UserRole role;
    };
    struct ReactivateCall {
        std::int64_t id;
        std::string pin_hash;
    };

    // The map is keyed by id, so walking it yields ascending ids; list_active_users_with_pin
    // returns them in that order.
    std::map<std::int64_t, UserWithPin> rows;
    std::vector<CreateCall> create_calls;
    std::vector<std::int64_t> deactivate_calls;
    std::vector<ReactivateCall> reactivate_calls;
    std::optional<CoreError> fail_with;         // every call fails with this when set
    // fail_with takes precedence whenever both are set; see write_failure.
    std::optional<CoreError> fail_writes_with;  // only the three writes fail
    std::int64_t next_id = 1;

    // Seeds a row without going through the service; returns its id.
    std::int64_t add(std::string name, UserRole role, std::string pin_hash, bool is_active = true) {
        const std::lock_guard lock(mutex_);
        const auto id = next_id++;
        rows[id] = UserWithPin{User{id, std::move(name), role, is_active}, std::move(pin_hash)};
        return id;
    }

    // The sum of the three write logs, counting calls that failed as well as those that succeeded.
    [[nodiscard]] std::size_t write_count() const {
        return create_calls.size() + deactivate_calls.size() + reactivate_calls.size();
    }

    // A created user is always active. The id is taken only after the failure check, so a failed
    // create leaves next_id unchanged.
    Result<std::int64_t> create_user(const std::string& name, const std::string& pin_hash, UserRole role) override {
        const std::lock_guard lock(mutex_);
        create_calls.push_back({name, pin_hash, role});
        if (auto failed = write_failure()) return std::unexpected(*failed);
        const auto id = next_id++;
        rows[id] = UserWithPin{User{id, name, role, true}, pin_hash};
        return id;
    }

    Result<std::vector<User>> list_users() override {
        const std::lock_guard lock(mutex_);
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<User> out;
        for (const auto& [id, row] : rows) out.push_back(row.user);
        // Names are compared as std::string with the default less, so "Bob" sorts before "ann"
        // because 'B' is below 'a'. The stable sort keeps users with the same name in id order.
        std::ranges::stable_sort(out, {}, &User::name);
        return out;
    }

    Result<std::optional<User>> get_user(std::int64_t id) override {
        const std::lock_guard lock(mutex_);
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<User>{};
        return std::optional<User>{it->second.user};
    }

    Result<std::vector<UserWithPin>> list_active_users_with_pin() override {
        const std::lock_guard lock(mutex_);
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<UserWithPin> out;
        for (const auto& [id, row] : rows) {
            if (row.user.is_active) out.push_back(row);
        }
        return out;
    }

    Result<void> deactivate_user(std::int64_t id) override {
        const std::lock_guard lock(mutex_);
        deactivate_calls.push_back(id);
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(id);
        // An unknown id is refused only after it has been logged in deactivate_calls.
        if (it == rows.end()) return invalid_input(fmt::format("no user with id {}", id));
        it->second.user.is_active = false;
        return {};
    }

    Result<bool> has_users_with_pin() override {
        const std::lock_guard lock(mutex_);
        if (fail_with) return std::unexpected(*fail_with);
        // Only the exact hash "unset" counts as having no PIN. Any other value, even an empty
        // string, counts as a PIN.
        return std::ranges::any_of(rows, [](const auto& entry) { return entry.second.pin_hash != "unset"; });
    }

    Result<std::optional<UserWithPin>> get_user_with_pin(std::int64_t id) override {
        const std::lock_guard lock(mutex_);
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<UserWithPin>{};
        return std::optional<UserWithPin>{it->second};
    }

    Result<void> reactivate_user(std::int64_t id, const std::string& pin_hash) override {
        const std::lock_guard lock(mutex_);
        reactivate_calls.push_back({id, pin_hash});
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(id);
        // On success the user is made active and the stored PIN hash is replaced by the new one.
        if (it == rows.end()) return invalid_input(fmt::format("no user with id {}", id));
        it->second.user.is_active = true;
        it->second.pin_hash = pin_hash;
        return {};
    }

private:
    // Called by the three write methods while the lock is already held; it reads the two fields
    // and takes no lock of its own.
    std::optional<CoreError> write_failure() const { return fail_with ? fail_with : fail_writes_with; }

    std::mutex mutex_;
};

}  // namespace shop::testing
