// Staff rules: PIN format and hashing, creation, first owner, reactivation,
// deactivation, login and the role guard. Hashes are made at bcrypt's lowest
// cost so the suite stays fast; only the tests of the default work pay for 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_user_repository.hpp"
#include "services/user_service.hpp"

namespace shop {
namespace {

using testing::FakeUserRepository;
namespace us = user_service;

// Cost 4 keeps hashing fast. `parallel` chooses whether login and the PIN-in-use check verify
// stored hashes concurrently or one at a time, and the walk test below runs both.
constexpr us::PinWork fast{.cost = 4, .parallel = true};
constexpr us::PinWork fast_sequential{.cost = 4, .parallel = false};

// bcrypt of "123456" with a fixed salt at cost 4, as libxcrypt writes it.
constexpr std::string_view known_hash = "$2b$04$abcdefghijklmnopqrstuuFwMibPVIyV1/Vdxb3PVZCmM4bYxIada";

// Swaps the version letter after "$2" while keeping the salt and checksum, so only the version
// prefix differs between the texts the verifier is offered.
std::string with_version(char version) {
    std::string text(known_hash);
    text[2] = version;
    return text;
}

CoreError refusal(std::string text) { return CoreError::invalid_input(std::move(text)); }

const CoreError pin_format_refusal = refusal("PIN must be exactly 6 digits");
const CoreError pin_in_use_refusal = refusal("this PIN is already in use by another active staff member");
const CoreError disk_failure = CoreError::repository("disk I/O error");

// Hashes at the fast cost and adds straight to the fake, bypassing `create_user`'s checks, so
// tests can set up inactive users or any role freely. If hashing failed, the expectation fails and
// an empty hash is stored.
std::int64_t seed(FakeUserRepository& repo, const std::string& name, UserRole role, std::string_view pin,
                  bool active = true) {
    auto hash = us::hash_pin(pin, fast.cost);
    EXPECT_TRUE(hash.has_value());
    return repo.add(name, role, hash.value_or(""), active);
}

class UserServiceTest : public ::testing::Test {
protected:
    FakeUserRepository repo;

    std::int64_t add(const std::string& name, UserRole role, std::string_view pin, bool active = true) {
        return seed(repo, name, role, pin, active);
    }
    // The "unset" text stands for the seeded owner with no PIN; as the hash tests show, no PIN
    // ever verifies against it.
    std::int64_t add_default_owner() { return repo.add("Default Owner", UserRole::Owner, "unset"); }
};

// Only exactly six bytes, each an ASCII digit, are accepted. The last case is six bytes long but
// holds a two-byte digit, so a byte-length check alone would not refuse it.
TEST(UserServicePinFormat, AcceptsOnlySixAsciiDigits) {
    struct Case {
        const char* name;
        std::string pin;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"six digits", "482913", true},
        {"all zeros", "000000", true},
        {"five digits", "12345", false},
        {"seven digits", "1234567", false},
        {"a letter among six", "12a456", false},
        {"leading space", " 123456", false},
        {"inner space", "123 56", false},
        {"empty", "", false},
        {"NUL among six bytes", std::string("12345\0", 6), false},
        {"full-width digits", "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", false},
        {"six bytes holding a multi-byte digit", "1234\u0666", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = us::check_pin_format(c.pin);
        EXPECT_EQ(result.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(result.error(), pin_format_refusal);
        }
    }
}

// Only the 2a, 2b and 2y bcrypt forms of exactly the right length and alphabet verify. Other crypt
// schemes, other versions, altered lengths and the empty string are refused before any comparison.
TEST(UserServicePinHash, OnlyRealBcryptTextsVerify) {
    struct Case {
        const char* name;
        std::string stored;
        bool matches_123456;
    };
    const std::vector<Case> cases = {
        {"version 2b", std::string(known_hash), true},
        {"version 2a", with_version('a'), true},
        {"version 2y", with_version('y'), true},
        // The texts below are all hashes of "123456" that crypt itself would
        // accept; a verifier that handed them on would sign the PIN in.
        {"version 2x", with_version('x'), false},
        {"unset marker", "unset", false},
        {"DES hash", "un55DTf4LlX0A", false},
        {"MD5-crypt hash", "$1$abcdefgh$KJHEbEnUJaxWv269o9nH60", false},
        {"SHA-512-crypt hash",
         "$6$abcdefghijklmnop$Sx9N9HV.VKO1IFQy/7G1.V0/1KJSh5mzED/dS/pHcMayF6ETSwn/4JsKnhahj4CBAwP9TNJEldJncr9OhXlmY/",
         false},
        {"bcrypt with a character appended", std::string(known_hash) + "X", false},
        {"bcrypt cut short", std::string(known_hash.substr(0, 59)), false},
        {"bcrypt with a character outside its alphabet", std::string(known_hash.substr(0, 59)) + "!", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(us::pin_matches_hash("123456", c.stored), c.matches_123456);
        // Every text must also reject a different PIN, so a "true" above is a real match and not
        // acceptance of any well-formed text.
        EXPECT_FALSE(us::pin_matches_hash("654321", c.stored));
    }
    // A five-digit PIN is refused even against a hash that a six-digit PIN matches.
    EXPECT_FALSE(us::pin_matches_hash("12345", known_hash));
}

// Each call draws a new salt, so two hashes of one PIN differ yet both verify. The text carries
// the 2b prefix and the requested cost, and a malformed PIN is refused before hashing.
TEST(UserServicePinHash, MakesFreshlySaltedVersion2bTexts) {
    const auto first = us::hash_pin("123456", fast.cost);
    const auto second = us::hash_pin("123456", fast.cost);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->starts_with("$2b$04$"));
    EXPECT_TRUE(us::is_bcrypt_hash(*first));
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(us::pin_matches_hash("123456", *first));
    EXPECT_FALSE(us::pin_matches_hash("123457", *first));
    EXPECT_EQ(us::hash_pin("12345", fast.cost).error(), pin_format_refusal);
}

// With no cost given, `hash_pin` works at cost 12, which is the slow default.
TEST(UserServicePinHash, DefaultCostIsTwelve) {
    const auto hash = us::hash_pin("739201");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$2b$12$"));
    EXPECT_TRUE(us::pin_matches_hash("739201", *hash));
}

// Cost 99 is outside bcrypt's range, so hashing fails. The failure is reported as a Repository
// error with a fixed prefix, and the PIN never appears in the message.
TEST(UserServicePinHash, FailureIsARepositoryErrorWithoutThePin) {
    const auto failed = us::hash_pin("739201", 99);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, CoreError::Kind::Repository);
    EXPECT_TRUE(failed.error().message.starts_with("failed to hash PIN: ")) << failed.error().message;
    EXPECT_EQ(failed.error().message.find("739201"), std::string::npos);
}

// The name is stored exactly as given, with its blanks. Only a bcrypt hash of the PIN reaches the
// repository, and the new user is active.
TEST_F(UserServiceTest, CreateUserStoresNameAsGivenAndAHashOfThePin) {
    const auto id = us::create_user(repo, {" Amina Yusuf ", "204816", UserRole::Bookkeeper}, fast);
    ASSERT_TRUE(id) << id.error().display();
    ASSERT_EQ(repo.create_calls.size(), 1U);
    const auto& call = repo.create_calls[0];
    EXPECT_EQ(call.name, " Amina Yusuf ");
    EXPECT_EQ(call.role, UserRole::Bookkeeper);
    EXPECT_TRUE(call.pin_hash.starts_with("$2b$04$"));
    EXPECT_TRUE(us::pin_matches_hash("204816", call.pin_hash));
    EXPECT_EQ(repo.rows.at(*id).user, (User{*id, " Amina Yusuf ", UserRole::Bookkeeper, true}));
}

// Without a `PinWork` argument, creation hashes at cost 12.
TEST_F(UserServiceTest, CreateUserDefaultsToCostTwelve) {
    ASSERT_TRUE(us::create_user(repo, {"Amina", "204816", UserRole::Cashier}));
    ASSERT_EQ(repo.create_calls.size(), 1U);
    EXPECT_TRUE(repo.create_calls[0].pin_hash.starts_with("$2b$12$"));
}

// The setup holds a seeded owner, an active user with PIN 111111 and an inactive one with 222222.
// The checks run in this order: name (trimmed, including Unicode white space), then PIN format,
// then PIN use among active users. Every refusal comes before any write.
TEST_F(UserServiceTest, CreateUserRefusalsWriteNothing) {
    add_default_owner();
    add("Hodan", UserRole::Cashier, "111111");
    add("Former", UserRole::Cashier, "222222", /*active=*/false);
    struct Case {
        const char* name;
        NewUserInput input;
        CoreError error;
    };
    const std::vector<Case> cases = {
        {"empty name", {"", "333333", UserRole::Cashier}, refusal("name must not be empty")},
        {"spaces only", {"   ", "333333", UserRole::Cashier}, refusal("name must not be empty")},
        {"Unicode white space only", {"\u00A0\t\u3000", "333333", UserRole::Cashier}, refusal("name must not be empty")},
        {"name is checked before the PIN", {" ", "12", UserRole::Cashier}, refusal("name must not be empty")},
        {"malformed PIN", {"Ali", "33333a", UserRole::Cashier}, pin_format_refusal},
        {"PIN of an active user", {"Ali", "111111", UserRole::Owner}, pin_in_use_refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = us::create_user(repo, c.input, fast);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(repo.write_count(), 0U);
    }
}

TEST_F(UserServiceTest, PinOfADeactivatedUserMayBeGivenAgain) {
    add("Former", UserRole::Cashier, "222222", /*active=*/false);
    // The bool is true only when an active user holds the PIN. Here only an inactive user has it,
    // so the result is false, and it becomes true once an active user is given the same PIN.
    EXPECT_EQ(us::check_pin_not_in_use(repo, "222222", fast), false);
    ASSERT_TRUE(us::create_user(repo, {"Ali", "222222", UserRole::Cashier}, fast));
    EXPECT_EQ(us::check_pin_not_in_use(repo, "222222", fast), true);
}

// The first phase fails only writes, and each writing call returns that failure. The second phase
// also fails reads, and every operation, reads included, returns the same error. Clearing the call
// logs first makes the final `write_count` cover only the second phase.
TEST_F(UserServiceTest, RepositoryFailuresPassThroughUnchanged) {
    add("Hodan", UserRole::Owner, "111111");
    add("Former", UserRole::Cashier, "222222", /*active=*/false);
    repo.fail_writes_with = disk_failure;
    EXPECT_EQ(us::create_user(repo, {"Ali", "333333", UserRole::Cashier}, fast).error(), disk_failure);
    EXPECT_EQ(us::reactivate_user(repo, {2, "333333"}, fast).error(), disk_failure);
    EXPECT_EQ(us::deactivate_user(repo, 2).error(), disk_failure);

    repo.fail_with = disk_failure;
    repo.create_calls.clear();
    repo.reactivate_calls.clear();
    repo.deactivate_calls.clear();
    EXPECT_EQ(us::create_user(repo, {"Ali", "333333", UserRole::Cashier}, fast).error(), disk_failure);
    EXPECT_EQ(us::create_first_user(repo, {"Ali", "333333"}, fast).error(), disk_failure);
    EXPECT_EQ(us::needs_first_user_setup(repo).error(), disk_failure);
    EXPECT_EQ(us::reactivate_user(repo, {2, "333333"}, fast).error(), disk_failure);
    EXPECT_EQ(us::deactivate_user(repo, 2).error(), disk_failure);
    EXPECT_EQ(us::list_users(repo).error(), disk_failure);
    EXPECT_EQ(us::login(repo, "111111", fast).error(), disk_failure);
    EXPECT_EQ(us::check_pin_not_in_use(repo, "111111", fast).error(), disk_failure);
    const User owner{1, "Hodan", UserRole::Owner, true};
    EXPECT_EQ(us::require_role(repo, owner, {UserRole::Owner}).error(), disk_failure);
    EXPECT_EQ(repo.write_count(), 0U);
}

// The hash failure ends creation before the repository is written, and the error is the hashing
// one rather than a repository failure.
TEST_F(UserServiceTest, HashFailureWritesNothing) {
    const auto result = us::create_user(repo, {"Ali", "333333", UserRole::Cashier}, {.cost = 99});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, CoreError::Kind::Repository);
    EXPECT_TRUE(result.error().message.starts_with("failed to hash PIN: "));
    EXPECT_EQ(repo.write_count(), 0U);
}

// Only the seeded owner exists, so setup is due and no PIN signs in. The first user is made an
// Owner beside the seeded one. After that, setup is no longer due and a second attempt is refused
// with no further create call.
TEST_F(UserServiceTest, FirstUserSetupBesideTheSeededOwner) {
    add_default_owner();
    EXPECT_EQ(us::needs_first_user_setup(repo), true);
    EXPECT_EQ(us::login(repo, "000000", fast).error(), refusal("incorrect PIN"));

    const auto id = us::create_first_user(repo, {"Hodan", "918273"}, fast);
    ASSERT_TRUE(id);
    EXPECT_EQ(repo.rows.at(*id).user.role, UserRole::Owner);
    EXPECT_EQ(us::needs_first_user_setup(repo), false);
    EXPECT_EQ(us::login(repo, "918273", fast).value(), (User{*id, "Hodan", UserRole::Owner, true}));
    EXPECT_EQ(repo.rows.size(), 2U);  // the seeded owner stays

    EXPECT_EQ(us::create_first_user(repo, {"Other", "564738"}, fast).error(), refusal("a user already exists"));
    EXPECT_EQ(repo.create_calls.size(), 1U);
}

// An inactive user with a real PIN is enough to end first-user setup, so inactivity does not
// reopen it.
TEST_F(UserServiceTest, FirstUserRefusedOnceAnyUserHadAPin) {
    add_default_owner();
    add("Former", UserRole::Owner, "222222", /*active=*/false);
    EXPECT_EQ(us::needs_first_user_setup(repo), false);
    EXPECT_EQ(us::create_first_user(repo, {"Hodan", "918273"}, fast).error(), refusal("a user already exists"));
    EXPECT_EQ(repo.write_count(), 0U);
}

// The first user goes through the same name and PIN-format checks as any other.
TEST_F(UserServiceTest, FirstUserFollowsTheCreationRules) {
    add_default_owner();
    EXPECT_EQ(us::create_first_user(repo, {"  ", "918273"}, fast).error(), refusal("name must not be empty"));
    EXPECT_EQ(us::create_first_user(repo, {"Hodan", "91827"}, fast).error(), pin_format_refusal);
    EXPECT_EQ(repo.write_count(), 0U);
}

// Reactivation checks run in this order: the id must exist, the user must be inactive (checked
// before the PIN, as "12" shows), the PIN must be well formed, and no active user may hold it.
TEST_F(UserServiceTest, ReactivateRefusalsWriteNothing) {
    add("Hodan", UserRole::Owner, "111111");
    add("Former", UserRole::Cashier, "222222", /*active=*/false);
    struct Case {
        const char* name;
        ReactivateUserInput input;
        CoreError error;
    };
    const std::vector<Case> cases = {
        {"unknown id", {42, "333333"}, refusal("no user with id 42")},
        {"active user, before the PIN is looked at", {1, "12"}, refusal("user is already active")},
        {"malformed PIN", {2, "3333333"}, pin_format_refusal},
        {"PIN of an active user", {2, "111111"}, pin_in_use_refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = us::reactivate_user(repo, c.input, fast);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(repo.write_count(), 0U);
    }
}

// Reactivation stores a new hash, so the new PIN signs in and the old one no longer does.
TEST_F(UserServiceTest, ReactivationReplacesThePin) {
    const auto id = add("Former", UserRole::Cashier, "222222", /*active=*/false);
    ASSERT_TRUE(us::reactivate_user(repo, {id, "333333"}, fast));
    ASSERT_EQ(repo.reactivate_calls.size(), 1U);
    EXPECT_EQ(repo.reactivate_calls[0].id, id);
    EXPECT_TRUE(repo.rows.at(id).user.is_active);
    EXPECT_EQ(us::login(repo, "333333", fast).value().id, id);
    EXPECT_EQ(us::login(repo, "222222", fast).error(), refusal("incorrect PIN"));
}

TEST_F(UserServiceTest, DeactivatedUserCannotSignIn) {
    add("Hodan", UserRole::Owner, "111111");
    const auto id = add("Ali", UserRole::Cashier, "222222");
    ASSERT_TRUE(us::deactivate_user(repo, id));
    EXPECT_EQ(repo.deactivate_calls, std::vector<std::int64_t>{id});
    EXPECT_FALSE(repo.rows.at(id).user.is_active);
    // Deactivation alone is enough to stop the old PIN from signing in, since only active users
    // are walked at login.
    EXPECT_EQ(us::login(repo, "222222", fast).error(), refusal("incorrect PIN"));
}

// Deactivating an active owner is refused unless another active owner with a real bcrypt PIN
// remains. The seeded "unset" owner and inactive owners do not count, and non-owners or already
// inactive owners may be deactivated freely. Rows are added in order, so the target ids 1 and 2
// name the first and second row.
TEST(UserServiceDeactivation, NeverLeavesTheShopWithoutAnOwnerWhoCanSignIn) {
    enum class Pin { Real, Unset };
    struct Row {
        UserRole role;
        Pin pin;
        bool active;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::int64_t target;
        bool refused;
    };
    const auto owner = UserRole::Owner;
    const auto cashier = UserRole::Cashier;
    const std::vector<Case> cases = {
        {"the only real owner, beside the seeded one", {{owner, Pin::Unset, true}, {owner, Pin::Real, true}}, 2, true},
        {"an inactive owner does not count", {{owner, Pin::Real, true}, {owner, Pin::Real, false}}, 1, true},
        {"one of two real owners", {{owner, Pin::Real, true}, {owner, Pin::Real, true}}, 1, false},
        {"the seeded owner beside a real one", {{owner, Pin::Unset, true}, {owner, Pin::Real, true}}, 1, false},
        {"a cashier when no owner remains", {{owner, Pin::Real, false}, {cashier, Pin::Real, true}}, 2, false},
        {"an owner already inactive", {{owner, Pin::Real, true}, {owner, Pin::Real, false}}, 2, false},
        {"the bookkeeper beside the only owner",
         {{owner, Pin::Real, true}, {UserRole::Bookkeeper, Pin::Real, true}}, 2, false},
    };
    // Each real row gets its own PIN (100000, 100001, and so on).
    int next_pin = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUserRepository repo;
        for (const auto& row : c.rows) {
            if (row.pin == Pin::Unset) {
                repo.add("Seeded", row.role, "unset", row.active);
            } else {
                seed(repo, "Staff", row.role, std::to_string(next_pin++), row.active);
            }
        }
        const auto result = us::deactivate_user(repo, c.target);
        if (c.refused) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(),
                      refusal("cannot deactivate the last active owner — create another owner first"));
            EXPECT_TRUE(repo.deactivate_calls.empty());
        } else {
            EXPECT_TRUE(result) << result.error().display();
            EXPECT_EQ(repo.deactivate_calls, std::vector<std::int64_t>{c.target});
        }
    }
}

// Once the first owner is gone the second is the last one who can sign in, so it is refused. An
// unknown id is refused as well, with its own message.
TEST_F(UserServiceTest, DeactivatingTwoOwnersInTurnStopsAtTheLast) {
    const auto first = add("Hodan", UserRole::Owner, "111111");
    const auto second = add("Faisal", UserRole::Owner, "222222");
    ASSERT_TRUE(us::deactivate_user(repo, first));
    EXPECT_EQ(us::deactivate_user(repo, second).error(),
              refusal("cannot deactivate the last active owner — create another owner first"));
    EXPECT_EQ(us::deactivate_user(repo, 9).error(), refusal("no user with id 9"));
}

TEST_F(UserServiceTest, ListUsersReturnsEveryoneByName) {
    add("Zoe", UserRole::Cashier, "111111");
    add("adam", UserRole::Cashier, "222222", /*active=*/false);
    add_default_owner();
    const auto users = us::list_users(repo);
    ASSERT_TRUE(users);
    std::vector<std::string> names;
    for (const auto& u : *users) names.push_back(u.name);
    // Everyone is listed, seeded and inactive users included, ordered by byte value, so capitals
    // sort before lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"Default Owner", "Zoe", "adam"}));
}

TEST_F(UserServiceTest, LoginRefusals) {
    add_default_owner();
    add("Hodan", UserRole::Owner, "111111");
    add("Former", UserRole::Cashier, "222222", /*active=*/false);
    // Other schemes' hashes of this PIN, which crypt would verify.
    repo.add("Old DES", UserRole::Owner, "un55DTf4LlX0A");
    repo.add("Old MD5", UserRole::Owner, "$1$abcdefgh$KJHEbEnUJaxWv269o9nH60");
    struct Case {
        const char* name;
        std::string pin;
        CoreError error;
    };
    const std::vector<Case> cases = {
        {"wrong PIN", "999999", refusal("incorrect PIN")},
        {"deactivated user's PIN", "222222", refusal("incorrect PIN")},
        {"PIN whose only match is not bcrypt", "123456", refusal("incorrect PIN")},
        {"malformed PIN", "11111", pin_format_refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(us::login(repo, c.pin, fast).error(), c.error);
    }
    // A malformed PIN is refused before storage is read.
    repo.fail_with = disk_failure;
    // With storage failing, the format refusal still comes back, which proves the PIN is checked
    // before anything is read.
    EXPECT_EQ(us::login(repo, "11111", fast).error(), pin_format_refusal);
}

TEST_F(UserServiceTest, LoginReturnsTheUserWithoutTheHash) {
    add_default_owner();
    const auto id = add("Ali", UserRole::Cashier, "482913");
    // The returned `User` holds id, name, role and the active flag; the hash is not part of it.
    EXPECT_EQ(us::login(repo, "482913", fast).value(), (User{id, "Ali", UserRole::Cashier, true}));
}

// Storage that lists active users newest first: the walk must still be in id order.
class NewestFirstUserRepository : public FakeUserRepository {
public:
    // Returns the base fake's listing reversed, and a failed listing is passed on untouched.
    Result<std::vector<UserWithPin>> list_active_users_with_pin() override {
        auto listed = FakeUserRepository::list_active_users_with_pin();
        if (listed) std::ranges::reverse(*listed);
        return listed;
    }
};

// Twelve cashiers get PINs, and some share 555555. Login must return the sharer with the lowest id
// even though storage lists newest first, and it must do so both in parallel and in turn. The
// PIN-in-use check must be true exactly when someone shares.
TEST(UserServiceLoginWalk, FirstMatchInIdOrderWinsInParallelAsInTurn) {
    struct Case {
        const char* name;
        std::vector<int> sharing;  // positions whose users have the shared PIN
    };
    const std::vector<Case> cases = {
        {"no one", {}},
        {"the first", {0}},
        {"the last", {11}},
        {"two in the middle", {4, 9}},
        {"everyone", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        for (const auto& work : {fast, fast_sequential}) {
            SCOPED_TRACE(::testing::Message() << c.name << (work.parallel ? ", parallel" : ", in turn"));
            NewestFirstUserRepository repo;
            repo.add("Seeded", UserRole::Owner, "unset");
            std::vector<std::int64_t> ids;
            for (int i = 0; i < 12; ++i) {
                const bool shares = std::ranges::find(c.sharing, i) != c.sharing.end();
                // Users who don't share get distinct PINs 600000 + i, so they can never match
                // 555555.
                const auto pin = shares ? std::string("555555") : std::to_string(600000 + i);
                ids.push_back(repo.add("Staff " + std::to_string(i), UserRole::Cashier,
                                       us::hash_pin(pin, work.cost).value()));
            }
            const auto signed_in = us::login(repo, "555555", work);
            const auto in_use = us::check_pin_not_in_use(repo, "555555", work);
            if (c.sharing.empty()) {
                EXPECT_EQ(signed_in.error(), refusal("incorrect PIN"));
                EXPECT_EQ(in_use, false);
            } else {
                ASSERT_TRUE(signed_in);
                // Positions are added in order and each list is ascending, so the front position
                // is the lowest id among the sharers.
                EXPECT_EQ(signed_in->id, ids[static_cast<std::size_t>(c.sharing.front())]);
                EXPECT_EQ(in_use, true);
            }
        }
    }
}

// `require_role` looks the session's user up again by id. A missing or inactive stored user counts
// as not logged in, and the stored role decides the outcome. The session's own role and active
// flag are ignored. The refusal lists the allowed roles in the order given, and an empty list
// refuses everyone.
TEST_F(UserServiceTest, RoleGuardRereadsTheUser) {
    const auto owner = add("Hodan", UserRole::Owner, "111111");
    const auto cashier = add("Ali", UserRole::Cashier, "222222");
    const auto gone = add("Former", UserRole::Bookkeeper, "333333", /*active=*/false);
    const std::vector<UserRole> managers = {UserRole::Owner, UserRole::Bookkeeper};
    const std::vector<UserRole> none;
    struct Case {
        const char* name;
        std::optional<User> session;
        std::vector<UserRole> allowed;
        std::optional<CoreError> error;
    };
    const std::vector<Case> cases = {
        {"no session", std::nullopt, managers, refusal("not logged in")},
        {"no session, nothing required", std::nullopt, none, refusal("not logged in")},
        {"user no longer stored", User{77, "Ghost", UserRole::Owner, true}, managers, refusal("not logged in")},
        {"user deactivated since login", User{gone, "Former", UserRole::Bookkeeper, true}, managers,
         refusal("not logged in")},
        {"owner allowed", User{owner, "Hodan", UserRole::Owner, true}, managers, std::nullopt},
        {"cashier refused", User{cashier, "Ali", UserRole::Cashier, true}, managers,
         refusal("this action requires one of [Owner, Bookkeeper] — your role is Cashier")},
        {"the stored role counts, not the session's copy", User{cashier, "Ali", UserRole::Owner, true}, managers,
         refusal("this action requires one of [Owner, Bookkeeper] — your role is Cashier")},
        {"the session's stale inactive flag does not count", User{owner, "Hodan", UserRole::Owner, false}, managers,
         std::nullopt},
        {"roles listed in the order given", User{cashier, "Ali", UserRole::Cashier, true},
         {UserRole::Bookkeeper, UserRole::Owner},
         refusal("this action requires one of [Bookkeeper, Owner] — your role is Cashier")},
        {"empty list refuses everyone", User{owner, "Hodan", UserRole::Owner, true}, none,
         refusal("this action requires one of [] — your role is Owner")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = us::require_role(repo, c.session, c.allowed);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result) << result.error().display();
        }
    }
    // The same guard called with a braced single-role list.
    EXPECT_TRUE(us::require_role(repo, User{owner, "Hodan", UserRole::Owner, true}, {UserRole::Owner}));
}

TEST_F(UserServiceTest, RoleGuardWithoutSessionReadsNothing) {
    repo.fail_with = disk_failure;
    // With no session the refusal comes before any read, so the failing repository is never
    // reached.
    EXPECT_EQ(us::require_role(repo, std::nullopt, {UserRole::Owner}).error(), refusal("not logged in"));
}

// The uniqueness check and the write are one step for concurrent callers.
TEST(UserServiceConcurrency, OnePinGoesToOneActiveUser) {
    constexpr int callers = 8;
    FakeUserRepository repo;
    // Each slot starts as a placeholder error and is written by its own thread only, so no two
    // threads share a slot.
    std::vector<Result<std::int64_t>> results(callers, invalid_input("not run"));
    // Every thread blocks in `arrive_and_wait` until all eight have arrived, so the `create_user`
    // calls start together.
    std::latch start(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[static_cast<std::size_t>(i)] =
                us::create_user(repo, {"Staff " + std::to_string(i), "246810", UserRole::Cashier}, fast);
        });
    }
    for (auto& t : threads) t.join();
    const auto created = std::ranges::count_if(results, [](const auto& r) { return r.has_value(); });
    // Exactly one caller gets the PIN, and every other one gets the PIN-in-use refusal rather than
    // some other failure.
    EXPECT_EQ(created, 1);
    for (const auto& r : results) {
        if (!r) {
            EXPECT_EQ(r.error(), pin_in_use_refusal);
        }
    }
}

// Four callers with different PINs race to become the first owner beside the seeded one. Exactly
// one succeeds, and the rest are told a user already exists.
TEST(UserServiceConcurrency, OneFirstOwner) {
    constexpr int callers = 4;
    FakeUserRepository repo;
    repo.add("Default Owner", UserRole::Owner, "unset");
    std::vector<Result<std::int64_t>> results(callers, invalid_input("not run"));
    std::latch start(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[static_cast<std::size_t>(i)] =
                us::create_first_user(repo, {"Owner " + std::to_string(i), std::to_string(300000 + i)}, fast);
        });
    }
    for (auto& t : threads) t.join();
    const auto created = std::ranges::count_if(results, [](const auto& r) { return r.has_value(); });
    EXPECT_EQ(created, 1);
    for (const auto& r : results) {
        if (!r) {
            EXPECT_EQ(r.error(), refusal("a user already exists"));
        }
    }
}

}  // namespace
}  // namespace shop
