// The user repository against a freshly opened database, which holds the
// seeded owner who has no PIN yet.
#include "repositories/user_repo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The shared helpers also read the database tests' fixtures, which these
// tests do not use.
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop {
namespace {

// Created users are expected to take the ids after this one: 2, then 3, and so on.
constexpr std::int64_t seeded_owner_id = 1;
// The exact value every read returns for the seeded row. The tests compare whole User values, so
// the name, role and active flag must all match.
const User seeded_owner{seeded_owner_id, "Default Owner", UserRole::Owner, true};

// Only whether a read failed, and how.
template <typename T>
Result<void> outcome(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

class UserRepoTest : public ::testing::Test {
protected:
    // Changes made behind the repository's back, as another program could.
    void exec(const std::string& sql) {
        // Runs the SQL on the shared connection directly, without going through repo_, so rows can
        // be put into states the repository would never write.
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::vector<std::string> user_rows() {
        // Every column of every user, as text and ordered by id. Two snapshots are compared to
        // show that an operation left the table unchanged.
        return shared_.with_connection([](db::Connection& c) {
            return db::testing::texts_of(c, "SELECT id, name, pin_hash, role, is_active FROM users ORDER BY id");
        });
    }
    // A failed create throws, so the test fails at once instead of going on with a bad id. The
    // default hash is not "unset", so the new user counts as having a PIN.
    std::int64_t create(const std::string& name, UserRole role = UserRole::Cashier,
                        const std::string& hash = "$2b$12$hash") {
        auto id = repo_.create_user(name, hash, role);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    std::vector<User> users() {
        auto listed = repo_.list_users();
        if (!listed) throw std::runtime_error(listed.error().message);
        return *listed;
    }
    std::vector<UserWithPin> active_with_pin() {
        auto listed = repo_.list_active_users_with_pin();
        if (!listed) throw std::runtime_error(listed.error().message);
        return *listed;
    }

    // Must be declared before shared_: members are initialised in declaration order, and the
    // database is opened inside this folder. repo_ comes after shared_ for the same reason.
    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    UserRepo repo_{shared_};
};

// The seeded owner's hash reads back as "unset", and has_users_with_pin does not count that as a
// PIN, so the answer is false even though one user exists.
TEST_F(UserRepoTest, AFreshDatabaseHoldsOnlyTheOwnerWithoutAPin) {
    EXPECT_FALSE(repo_.has_users_with_pin().value());
    EXPECT_EQ(users(), std::vector<User>{seeded_owner});
    // The owner still appears among the active users with a PIN, with "unset" as its hash,
    // although has_users_with_pin is false.
    EXPECT_EQ(active_with_pin(), (std::vector<UserWithPin>{{seeded_owner, "unset"}}));
    // Each read is checked with .value(), which throws if the read returned an error instead of a
    // user.
    EXPECT_EQ(repo_.get_user(seeded_owner_id).value(), seeded_owner);
    EXPECT_EQ(repo_.get_user_with_pin(seeded_owner_id).value(), (UserWithPin{seeded_owner, "unset"}));
}

TEST_F(UserRepoTest, ACreatedUserIsActiveAndReadsBackWithItsHash) {
    struct Case {
        const char* name;
        UserRole role;
        const char* hash;
    };
    // " Hodan " keeps its spaces in the expected User, so names are stored without trimming. The
    // Owner role is also accepted on create.
    const std::vector<Case> cases = {
        {"Amina", UserRole::Cashier, "$2b$12$cashierhash"},
        {"Bashir", UserRole::Bookkeeper, "$2b$12$bookkeeperhash"},
        {" Hodan ", UserRole::Owner, "$2b$12$ownerhash"},
    };
    std::int64_t previous = seeded_owner_id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = create(c.name, c.role, c.hash);
        // Ids must be consecutive. The first case gets 2, because only the seeded owner (1)
        // exists, and then 3 and 4.
        EXPECT_EQ(id, previous + 1);
        previous = id;
        const User expected{id, c.name, c.role, true};
        EXPECT_EQ(repo_.get_user(id).value(), expected);
        EXPECT_EQ(repo_.get_user_with_pin(id).value(), (UserWithPin{expected, c.hash}));
    }
}

TEST_F(UserRepoTest, UnknownIdsReadAsNone) {
    // An unknown id is a success that holds nullopt, not an error. If it were an error, .value()
    // would throw here.
    EXPECT_EQ(repo_.get_user(99).value(), std::nullopt);
    EXPECT_EQ(repo_.get_user_with_pin(99).value(), std::nullopt);
}

TEST_F(UserRepoTest, ARealPinIsRememberedEvenAfterDeactivation) {
    const std::int64_t id = create("Amina");
    EXPECT_TRUE(repo_.has_users_with_pin().value());
    // Deactivation keeps the stored hash, so the user still counts toward has_users_with_pin.
    ASSERT_TRUE(repo_.deactivate_user(id));
    EXPECT_TRUE(repo_.has_users_with_pin().value());
}

TEST_F(UserRepoTest, ChangingAnUnknownUserIsRefusedAndWritesNothing) {
    create("Amina");
    const auto before = user_rows();
    // 77 matches no row. -3 shows that a negative id gets the same invalid_input error, carrying
    // its own number.
    const std::vector<std::pair<const char*, std::function<Result<void>()>>> operations = {
        {"deactivate", [&] { return repo_.deactivate_user(77); }},
        {"reactivate", [&] { return repo_.reactivate_user(77, "$2b$12$new"); }},
        {"negative id", [&] { return repo_.deactivate_user(-3); }},
    };
    const std::vector<std::string> messages = {"no user with id 77", "no user with id 77", "no user with id -3"};
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(operations[i].first);
        auto done = operations[i].second();
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), CoreError::invalid_input(messages[i]));
        // The table is compared after every operation, so a partial write by any one of them shows
        // up in the case that made it.
        EXPECT_EQ(user_rows(), before);
    }
}

TEST_F(UserRepoTest, DeactivatingAndReactivating) {
    const std::int64_t id = create("Amina", UserRole::Cashier, "$2b$12$old");
    ASSERT_TRUE(repo_.deactivate_user(id));
    EXPECT_FALSE(repo_.get_user(id).value()->is_active);
    // A second deactivation matches the row and so succeeds, changing nothing.
    const auto deactivated = user_rows();
    ASSERT_TRUE(repo_.deactivate_user(id));
    EXPECT_EQ(user_rows(), deactivated);

    // Reactivation sets the user active again and replaces the hash: "$2b$12$old" is gone
    // afterwards.
    ASSERT_TRUE(repo_.reactivate_user(id, "$2b$12$new"));
    EXPECT_EQ(repo_.get_user_with_pin(id).value(),
              (UserWithPin{{id, "Amina", UserRole::Cashier, true}, "$2b$12$new"}));
}

TEST_F(UserRepoTest, ListOrders) {
    const std::int64_t zoe = create("Zoe");
    const std::int64_t adam = create("adam");
    const std::int64_t gone = create("Bilan");
    const std::int64_t abdi = create("Abdi");
    ASSERT_TRUE(repo_.deactivate_user(gone));

    std::vector<std::string> names;
    for (const auto& user : users()) names.push_back(user.name);
    // Names are sorted byte-wise, so capitals come first and "adam" sorts after "Zoe". Deactivated
    // Bilan is still listed.
    EXPECT_EQ(names, (std::vector<std::string>{"Abdi", "Bilan", "Default Owner", "Zoe", "adam"}));

    std::vector<std::int64_t> ids;
    for (const auto& user : active_with_pin()) ids.push_back(user.user.id);
    // This list is ordered by id instead and leaves out the deactivated Bilan.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{seeded_owner_id, zoe, adam, abdi}));
}

TEST_F(UserRepoTest, RowsChangedOutsideFailTheReads) {
    struct Case {
        const char* label;
        const char* change;
        const char* message;
    };
    // 'Owner' differs from the stored role only in case, and the reader refuses it. X'41' stores a
    // blob, not text, in the name column.
    const std::vector<Case> cases = {
        {"role outside the set", "UPDATE users SET role = 'Owner'", "unknown role in database: Owner"},
        {"name of the wrong kind", "UPDATE users SET name = X'41'", "Invalid column type Blob at index: 1, name: name"},
    };
    const std::vector<std::pair<const char*, std::function<Result<void>()>>> reads = {
        {"list_users", [&] { return outcome(repo_.list_users()); }},
        {"get_user", [&] { return outcome(repo_.get_user(seeded_owner_id)); }},
        {"list_active_users_with_pin",
         [&] { return outcome(repo_.list_active_users_with_pin()); }},
        {"get_user_with_pin",
         [&] { return outcome(repo_.get_user_with_pin(seeded_owner_id)); }},
    };
    // Amina is a valid row next to the broken one. The list reads must still fail as a whole, not
    // skip the bad row.
    create("Amina");
    for (const auto& c : cases) {
        // Check constraints are turned off only around this one change, so row 1 can hold a value
        // the schema would otherwise refuse.
        exec(std::string("PRAGMA ignore_check_constraints = ON;") + c.change +
             " WHERE id = 1;PRAGMA ignore_check_constraints = OFF;");
        for (const auto& [name, read] : reads) {
            SCOPED_TRACE(std::string(c.label) + " / " + name);
            auto result = read();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), CoreError::repository(c.message));
        }
        // Restores row 1 so the next case starts from a valid row. Without it, the second case
        // would also meet the first case's bad role.
        exec("UPDATE users SET role = 'owner', name = 'Default Owner' WHERE id = 1");
    }
}

TEST_F(UserRepoTest, AHashOfTheWrongKindFailsWithoutShowingIt) {
    // The expected message gives only the column's index, name and type, so the stored hash bytes
    // never appear in the error text.
    exec("UPDATE users SET pin_hash = X'243262' WHERE id = 1");
    auto read = repo_.get_user_with_pin(seeded_owner_id);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), CoreError::repository("Invalid column type Blob at index: 4, name: pin_hash"));
}

}  // namespace
}  // namespace shop
