// Staff rules over UserRepository. Bcrypt comes from libxcrypt, salts from
// libsodium's random source.
#include "services/user_service.hpp"

#include <crypt.h>
#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "domain/device_records.hpp"

namespace shop::user_service {
namespace {

constexpr std::size_t pin_length = 6;
constexpr std::size_t bcrypt_hash_length = 60;
constexpr std::size_t salt_bytes = 16;
constexpr std::size_t max_verify_threads = 32;

// The repository offers no check-and-write in one step, so a check and the
// write that relies on it are kept from interleaving with another caller's:
// otherwise two active staff could be given one PIN, two first owners could be
// created, or two deactivations could each leave the other as the last owner.
std::mutex staff_write_mutex;

std::string errno_text(int error) { return std::generic_category().message(error); }

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// crypt_rn's work area, zeroed before first use as libxcrypt asks and wiped
// afterwards, since it last held a hash of a candidate PIN.
class CryptArea {
public:
    CryptArea() : data_(std::make_unique<crypt_data>()) {}
    CryptArea(CryptArea&&) noexcept = default;
    CryptArea& operator=(CryptArea&&) = delete;  // would free the old area unwiped
    ~CryptArea() {
        if (data_) sodium_memzero(data_.get(), sizeof(crypt_data));
    }

    crypt_data* get() const { return data_.get(); }

private:
    std::unique_ptr<crypt_data> data_;
};

// A PIN copied for crypt, which wants a NUL-terminated text; wiped when done.
class PinText {
public:
    explicit PinText(std::string_view pin) : text_(pin) {}
    PinText(const PinText&) = delete;
    PinText& operator=(const PinText&) = delete;
    ~PinText() { sodium_memzero(text_.data(), text_.size()); }

    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

// Compares the whole text at equal length in constant time, so neither a
// longer stored text that merely starts with the right hash nor the timing of
// the comparison tells anything.
bool verify_with(const char* pin, const std::string& stored, crypt_data* area) noexcept {
    if (!is_bcrypt_hash(stored)) return false;
    const char* computed = crypt_rn(pin, stored.c_str(), area, static_cast<int>(sizeof(crypt_data)));
    if (computed == nullptr) return false;
    if (std::strlen(computed) != stored.size()) return false;
    return sodium_memcmp(computed, stored.data(), stored.size()) == 0;
}

// Only users whose hash can verify are worth a bcrypt run. The walk is in id
// order whatever order storage returned them in, so the earliest-created
// active user wins if two ever share a PIN.
std::vector<UserWithPin> verifiable_in_id_order(std::vector<UserWithPin> listed) {
    std::erase_if(listed, [](const UserWithPin& entry) { return !is_bcrypt_hash(entry.pin_hash); });
    std::ranges::stable_sort(listed, {}, [](const UserWithPin& entry) { return entry.user.id; });
    return listed;
}

// The index of the first candidate whose hash the PIN verifies against. In
// parallel the answer is the same as the walk's: an entry is skipped only
// when an earlier one has already matched.
std::optional<std::size_t> first_verified(std::string_view pin, const std::vector<UserWithPin>& candidates,
                                          bool parallel) {
    const std::size_t count = candidates.size();
    if (count == 0) return std::nullopt;
    std::size_t threads = 1;
    if (parallel) {
        const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
        threads = std::min({count, cores, max_verify_threads});
    }

    const PinText phrase(pin);
    // Everything that can throw happens before the first helper starts, so a
    // helper never ends in an exception.
    std::vector<CryptArea> areas(threads);
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> first_match{count};

    auto work = [&](crypt_data* area) noexcept {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            // Indexes only grow, so nothing this worker would take next can win.
            if (index >= count || index > first_match.load()) return;
            if (!verify_with(phrase.c_str(), candidates[index].pin_hash, area)) continue;
            std::size_t seen = first_match.load();
            while (index < seen && !first_match.compare_exchange_weak(seen, index)) {
            }
        }
    };

    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, areas[i].get());
        } catch (const std::system_error&) {
            break;  // fewer helpers; the ones running and this thread take the rest
        }
    }
    work(areas[0].get());
    for (auto& helper : helpers) helper.join();

    const std::size_t found = first_match.load();
    if (found == count) return std::nullopt;
    return found;
}

// The active user that signs in with this PIN, if any.
Result<std::optional<User>> find_active_user_with_pin(UserRepository& users, std::string_view pin,
                                                      const PinWork& work) {
    auto listed = users.list_active_users_with_pin();
    if (!listed) return std::unexpected(listed.error());
    const auto candidates = verifiable_in_id_order(std::move(*listed));
    const auto index = first_verified(pin, candidates, work.parallel);
    if (!index) return std::optional<User>{};
    return std::optional<User>{candidates[*index].user};
}

// The body of create_user, called with staff_write_mutex held.
Result<std::int64_t> create_user_locked(UserRepository& users, const std::string& name, std::string_view pin,
                                        UserRole role, const PinWork& work) {
    if (is_blank_after_trim(name)) return invalid_input("name must not be empty");
    if (auto format = check_pin_format(pin); !format) return std::unexpected(format.error());
    auto in_use = check_pin_not_in_use(users, pin, work);
    if (!in_use) return std::unexpected(in_use.error());
    if (*in_use) return invalid_input("this PIN is already in use by another active staff member");
    auto hash = hash_pin(pin, work.cost);
    if (!hash) return std::unexpected(hash.error());
    return users.create_user(name, *hash, role);
}

bool can_sign_in_as_owner(const UserWithPin& entry) {
    return entry.user.role == UserRole::Owner && entry.user.is_active && is_bcrypt_hash(entry.pin_hash);
}

std::string role_list_text(std::span<const UserRole> roles) {
    std::string text = "[";
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (i > 0) text += ", ";
        text += display_text(roles[i]);
    }
    text += "]";
    return text;
}

}  // namespace

Result<void> check_pin_format(std::string_view pin) {
    const bool digits_only = std::ranges::all_of(pin, [](char c) { return c >= '0' && c <= '9'; });
    if (pin.size() != pin_length || !digits_only) return invalid_input("PIN must be exactly 6 digits");
    return {};
}

bool is_bcrypt_hash(std::string_view text) {
    if (text.size() != bcrypt_hash_length) return false;
    if (text[0] != '$' || text[1] != '2' || text[3] != '$' || text[6] != '$') return false;
    if (text[2] != 'a' && text[2] != 'b' && text[2] != 'y') return false;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!is_digit(text[4]) || !is_digit(text[5])) return false;
    // bcrypt's own base-64 alphabet for the salt and the digest.
    return std::ranges::all_of(text.substr(7), [&](char c) {
        return c == '.' || c == '/' || is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

Result<std::string> hash_pin(std::string_view pin, int cost) {
    // crypt stops at a NUL byte, so only a well-formed PIN is ever hashed.
    if (auto format = check_pin_format(pin); !format) return std::unexpected(format.error());
    if (!sodium_ready()) return repository_error("failed to hash PIN: the random source could not be initialised");

    unsigned char salt[salt_bytes];
    randombytes_buf(salt, sizeof salt);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    errno = 0;
    const char* made = crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), reinterpret_cast<const char*>(salt),
                                        static_cast<int>(sizeof salt), setting, static_cast<int>(sizeof setting));
    const int gensalt_error = errno;
    sodium_memzero(salt, sizeof salt);
    if (made == nullptr) return repository_error(fmt::format("failed to hash PIN: {}", errno_text(gensalt_error)));

    const PinText phrase(pin);
    CryptArea area;
    errno = 0;
    const char* hashed = crypt_rn(phrase.c_str(), setting, area.get(), static_cast<int>(sizeof(crypt_data)));
    if (hashed == nullptr) return repository_error(fmt::format("failed to hash PIN: {}", errno_text(errno)));
    std::string hash(hashed);
    if (!is_bcrypt_hash(hash)) return repository_error("failed to hash PIN: unexpected hash format");
    return hash;
}

bool pin_matches_hash(std::string_view pin, std::string_view pin_hash) {
    if (!check_pin_format(pin) || !is_bcrypt_hash(pin_hash)) return false;
    const PinText phrase(pin);
    const CryptArea area;
    return verify_with(phrase.c_str(), std::string(pin_hash), area.get());
}

Result<bool> check_pin_not_in_use(UserRepository& users, std::string_view pin, const PinWork& work) {
    // A malformed PIN belongs to nobody, but it is no PIN to hand out either.
    if (auto format = check_pin_format(pin); !format) return std::unexpected(format.error());
    auto found = find_active_user_with_pin(users, pin, work);
    if (!found) return std::unexpected(found.error());
    return found->has_value();
}

Result<std::int64_t> create_user(UserRepository& users, const NewUserInput& input, const PinWork& work) {
    const std::lock_guard lock(staff_write_mutex);
    return create_user_locked(users, input.name, input.pin, input.role, work);
}

Result<std::int64_t> create_first_user(UserRepository& users, const FirstUserInput& input, const PinWork& work) {
    const std::lock_guard lock(staff_write_mutex);
    auto has_pins = users.has_users_with_pin();
    if (!has_pins) return std::unexpected(has_pins.error());
    if (*has_pins) return invalid_input("a user already exists");
    return create_user_locked(users, input.name, input.pin, UserRole::Owner, work);
}

Result<bool> needs_first_user_setup(UserRepository& users) {
    auto has_pins = users.has_users_with_pin();
    if (!has_pins) return std::unexpected(has_pins.error());
    return !*has_pins;
}

Result<void> reactivate_user(UserRepository& users, const ReactivateUserInput& input, const PinWork& work) {
    const std::lock_guard lock(staff_write_mutex);
    auto existing = users.get_user_with_pin(input.user_id);
    if (!existing) return std::unexpected(existing.error());
    if (!*existing) return invalid_input(fmt::format("no user with id {}", input.user_id));
    if ((*existing)->user.is_active) return invalid_input("user is already active");
    if (auto format = check_pin_format(input.pin); !format) return std::unexpected(format.error());
    auto in_use = check_pin_not_in_use(users, input.pin, work);
    if (!in_use) return std::unexpected(in_use.error());
    if (*in_use) return invalid_input("this PIN is already in use by another active staff member");
    auto hash = hash_pin(input.pin, work.cost);
    if (!hash) return std::unexpected(hash.error());
    return users.reactivate_user(input.user_id, *hash);
}

Result<void> deactivate_user(UserRepository& users, std::int64_t user_id) {
    const std::lock_guard lock(staff_write_mutex);
    auto active = users.list_active_users_with_pin();
    if (!active) return std::unexpected(active.error());
    const auto target = std::ranges::find_if(*active, [&](const UserWithPin& e) { return e.user.id == user_id; });
    // The seeded default owner never signs in, so it does not keep the shop
    // administrable; only owners with a real PIN count.
    if (target != active->end() && can_sign_in_as_owner(*target)) {
        const bool another_owner = std::ranges::any_of(
            *active, [&](const UserWithPin& e) { return e.user.id != user_id && can_sign_in_as_owner(e); });
        if (!another_owner) {
            return invalid_input("cannot deactivate the last active owner — create another owner first");
        }
    }
    // An unknown id is the repository's to refuse.
    return users.deactivate_user(user_id);
}

Result<std::vector<User>> list_users(UserRepository& users) { return users.list_users(); }

Result<User> login(UserRepository& users, std::string_view pin, const PinWork& work) {
    if (auto format = check_pin_format(pin); !format) return std::unexpected(format.error());
    auto found = find_active_user_with_pin(users, pin, work);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input("incorrect PIN");
    return **found;
}

Result<void> require_role(UserRepository& users, const std::optional<User>& session,
                          std::span<const UserRole> allowed) {
    if (!session) return invalid_input("not logged in");
    auto current = users.get_user(session->id);
    if (!current) return std::unexpected(current.error());
    // A deactivated user's session has ended, whatever the session's copy says.
    if (!*current || !(*current)->is_active) return invalid_input("not logged in");
    const UserRole role = (*current)->role;
    if (std::ranges::find(allowed, role) != allowed.end()) return {};
    return invalid_input(fmt::format("this action requires one of {} — your role is {}", role_list_text(allowed),
                                     display_text(role)));
}

Result<void> require_role(UserRepository& users, const std::optional<User>& session,
                          std::initializer_list<UserRole> allowed) {
    return require_role(users, session, std::span<const UserRole>(allowed.begin(), allowed.size()));
}

}  // namespace shop::user_service
