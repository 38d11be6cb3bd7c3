// The financial statements through the window's dispatcher, each against one
// hand-worked ledger: the chart and the entries are listed first, then every
// statement with the figures worked out by hand beside its request.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/ledger_test_support.hpp"

namespace shop::commands {
namespace {

using testing::CommandStep;
using testing::ok;
using testing::refused;

// Name and type of one account that the fixture creates.
struct ChartLine {
    const char* name;
    AccountType type;
};

// Ids follow this order, 1 to 10.
const std::vector<ChartLine> chart{
    {"Cash", AccountType::Asset},                  // 1
    {"Mobile Money", AccountType::Asset},          // 2
    {"Inventory", AccountType::Asset},             // 3
    {"Accounts Payable", AccountType::Liability},  // 4
    {"Owner's Equity", AccountType::Equity},       // 5
    {"Sales Revenue", AccountType::Income},        // 6
    {"Cost of Goods Sold", AccountType::Expense},  // 7
    {"Sales Discounts", AccountType::Expense},     // 8
    {"Rent", AccountType::Expense},                // 9
    {"Unused", AccountType::Expense},              // 10: never posted to
};

// One journal entry to post. debit_line and credit_line take an account id and cents. Each entry
// balances; for example, the first sale debits 27000 + 3000 + 12000 and credits 30000 + 12000,
// both 42000.
struct PostedEntry {
    const char* date;
    JournalSourceType source;
    std::vector<JournalLine> lines;
};

const std::vector<PostedEntry> ledger{
    // Owner's capital.
    {"2024-01-05", JournalSourceType::Manual, {debit_line(1, 100000), credit_line(5, 100000)}},
    // Stock bought on credit.
    {"2024-01-20", JournalSourceType::PurchaseOrder, {debit_line(3, 40000), credit_line(4, 40000)}},
    // A cash sale of 300.00 less 30.00 discount, goods that cost 120.00.
    {"2024-02-03",
     JournalSourceType::Sale,
     {debit_line(1, 27000), debit_line(8, 3000), credit_line(6, 30000), debit_line(7, 12000), credit_line(3, 12000)}},
    // A mobile-money sale of 200.00, goods that cost 80.00.
    {"2024-02-10",
     JournalSourceType::Sale,
     {debit_line(2, 20000), credit_line(6, 20000), debit_line(7, 8000), credit_line(3, 8000)}},
    // February rent paid in cash.
    {"2024-02-15", JournalSourceType::Manual, {debit_line(9, 15000), credit_line(1, 15000)}},
    // Cash moved to mobile money.
    {"2024-02-20", JournalSourceType::Transfer, {debit_line(2, 5000), credit_line(1, 5000)}},
    // March rent, after February.
    {"2024-03-01", JournalSourceType::Manual, {debit_line(9, 15000), credit_line(1, 15000)}},
};

// Builds the chart and the ledger through the repositories directly rather than through commands,
// so no one needs to be signed in during setup.
class ReportCommandsTest : public testing::WindowLedgerTest {
protected:
    ReportCommandsTest() {
        // Accounts are created in chart order, which is what gives Cash id 1 through Unused id 10.
        for (const auto& account : chart) {
            auto id =
                state_->accounts->create_account(Account{std::nullopt, account.name, account.type, std::nullopt, true});
            // Any setup failure throws with the error's text, so a test never runs against a
            // partial ledger.
            if (!id) throw std::runtime_error(id.error().display());
        }
        // Each entry gets its own source id, 1 to 7 in ledger order.
        std::int64_t source_id = 0;
        for (const auto& entry : ledger) {
            // The seeded owner is the author: journal_entries.created_by names a user.
            const JournalEntry header{std::nullopt, entry.date, std::nullopt, Currency::USD, entry.source,
                                      ++source_id,  1};
            auto id = state_->journal->create_journal_entry(header, entry.lines);
            if (!id) throw std::runtime_error(id.error().display());
        }
    }
};

TEST_F(ReportCommandsTest, EveryStatementOfTheWorkedLedger) {
    // A bookkeeper may read every statement, as the role test below also shows.
    sign_in_as("Bea", "222222", UserRole::Bookkeeper);

    // With no discount account, the discount stays 0 and the 3000 of Sales Discounts joins rent as
    // an operating expense: 15000 + 3000 = 18000. Gross profit is 50000 - 20000 = 30000, and 30000
    // - 18000 gives the same 12000 net income.
    const std::string february_income_without_discount_account =
        R"({"start_date":"2024-02-01","end_date":"2024-02-29","revenue_cents":50000,"discount_cents":0,)"
        R"("net_revenue_cents":50000,"cogs_cents":20000,"gross_profit_cents":30000,)"
        R"("operating_expenses_cents":18000,"net_income_cents":12000,)"
        R"("revenue_accounts":[{"account_id":6,"account_name":"Sales Revenue","amount_cents":50000}],)"
        R"("expense_accounts":[{"account_id":9,"account_name":"Rent","amount_cents":15000},)"
        R"({"account_id":8,"account_name":"Sales Discounts","amount_cents":3000}]})";

    // The 2024-01-31 balance sheet sees only the capital and the credit purchase: assets 100000 +
    // 40000 = 140000 against 40000 + 100000. With no income or expense yet, current earnings are
    // 0. The three discount-free income statement requests show that a null discount id, an
    // omitted one and positional args all read the same.
    const std::vector<CommandStep> statements{
        // Whole ledger, by type and then name: Cash, Inventory, Mobile Money,
        // Accounts Payable, Owner's Equity, Sales Revenue, Cost of Goods Sold,
        // Rent, Sales Discounts; "Unused" has no lines and no row.
        // Debits 127000+25000+40000+20000+3000+30000 = credits 35000+20000+40000+100000+50000 = 245000.
        {"get_trial_balance", "{}",
         ok(R"([{"account_id":1,"total_debits":127000,"total_credits":35000},)"
            R"({"account_id":3,"total_debits":40000,"total_credits":20000},)"
            R"({"account_id":2,"total_debits":25000,"total_credits":0},)"
            R"({"account_id":4,"total_debits":0,"total_credits":40000},)"
            R"({"account_id":5,"total_debits":0,"total_credits":100000},)"
            R"({"account_id":6,"total_debits":0,"total_credits":50000},)"
            R"({"account_id":7,"total_debits":20000,"total_credits":0},)"
            R"({"account_id":9,"total_debits":30000,"total_credits":0},)"
            R"({"account_id":8,"total_debits":3000,"total_credits":0}])")},
        // Cash 100000+27000-15000-5000, Inventory 40000-20000, Mobile Money 20000+5000;
        // earnings 50000 - (20000+3000+15000) = 12000; 40000+100000+12000 = 152000.
        {"get_balance_sheet", R"({"input":{"as_of_date":"2024-02-29"}})",
         ok(R"({"as_of_date":"2024-02-29","assets":[{"account_id":1,"account_name":"Cash","balance_cents":107000},)"
            R"({"account_id":3,"account_name":"Inventory","balance_cents":20000},)"
            R"({"account_id":2,"account_name":"Mobile Money","balance_cents":25000}],"total_assets_cents":152000,)"
            R"("liabilities":[{"account_id":4,"account_name":"Accounts Payable","balance_cents":40000}],)"
            R"("total_liabilities_cents":40000,)"
            R"("equity_accounts":[{"account_id":5,"account_name":"Owner's Equity","balance_cents":100000}],)"
            R"("total_equity_cents":100000,"current_earnings_cents":12000,"total_liabilities_and_equity_cents":152000})")},
        {"get_balance_sheet", R"({"input":{"as_of_date":"2024-01-31"}})",
         ok(R"({"as_of_date":"2024-01-31","assets":[{"account_id":1,"account_name":"Cash","balance_cents":100000},)"
            R"({"account_id":3,"account_name":"Inventory","balance_cents":40000}],"total_assets_cents":140000,)"
            R"("liabilities":[{"account_id":4,"account_name":"Accounts Payable","balance_cents":40000}],)"
            R"("total_liabilities_cents":40000,)"
            R"("equity_accounts":[{"account_id":5,"account_name":"Owner's Equity","balance_cents":100000}],)"
            R"("total_equity_cents":100000,"current_earnings_cents":0,"total_liabilities_and_equity_cents":140000})")},
        // 50000 - 3000 = 47000; - 20000 = 27000; - 15000 rent = 12000. March rent is outside.
        {"get_income_statement",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cogs_account_id":7,"discount_account_id":8}})",
         ok(R"({"start_date":"2024-02-01","end_date":"2024-02-29","revenue_cents":50000,"discount_cents":3000,)"
            R"("net_revenue_cents":47000,"cogs_cents":20000,"gross_profit_cents":27000,)"
            R"("operating_expenses_cents":15000,"net_income_cents":12000,)"
            R"("revenue_accounts":[{"account_id":6,"account_name":"Sales Revenue","amount_cents":50000}],)"
            R"("expense_accounts":[{"account_id":9,"account_name":"Rent","amount_cents":15000}]})")},
        // No discount account: the discounts are an operating expense, the net income the same.
        {"get_income_statement",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cogs_account_id":7,"discount_account_id":null}})",
         ok(february_income_without_discount_account)},
        {"get_income_statement", R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cogs_account_id":7}})",
         ok(february_income_without_discount_account)},
        {"get_income_statement", R"({"input":["2024-02-01","2024-02-29",7]})",
         ok(february_income_without_discount_account)},
        // Cash and mobile money before February: 100000. In February: manual -15000,
        // sales 27000+20000, the transfer between the two nets to 0.
        {"get_cash_flow",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cash_account_id":1,"mobile_money_account_id":2}})",
         ok(R"({"start_date":"2024-02-01","end_date":"2024-02-29","beginning_cash_cents":100000,)"
            R"("by_source":[{"source_type":"manual","net_cash_cents":-15000},)"
            R"({"source_type":"sale","net_cash_cents":47000},{"source_type":"transfer","net_cash_cents":0}],)"
            R"("net_change_cents":32000,"ending_cash_cents":132000})")},
        // One account named twice counts once: 27000 - 15000 - 5000 = 7000.
        {"get_cash_flow",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cash_account_id":1,"mobile_money_account_id":1}})",
         ok(R"({"start_date":"2024-02-01","end_date":"2024-02-29","beginning_cash_cents":100000,)"
            R"("by_source":[{"source_type":"manual","net_cash_cents":-15000},)"
            R"({"source_type":"sale","net_cash_cents":27000},{"source_type":"transfer","net_cash_cents":-5000}],)"
            R"("net_change_cents":7000,"ending_cash_cents":107000})")},
        {"get_equity_statement", R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29"}})",
         ok(R"({"start_date":"2024-02-01","end_date":"2024-02-29","beginning_equity_cents":100000,)"
            R"("net_income_cents":12000,"contributions_cents":0,"draws_cents":0,"ending_equity_cents":112000})")},
        // February's earnings open March; March has only its rent.
        {"get_equity_statement", R"({"input":{"start_date":"2024-03-01","end_date":"2024-03-31"}})",
         ok(R"({"start_date":"2024-03-01","end_date":"2024-03-31","beginning_equity_cents":112000,)"
            R"("net_income_cents":-15000,"contributions_cents":0,"draws_cents":0,"ending_equity_cents":97000})")},
    };
    // Replies are compared as exact text, so field order, row order and every figure must match.
    for (const auto& step : statements) {
        // The same command appears with different args, so the trace names both.
        SCOPED_TRACE(step.command + " " + step.args);
        EXPECT_EQ(call(step.command, step.args), step.reply);
    }
}

TEST_F(ReportCommandsTest, StatementsAreForAnOwnerOrBookkeeperOnly) {
    // add_user creates the cashier without signing him in, so the first caller runs with no
    // session at all.
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const std::vector<CommandStep> calls{
        {"get_trial_balance", "{}", {}},
        {"get_balance_sheet", R"({"input":{"as_of_date":"2024-02-29"}})", {}},
        {"get_income_statement",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cogs_account_id":7,"discount_account_id":8}})",
         {}},
        {"get_cash_flow",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cash_account_id":1,"mobile_money_account_id":2}})",
         {}},
        {"get_equity_statement", R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29"}})", {}},
    };
    struct Case {
        std::string who;
        std::optional<User> user;
        std::string error;
    };
    // The order matters: the cashier's sign-in is never undone, so "nobody" has to be checked
    // first.
    const std::vector<Case> callers{
        {"nobody", std::nullopt, "invalid input: not logged in"},
        {"cashier", carl, "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"},
    };
    for (const auto& caller : callers) {
        // Signs the user in for the window caller that call() dispatches as.
        if (caller.user) state_->sessions->sign_in(Caller::window(), *caller.user);
        for (const auto& c : calls) {
            SCOPED_TRACE(caller.who + " " + c.command);
            // Every statement gives the same refusal for a caller, so the role check does not
            // depend on which statement or args are asked for.
            EXPECT_EQ(call(c.command, c.args), refused(caller.error));
        }
    }
}

TEST_F(ReportCommandsTest, MalformedRequestsAreRefusedBeforeAnyStatementRuns) {
    // An owner is signed in, so each refusal below comes from the args and not from the role.
    sign_in_as("Ann", "111111", UserRole::Owner);
    // Each case is malformed in a different way: input null, the fields without the input wrapper,
    // or a required field left out. discount_account_id may be omitted, as shown above, but
    // cogs_account_id may not.
    const std::vector<CommandStep> cases{
        {"get_balance_sheet", R"({"input":null})",
         refused("invalid args `input` for command `get_balance_sheet`: invalid type: null, expected struct "
                 "BalanceSheetInput")},
        {"get_balance_sheet", R"({"as_of_date":"2024-02-29"})",
         refused("invalid args `input` for command `get_balance_sheet`: command get_balance_sheet missing required "
                 "key input")},
        {"get_income_statement",
         R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","discount_account_id":8}})",
         refused("invalid args `input` for command `get_income_statement`: missing field `cogs_account_id`")},
        {"get_cash_flow", R"({"input":{"start_date":"2024-02-01","end_date":"2024-02-29","cash_account_id":1}})",
         refused("invalid args `input` for command `get_cash_flow`: missing field `mobile_money_account_id`")},
        {"get_equity_statement", R"({"input":{"start_date":"2024-02-01"}})",
         refused("invalid args `input` for command `get_equity_statement`: missing field `end_date`")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        // The exact refusal text names the command, the argument and the field at fault.
        EXPECT_EQ(call(c.command, c.args), c.reply);
    }
}

}  // namespace
}  // namespace shop::commands
