// The account and journal commands through the window's dispatcher against a
// real database: one worked scenario with every reply, what was stored, and
// the refusals with their exact texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/ledger_test_support.hpp"

namespace shop::commands {
namespace {

using testing::CommandStep;
using testing::ok;
using testing::refused;

// The window ledger fixture is used as it stands; nothing is added.
class LedgerCommandsTest : public testing::WindowLedgerTest {};

TEST_F(LedgerCommandsTest, AccountsEntriesAndTransfersReadBackAsPosted) {
    // The seeded owner without a PIN is user 1; the signed-in owner is 2.
    sign_in_as("Ann", "111111", UserRole::Owner);

    // Ann is user 2, and every entry below is stored as hers whatever created_by says. A transfer
    // debits the target and credits the source, and gets the memo "Fund transfer" when none is
    // sent. An unknown entry id reads back as null, and an unknown account as an empty ledger.
    const std::vector<CommandStep> steps{
        {"create_account", R"({"input":{"name":"Cash","account_type":"asset"}})", ok("1")},
        {"create_account", R"({"input":{"name":"Bank","account_type":"asset","parent_id":null}})", ok("2")},
        {"create_account", R"({"input":{"name":"Till float","account_type":"asset","parent_id":1}})", ok("3")},
        {"create_account", R"({"input":{"name":"Owner's Equity","account_type":"equity"}})", ok("4")},
        // created_by 999 names no user: stored as sent it would fail on the foreign key.
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-03-01","currency":"SOS","memo":"Opening float","created_by":999,
             "lines":[{"account_id":1,"debit_cents":100000,"credit_cents":0},
                      {"account_id":4,"debit_cents":0,"credit_cents":100000}]}})",
         ok("1")},
        {"record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":3,"amount_cents":2500,"entry_date":"2024-03-02",
             "created_by":999}})",
         ok("2")},
        // A memo that is sent, even empty, is kept.
        {"record_fund_transfer",
         R"({"input":{"from_account_id":3,"to_account_id":1,"amount_cents":500,"entry_date":"2024-03-02",
             "memo":"","created_by":999}})",
         ok("3")},
        // One line of 0 and 0 balances.
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-02-28","currency":"USD","created_by":999,
             "lines":[{"account_id":1,"debit_cents":0,"credit_cents":0}]}})",
         ok("4")},
        {"get_journal_entry_detail", R"({"input":{"entryId":2}})",
         ok(R"({"id":2,"entry_date":"2024-03-02","memo":"Fund transfer","source_type":"transfer","source_id":null,)"
            R"("related_sale_id":null,"created_by":2,"lines":[)"
            R"({"account_id":3,"account_name":"Till float","debit_cents":2500,"credit_cents":0},)"
            R"({"account_id":1,"account_name":"Cash","debit_cents":0,"credit_cents":2500}]})")},
        {"get_journal_entry_detail", R"({"input":{"entryId":42}})", ok("null")},
        // Newest date first, then highest id first.
        {"list_journal_entries", "{}",
         ok(R"([{"id":3,"entry_date":"2024-03-02","memo":"","source_type":"transfer","source_id":null,)"
            R"("total_debit_cents":500,"total_credit_cents":500},)"
            R"({"id":2,"entry_date":"2024-03-02","memo":"Fund transfer","source_type":"transfer","source_id":null,)"
            R"("total_debit_cents":2500,"total_credit_cents":2500},)"
            R"({"id":1,"entry_date":"2024-03-01","memo":"Opening float","source_type":"manual","source_id":null,)"
            R"("total_debit_cents":100000,"total_credit_cents":100000},)"
            R"({"id":4,"entry_date":"2024-02-28","memo":null,"source_type":"manual","source_id":null,)"
            R"("total_debit_cents":0,"total_credit_cents":0}])")},
        {"get_journal_entries_page", R"({"request":{"page":2,"page_size":2}})",
         ok(R"({"items":[{"id":1,"entry_date":"2024-03-01","memo":"Opening float","source_type":"manual",)"
            R"("created_by":2,"total_debit_cents":100000,"total_credit_cents":100000,"amount_cents":100000},)"
            R"({"id":4,"entry_date":"2024-02-28","memo":null,"source_type":"manual","created_by":2,)"
            R"("total_debit_cents":0,"total_credit_cents":0,"amount_cents":0}],"total_count":4})")},
        {"get_journal_entries_page", R"({"request":{"page":3,"page_size":200}})",
         ok(R"({"items":[],"total_count":4})")},
        // Oldest first; no running balance.
        {"get_account_ledger", R"({"accountId":1})",
         ok(R"([{"entry_id":4,"entry_date":"2024-02-28","memo":null,"debit_cents":0,"credit_cents":0},)"
            R"({"entry_id":1,"entry_date":"2024-03-01","memo":"Opening float","debit_cents":100000,"credit_cents":0},)"
            R"({"entry_id":2,"entry_date":"2024-03-02","memo":"Fund transfer","debit_cents":0,"credit_cents":2500},)"
            R"({"entry_id":3,"entry_date":"2024-03-02","memo":"","debit_cents":500,"credit_cents":0}])")},
        {"get_account_ledger", R"({"accountId":42})", ok("[]")},
    };
    // Steps run in order, so each ids and list reflects the steps before it.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command + " " + step.args);
        EXPECT_EQ(call(step.command, step.args), step.reply);
    }

    // The entry keeps the SOS it was sent with; the transfers, sent without a currency, are stored
    // as USD. Entry 4 sent no memo and stores NULL, while entry 3's empty memo stays an empty
    // string.
    EXPECT_EQ(rows("SELECT id, entry_date, memo, currency, source_type, source_id, created_by "
                   "FROM journal_entries ORDER BY id"),
              (std::vector<std::string>{"1|2024-03-01|Opening float|SOS|manual|NULL|2",
                                        "2|2024-03-02|Fund transfer|USD|transfer|NULL|2",
                                        "3|2024-03-02||USD|transfer|NULL|2", "4|2024-02-28|NULL|USD|manual|NULL|2"}));
    // Lines keep their request order; a transfer stores its debit line before its credit line.
    EXPECT_EQ(rows("SELECT entry_id, account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"),
              (std::vector<std::string>{"1|1|100000|0", "1|4|0|100000", "2|3|2500|0", "2|1|0|2500", "3|1|500|0",
                                        "3|3|0|500", "4|1|0|0"}));
}

// Cashier Carl is signed in, yet the list is served, unlike the journal commands refused to a
// cashier below.
TEST_F(LedgerCommandsTest, AccountListHoldsInactiveAccountsByName) {
    sign_in_as("Carl", "333333", UserRole::Cashier);
    // Accounts are created through the repository, not a command, so no role check applies to this
    // setup.
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Cash", AccountType::Asset, std::nullopt, true}));
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Bank", AccountType::Asset, std::nullopt, true}));
    ASSERT_TRUE(state_->accounts->create_account(Account{std::nullopt, "Rent", AccountType::Expense, 1, true}));
    // Account 2 is deactivated directly in the table; the list still shows it, with is_active
    // false.
    exec("UPDATE accounts SET is_active = 0 WHERE id = 2");

    // The cashier's screens read the account list.
    EXPECT_EQ(call("list_accounts", "{}"),
              ok(R"([{"id":2,"name":"Bank","account_type":"asset","parent_id":null,"is_active":false},)"
                 R"({"id":1,"name":"Cash","account_type":"asset","parent_id":null,"is_active":true},)"
                 R"({"id":3,"name":"Rent","account_type":"expense","parent_id":1,"is_active":true}])"));
}

TEST_F(LedgerCommandsTest, TheAuthorIsWhoeverIsSignedIn) {
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Cash", AccountType::Asset, std::nullopt, true}));
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Bank", AccountType::Asset, std::nullopt, true}));
    // Added but not signed in; with the seeded owner as user 1, Ann is 2 and Bea is 3.
    const User ann = add_user("Ann", "111111", UserRole::Owner);
    const User bea = add_user("Bea", "222222", UserRole::Bookkeeper);

    struct Case {
        User user;
        std::string command;
        std::string args;
    };
    // Each request names the other user, or the seeded owner, as its author.
    const std::vector<Case> cases{
        {ann, "create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":3,
             "lines":[{"account_id":1,"debit_cents":10,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":10}]}})"},
        {bea, "create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":10,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":10}]}})"},
        {ann, "record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":2,"amount_cents":10,"entry_date":"2024-01-01",
             "created_by":3}})"},
        {bea, "record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":2,"amount_cents":10,"entry_date":"2024-01-01",
             "created_by":2}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.name + " " + c.command);
        // Switches the window's user before each call; the reply text is the new entry id and goes
        // straight into the query.
        state_->sessions->sign_in(Caller::window(), c.user);
        const auto reply = call(c.command, c.args);
        ASSERT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(rows("SELECT created_by FROM journal_entries WHERE id = " + reply.text),
                  std::vector<std::string>{std::to_string(c.user.id)});
    }
}

TEST_F(LedgerCommandsTest, RefusalsStoreNothing) {
    sign_in_as("Bea", "222222", UserRole::Bookkeeper);
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Cash", AccountType::Asset, std::nullopt, true}));
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Bank", AccountType::Asset, std::nullopt, true}));

    // The largest 64-bit integer: two such debits would overflow a 64-bit sum, but each is already
    // over the argument bound, so the reply is the bound message and not the unbalanced one.
    const std::string huge = "9223372036854775807";
    // Eight rows are shown for record_fund_transfer and the journal commands, but none of them may
    // leave an entry, a line or an account behind, as the counts after the loop check. Wrongly
    // shaped keys and an unknown account type are refused with the decoder's own text.
    const std::vector<CommandStep> cases{
        {"create_journal_entry", R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,"lines":[]}})",
         refused("invalid input: a journal entry must have at least one line")},
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":500,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":400}]}})",
         refused("journal entry is unbalanced: debits 500 != credits 400")},
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":)" +
             huge + R"(,"credit_cents":0},
                      {"account_id":1,"debit_cents":)" +
             huge + R"(,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":2}]}})",
         refused("invalid args `input` for command `create_journal_entry`: debit_cents must be between 0 and "
                 "100000000000000 cents")},
        // The first line is stored before the second fails: the transaction
        // must take it back.
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":700,"credit_cents":0},
                      {"account_id":99,"debit_cents":0,"credit_cents":700}]}})",
         refused("repository error: FOREIGN KEY constraint failed")},
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":-5,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":-5}]}})",
         refused("invalid args `input` for command `create_journal_entry`: debit_cents must be between 0 and "
                 "100000000000000 cents")},
        // The account test comes before the amount test.
        {"record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":1,"amount_cents":0,"entry_date":"2024-01-01","created_by":1}})",
         refused("invalid input: cannot transfer an account to itself")},
        {"record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":2,"amount_cents":0,"entry_date":"2024-01-01","created_by":1}})",
         refused("invalid input: transfer amount must be positive")},
        {"record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":2,"amount_cents":-2500,"entry_date":"2024-01-01",
             "created_by":1}})",
         refused("invalid input: transfer amount must be positive")},
        {"record_fund_transfer",
         R"({"input":{"from_account_id":99,"to_account_id":2,"amount_cents":2500,"entry_date":"2024-01-01",
             "created_by":1}})",
         refused("repository error: FOREIGN KEY constraint failed")},
        // The page test comes before the page-size test.
        {"get_journal_entries_page", R"({"request":{"page":0,"page_size":0}})",
         refused("invalid input: page must be 1 or greater")},
        {"get_journal_entries_page", R"({"request":{"page":1,"page_size":0}})",
         refused("invalid input: page_size must be between 1 and 200")},
        {"get_journal_entries_page", R"({"request":{"page":1,"page_size":201}})",
         refused("invalid input: page_size must be between 1 and 200")},
        {"create_account", R"({"input":{"name":"Petty cash","account_type":"asset","parent_id":99}})",
         refused("repository error: FOREIGN KEY constraint failed")},
        {"create_account", R"({"input":{"name":"Petty cash","account_type":"cash"}})",
         refused("invalid args `input` for command `create_account`: unknown variant `cash`, expected one of "
                 "`asset`, `liability`, `equity`, `income`, `expense`")},
        // The account id is a bare camelCase argument, the entry id a field of `input`.
        {"get_account_ledger", R"({"account_id":1})",
         refused("invalid args `accountId` for command `get_account_ledger`: command get_account_ledger missing "
                 "required key accountId")},
        {"get_journal_entry_detail", R"({"entryId":1})",
         refused("invalid args `input` for command `get_journal_entry_detail`: command get_journal_entry_detail "
                 "missing required key input")},
        {"get_journal_entry_detail", R"({"input":{"entry_id":1}})",
         refused("invalid args `input` for command `get_journal_entry_detail`: missing field `entryId`")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        EXPECT_EQ(call(c.command, c.args), c.reply);
    }
    // The foreign-key case stored its first line before failing, so a zero count here shows it was
    // rolled back.
    EXPECT_EQ(count("journal_entries"), 0);
    EXPECT_EQ(count("journal_lines"), 0);
    // Only the two accounts made in setup remain: the account with parent 99 and the one with type
    // cash were not stored.
    EXPECT_EQ(count("accounts"), 2);
}

// No one is signed in at the start, so the first caller checks the not-logged-in refusal. Each
// step's reply is left empty because the caller supplies the expected error.
TEST_F(LedgerCommandsTest, OnlyAnOwnerOrBookkeeperPostsOrReadsTheJournal) {
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Cash", AccountType::Asset, std::nullopt, true}));
    ASSERT_TRUE(
        state_->accounts->create_account(Account{std::nullopt, "Bank", AccountType::Asset, std::nullopt, true}));
    const User carl = add_user("Carl", "333333", UserRole::Cashier);

    const std::vector<CommandStep> calls{
        {"create_account", R"({"input":{"name":"Petty cash","account_type":"asset"}})", {}},
        {"create_journal_entry",
         R"({"input":{"entry_date":"2024-01-01","currency":"USD","created_by":1,
             "lines":[{"account_id":1,"debit_cents":10,"credit_cents":0},
                      {"account_id":2,"debit_cents":0,"credit_cents":10}]}})",
         {}},
        {"record_fund_transfer",
         R"({"input":{"from_account_id":1,"to_account_id":2,"amount_cents":10,"entry_date":"2024-01-01","created_by":1}})",
         {}},
        {"list_journal_entries", "{}", {}},
        {"get_journal_entries_page", R"({"request":{"page":1,"page_size":10}})", {}},
        {"get_journal_entry_detail", R"({"input":{"entryId":1}})", {}},
        {"get_account_ledger", R"({"accountId":1})", {}},
    };
    // This local struct hides shop::Caller inside the test, which is why the sign-in call
    // qualifies the name.
    struct Caller {
        std::string who;
        std::optional<User> user;
        std::string error;
    };
    const std::vector<Caller> callers{
        {"nobody", std::nullopt, "invalid input: not logged in"},
        {"cashier", carl, "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"},
    };
    for (const auto& caller : callers) {
        // The nobody case signs no one in; the cashier case then signs Carl in for every call that
        // follows.
        if (caller.user) state_->sessions->sign_in(shop::Caller::window(), *caller.user);
        for (const auto& c : calls) {
            SCOPED_TRACE(caller.who + " " + c.command);
            // Reads are refused to a cashier as well as postings, and so is create_account, while
            // list_accounts, absent here, is served to one.
            EXPECT_EQ(call(c.command, c.args), refused(caller.error));
        }
    }
    // Both the refused posting and the refused transfer leave no entry, and the refused account
    // leaves the count at 2.
    EXPECT_EQ(count("journal_entries"), 0);
    EXPECT_EQ(count("accounts"), 2);
}

}  // namespace
}  // namespace shop::commands
