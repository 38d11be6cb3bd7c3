// Times the slowest PIN login: a wrong PIN with ten active staff, so every
// stored hash is tried at the production cost. Prints the parallel walk and
// the walk in turn, each the median of a few runs.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "repositories/user_repository.hpp"
#include "services/user_service.hpp"

namespace {

using namespace shop;

constexpr int active_staff = 10;
constexpr int runs = 5;
constexpr const char* wrong_pin = "999999";

// Just enough storage for login: it only lists the active staff.
class StaffInMemory : public UserRepository {
public:
    std::map<std::int64_t, UserWithPin> rows;

    Result<std::int64_t> create_user(const std::string& name, const std::string& pin_hash, UserRole role) override {
        const auto id = static_cast<std::int64_t>(rows.size()) + 1;
        rows[id] = UserWithPin{User{id, name, role, true}, pin_hash};
        return id;
    }
    Result<std::vector<User>> list_users() override { return std::vector<User>{}; }
    Result<std::optional<User>> get_user(std::int64_t) override { return std::optional<User>{}; }
    Result<std::vector<UserWithPin>> list_active_users_with_pin() override {
        std::vector<UserWithPin> out;
        for (const auto& [id, row] : rows) out.push_back(row);
        return out;
    }
    Result<void> deactivate_user(std::int64_t) override { return {}; }
    Result<bool> has_users_with_pin() override { return !rows.empty(); }
    Result<std::optional<UserWithPin>> get_user_with_pin(std::int64_t) override {
        return std::optional<UserWithPin>{};
    }
    Result<void> reactivate_user(std::int64_t, const std::string&) override { return {}; }
};

// Median wall time of a refused login, in milliseconds; -1 if a login did
// anything but refuse the PIN.
long long median_wrong_pin_ms(StaffInMemory& staff, bool parallel) {
    std::vector<long long> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = user_service::login(staff, wrong_pin, {.parallel = parallel});
        const auto stop = std::chrono::steady_clock::now();
        if (result || result.error() != CoreError::invalid_input("incorrect PIN")) return -1;
        times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

}  // namespace

int main() {
    StaffInMemory staff;
    // The hashes are made at the production cost, so each verification is real work.
    std::vector<std::future<Result<std::string>>> hashes;
    for (int i = 0; i < active_staff; ++i) {
        const auto pin = fmt::format("{:06}", 100000 + i);
        hashes.push_back(std::async(std::launch::async, [pin] { return user_service::hash_pin(pin); }));
    }
    for (int i = 0; i < active_staff; ++i) {
        auto hash = hashes[static_cast<std::size_t>(i)].get();
        if (!hash) {
            std::fprintf(stderr, "%s\n", hash.error().display().c_str());
            return 1;
        }
        (void)staff.create_user(fmt::format("Staff {}", i + 1), *hash, UserRole::Cashier);
    }

    const auto parallel = median_wrong_pin_ms(staff, true);
    const auto sequential = median_wrong_pin_ms(staff, false);
    if (parallel < 0 || sequential < 0) {
        std::fprintf(stderr, "a wrong PIN was not refused as \"incorrect PIN\"\n");
        return 1;
    }
    std::printf("login_wrong_pin_parallel: %lld ms\n", parallel);
    std::printf("login_wrong_pin_sequential: %lld ms\n", sequential);
    return 0;
}
