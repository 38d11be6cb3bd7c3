// The supplier repository against a fresh database: creation with the
// opening-balance entry, the list and the lookup, and that a failing create
// leaves every table as it was.
#include "repositories/supplier_repo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "repositories/trading_repo_test_support.hpp"

namespace shop {
namespace {

using testing::owner_id;
using testing::outcome_text;
using testing::TradingDatabase;

// Each test gets a fresh database, and the repository shares that database's connection and set
// clock.
class SupplierRepoTest : public ::testing::Test {
protected:
    // Creates a supplier with a zero balance and no accounts, so no opening entry is posted; a
    // failure throws so that a broken setup stops the test instead of passing an error along.
    std::int64_t create(const std::string& name, std::optional<std::string> phone = std::nullopt) {
        auto id = repo_.create_supplier(Supplier{std::nullopt, name, std::move(phone), 0, Currency::USD},
                                        std::nullopt, std::nullopt, owner_id);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    TradingDatabase db_;
    SupplierRepo repo_{db_.shared, db_.clock};
};

// An entry is posted only when the balance is non-zero and both the payable and offset accounts
// are given; in every other case the supplier is still stored, with no entry and no lines.
TEST_F(SupplierRepoTest, CreatesASupplierWithItsOpeningBalanceEntryWhenOneIsCalledFor) {
    struct Case {
        const char* label;
        std::string name;
        std::optional<std::string> phone;
        std::int64_t balance;
        Currency currency;
        bool with_payable, with_offset;
        bool posts;
    };
    // The SOS case still expects a USD entry, and the padded name is expected back unchanged and
    // quoted as it stands in the memo.
    const std::vector<Case> cases = {
        {"balance with both accounts", "Hamar Traders", "0615", 15000, Currency::USD, true, true, true},
        {"owed in SOS, entry still in USD", "Hamar Traders", "0615", 15000, Currency::SOS, true, true, true},
        {"name kept as given", "  Hamar ", std::nullopt, 15000, Currency::USD, true, true, true},
        {"no balance", "Hamar Traders", "0615", 0, Currency::USD, true, true, false},
        {"no balance, no accounts", "Hamar Traders", std::nullopt, 0, Currency::USD, false, false, false},
        {"no payable account", "Hamar Traders", "0615", 15000, Currency::USD, false, true, false},
        {"no offset account", "Hamar Traders", "0615", 15000, Currency::USD, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new database per case keeps one case's entries and lines out of the next case's
        // checks.
        TradingDatabase db;
        SupplierRepo repo{db.shared, db.clock};
        const auto payable = db.add_account("Accounts Payable", "liability");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        const Supplier supplier{std::nullopt, c.name, c.phone, c.balance, c.currency};

        auto id = repo.create_supplier(supplier, c.with_payable ? std::optional(payable) : std::nullopt,
                                       c.with_offset ? std::optional(offset) : std::nullopt, owner_id);
        ASSERT_TRUE(id) << id.error().message;
        // The read-back supplier must equal the one passed in, with only the new id filled in.
        Supplier expected = supplier;
        expected.id = *id;
        EXPECT_EQ(repo.get_supplier(*id).value(), expected);
        // The entry is dated by the set clock's day and has source type manual, no source id and
        // the owner as creator.
        if (c.posts) {
            EXPECT_EQ(db.entries(), std::vector<std::string>{
                                        fmt::format("{}|Opening balance for '{}'|USD|manual|NULL|1", db.today(), c.name)});
            // What the shop owes is credited to payables, against the offset.
            EXPECT_EQ(db.lines(), (std::vector<std::string>{fmt::format("{}|{}|0", offset, c.balance),
                                                            fmt::format("{}|0|{}", payable, c.balance)}));
        } else {
            EXPECT_TRUE(db.entries().empty());
            EXPECT_TRUE(db.lines().empty());
        }
    }
}

// Each case fails a different step of the create, and the later snapshot must still match the
// earlier one, so nothing the create wrote before failing survives.
TEST_F(SupplierRepoTest, AFailedCreateLeavesEveryTableUnchanged) {
    struct Case {
        const char* label;
        // A non-zero value replaces the real account: 999 names no account, so the foreign key
        // refuses the line.
        std::int64_t payable_account;  // 0: the real one
        std::int64_t created_by;
        bool fail_second_line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unknown payable account", 999, owner_id, false, "repository: FOREIGN KEY constraint failed"},
        {"unknown creating user", 0, 999, false, "repository: FOREIGN KEY constraint failed"},
        {"second line fails", 0, owner_id, true, "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        SupplierRepo repo{db.shared, db.clock};
        const auto payable = db.add_account("Accounts Payable", "liability");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        // Only the payable line has a credit above zero, and it comes after the offset debit, so
        // the supplier row and the first line are already written when this fails.
        if (c.fail_second_line) db.fail_on("INSERT ON journal_lines", "NEW.credit_cents > 0");
        // Taken after the accounts and the trigger exist, so the comparison covers only what the
        // create wrote.
        const auto before = db.snapshot();
        EXPECT_EQ(outcome_text(repo.create_supplier(Supplier{std::nullopt, "Hamar", "0615", 15000, Currency::USD},
                                                    c.payable_account ? c.payable_account : payable, offset,
                                                    c.created_by)),
                  c.expected);
        db.clear_failure();
        EXPECT_EQ(db.snapshot(), before);
    }
}

// In byte order capitals sort before lower case, so "hamar" follows "Berbera Foods"; a phone left
// out is stored as NULL, and a missing id is none rather than an error.
TEST_F(SupplierRepoTest, ListsByNameInByteOrderAndMissingIdsAreNone) {
    create("hamar");
    const auto with_phone = create("Berbera Foods", "0612");
    create("Asli");
    std::vector<std::string> listed;
    const auto all = repo_.list_suppliers().value();
    for (const auto& supplier : all) listed.push_back(supplier.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Asli", "Berbera Foods", "hamar"}));
    EXPECT_EQ(repo_.get_supplier(with_phone).value()->phone, "0612");
    EXPECT_EQ(db_.rows("SELECT phone FROM suppliers WHERE name = 'Asli'"), std::vector<std::string>{"NULL"});
    EXPECT_EQ(repo_.get_supplier(99).value(), std::nullopt);
}

// The currency is written past the schema's check, and both the list and the single read then fail
// with its text instead of skipping the row.
TEST_F(SupplierRepoTest, AStoredCurrencyOutsideTheSetFailsEveryRead) {
    const auto id = create("Hamar");
    db_.exec_unchecked("UPDATE suppliers SET currency = 'EUR'");
    EXPECT_EQ(outcome_text(repo_.list_suppliers()), "repository: unknown currency: EUR");
    EXPECT_EQ(outcome_text(repo_.get_supplier(id)), "repository: unknown currency: EUR");
}

}  // namespace
}  // namespace shop
