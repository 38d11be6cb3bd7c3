// The account repository against a freshly opened database.
#include "repositories/account_repo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The shared helpers also read the database tests' fixtures, which these
// tests do not use.
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop {
namespace {

// Tests the account repository against a fresh database in a temporary folder; gtest builds a new
// fixture for each test, so every test starts from empty tables. The members are initialised in
// declaration order: the folder, then the shared connection opened in it, then the repository over
// that connection. The create and listed_names helpers go through the repository and throw its
// error message, so a setup failure stops the test with that text. The exec and count_accounts
// helpers instead run SQL directly on the same shared connection. The tests cover round trips, id
// allocation, a refused parent, listing order and rows the reader refuses.
class AccountRepoTest : public ::testing::Test {
protected:
    // Changes made behind the repository's back, as another program could.
    void exec(const std::string& sql) {
        // The SQL runs through the same shared connection the repository was built on, so the
        // repository's next read sees the change.
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::int64_t count_accounts() {
        return shared_.with_connection(
            [](db::Connection& c) { return db::testing::int_of(c, "SELECT COUNT(*) FROM accounts"); });
    }
    // The defaults give an active top-level asset account, and the id is left empty so the
    // repository assigns it.
    std::int64_t create(const std::string& name, AccountType type = AccountType::Asset,
                        std::optional<std::int64_t> parent = std::nullopt, bool active = true) {
        auto id = repo_.create_account(Account{std::nullopt, name, type, parent, active});
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    // Only the names are kept, in the order list_accounts returns them, so one vector comparison
    // checks both content and order.
    std::vector<std::string> listed_names() {
        auto accounts = repo_.list_accounts();
        if (!accounts) throw std::runtime_error(accounts.error().message);
        std::vector<std::string> names;
        for (const auto& account : *accounts) names.push_back(account.name);
        return names;
    }

    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    AccountRepo repo_{shared_};
};

TEST_F(AccountRepoTest, ReadsBackWhatWasCreated) {
    // The parent is created first, so the sub-account case refers to an id that exists.
    const std::int64_t parent = create("Assets");
    struct Case {
        const char* label;
        Account account;
    };
    const std::vector<Case> cases = {
        {"top level", {std::nullopt, "Cash", AccountType::Asset, std::nullopt, true}},
        {"sub-account", {std::nullopt, "Petty cash", AccountType::Asset, parent, true}},
        {"inactive", {std::nullopt, "Old loan", AccountType::Liability, std::nullopt, false}},
        {"empty name kept", {std::nullopt, "", AccountType::Equity, std::nullopt, true}},
        {"spaces kept", {std::nullopt, "  Sales  ", AccountType::Income, std::nullopt, true}},
        {"expense", {std::nullopt, "Rent", AccountType::Expense, std::nullopt, true}},
        // The id of the record handed in is not the stored one.
        {"given id ignored", {std::int64_t{9999}, "Bank", AccountType::Asset, std::nullopt, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto id = repo_.create_account(c.account);
        ASSERT_TRUE(id) << id.error().message;
        // Only the id is replaced. Every other field must come back exactly as given, including
        // the empty name and the padded spaces.
        Account expected = c.account;
        expected.id = *id;
        auto stored = repo_.get_account(*id);
        ASSERT_TRUE(stored) << stored.error().message;
        EXPECT_EQ(*stored, expected);
    }
    // The record given id 9999 was stored under a new id, so no account has that id and the lookup
    // yields an empty optional rather than an error.
    EXPECT_FALSE(repo_.get_account(9999).value());
}

TEST_F(AccountRepoTest, IdsAreNeverReused) {
    const std::int64_t first = create("Cash");
    const std::int64_t second = create("Bank");
    // On a fresh database two creates get consecutive ids, for example 1 and 2.
    EXPECT_EQ(second, first + 1);
    exec("DELETE FROM accounts WHERE id = " + std::to_string(second));
    // With 2 deleted, the next create gets 3, not 2, so a deleted highest id is not handed out
    // again.
    EXPECT_EQ(create("Till"), second + 1);
}

TEST_F(AccountRepoTest, AParentThatDoesNotExistIsRefusedAndNothingIsAdded) {
    create("Cash");
    const std::int64_t before = count_accounts();
    // No account has id 4242, so the foreign key on the parent refuses the insert.
    auto id = repo_.create_account(Account{std::nullopt, "Orphan", AccountType::Asset, 4242, true});
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), CoreError::repository("FOREIGN KEY constraint failed"));
    // The count is unchanged, so the refused create left no partial row behind.
    EXPECT_EQ(count_accounts(), before);
}

TEST_F(AccountRepoTest, ListsEveryAccountByNameByteByByte) {
    // A fresh database lists nothing.
    EXPECT_TRUE(listed_names().empty());
    create("cash");
    create("Bank");
    create("Accounts receivable");
    create("Bank");
    create("Zakat payable", AccountType::Liability, std::nullopt, false);
    create("\xc3\x89pargne");  // an accented capital sorts after every ASCII letter
    // The order is by raw bytes: capitals come before lower case, so "Zakat payable" precedes
    // "cash". Both "Bank" rows and the inactive account are listed.
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Accounts receivable", "Bank", "Bank", "Zakat payable",
                                                        "cash", "\xc3\x89pargne"}));
}

TEST_F(AccountRepoTest, RowsChangedOutsideFailTheReads) {
    struct Case {
        const char* label;
        const char* change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"type outside the set", "UPDATE accounts SET type = 'Asset'", "unknown account type in database: Asset"},
        {"name of the wrong kind", "UPDATE accounts SET name = X'41'",
         "Invalid column type Blob at index: 1, name: name"},
        {"flag of the wrong kind", "UPDATE accounts SET is_active = 'yes'",
         "Invalid column type Text at index: 4, name: is_active"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from only two rows, so the read fails because of the changed row alone.
        exec("DELETE FROM accounts");
        create("Other");
        const std::int64_t id = create("Broken");
        // Check constraints are switched off only around the change, so the database accepts a
        // value the schema would refuse, and they are switched back on in the same call.
        exec(std::string("PRAGMA ignore_check_constraints = ON;") + c.change + " WHERE id = " + std::to_string(id) +
             ";PRAGMA ignore_check_constraints = OFF;");
        // One bad row makes the whole list fail, not just that row, and the single read reports
        // the same message.
        auto listed = repo_.list_accounts();
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), CoreError::repository(c.message));
        auto read = repo_.get_account(id);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), CoreError::repository(c.message));
    }
}

}  // namespace
}  // namespace shop
