// The settings, default-chart and health-check commands through the window's
// dispatcher against a real database: the first run before anyone has a PIN,
// the saves that validation refuses, seeding over an existing chart, and the
// health check of a consistent and of a drifted ledger.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/ledger_test_support.hpp"
#include "json/value.hpp"
#include "services/settings_service.hpp"

namespace shop::commands {
namespace {

using testing::CommandStep;
using testing::ok;
using testing::refused;

// The chart seeding creates on an empty database, in id order.
const std::vector<std::string> default_chart{
    "1|Cash|asset",
    "2|Mobile Money|asset",
    "3|Accounts Receivable|asset",
    "4|Inventory|asset",
    "5|Accounts Payable|liability",
    "6|Sales Revenue|income",
    "7|Cost of Goods Sold|expense",
    "8|Sales Discounts|expense",
    "9|General Expenses|expense",
    "10|Owner's Equity|equity",
    "11|Tax Payable|liability",
};

// The settings of an empty database once the chart is seeded.
AppSettings seeded_settings() {
    // These ids follow the order of default_chart, each default pointing at the account of its own
    // kind.
    AppSettings s;
    s.default_cash_account_id = 1;
    s.default_mobile_money_account_id = 2;
    s.default_ar_account_id = 3;
    s.default_inventory_account_id = 4;
    s.default_ap_account_id = 5;
    s.default_revenue_account_id = 6;
    s.default_cogs_account_id = 7;
    s.default_discount_account_id = 8;
    s.default_general_expense_account_id = 9;
    s.default_opening_balance_equity_account_id = 10;
    s.default_tax_payable_account_id = 11;
    return s;
}

// The expected reply is the serialized expected settings, so every field is compared, including
// those a test leaves at their defaults.
json::Reply settings_reply(const AppSettings& settings) { return ok(json::to_json_text(settings)); }

class SettingsCommandsTest : public testing::WindowLedgerTest {
protected:
    // Lists the accounts as id|name|type rows, the same form as default_chart.
    std::vector<std::string> accounts() { return rows("SELECT id, name, type FROM accounts ORDER BY id"); }
};

// No user has been added yet, so these commands run with nobody signed in.
TEST_F(SettingsCommandsTest, FirstRunSeedsTheChartAndSavesTheSettingsBeforeAnyoneHasAPin) {
    // Only the logo command and the installation set these two.
    exec("UPDATE app_settings SET logo_path = '/data/business_logo.png', device_identifier = 'install-1'");
    AppSettings expected = seeded_settings();
    expected.logo_path = "/data/business_logo.png";
    expected.device_identifier = "install-1";

    // Seeding replies null and fills each default with the account of the matching name.
    EXPECT_EQ(call("seed_default_chart_of_accounts", "{}"), ok("null"));
    EXPECT_EQ(accounts(), default_chart);
    EXPECT_EQ(call("get_settings", "{}"), settings_reply(expected));

    // A second run finds every account by name and changes nothing.
    EXPECT_EQ(call("seed_default_chart_of_accounts", "{}"), ok("null"));
    EXPECT_EQ(accounts(), default_chart);
    EXPECT_EQ(call("get_settings", "{}"), settings_reply(expected));

    // The save keeps the stored logo and identifier whatever the page sends,
    // and trims the tax label.
    EXPECT_EQ(call("update_settings",
                   R"({"settings":{"default_cash_account_id":1,"default_revenue_account_id":6,
                       "business_name":"Harbek Traders","logo_path":"/etc/passwd","device_identifier":"forged",
                       "tax_rate_bps":500,"tax_label":"  VAT ","default_tax_payable_account_id":11}})"),
              ok("null"));
    // The save replaces the settings with what was sent: defaults the request left out come back
    // unset, while the logo and identifier keep their stored values.
    AppSettings saved;
    saved.default_cash_account_id = 1;
    saved.default_revenue_account_id = 6;
    saved.business_name = "Harbek Traders";
    saved.logo_path = "/data/business_logo.png";
    saved.device_identifier = "install-1";
    saved.tax_rate_bps = 500;
    saved.tax_label = "VAT";
    saved.default_tax_payable_account_id = 11;
    EXPECT_EQ(call("get_settings", "{}"), settings_reply(saved));
}

// Each case saves over the last, so the stored settings equal that case's expectation alone;
// anything the request omits comes back unset or at its default.
TEST_F(SettingsCommandsTest, SavesThatPassValidation) {
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(*state_->accounts, *state_->settings));

    // Only the label is set; the rate stays 0, so no Tax Payable account is required.
    AppSettings no_defaults;
    no_defaults.tax_label = "GST";
    // 10000 bps is 100%, the highest rate accepted, and it is sent together with the Tax Payable
    // account.
    AppSettings full_rate = seeded_settings();
    full_rate.tax_rate_bps = 10000;
    AppSettings wide_label;
    // Twenty characters in forty bytes: the limit counts characters.
    wide_label.tax_label = "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ";

    struct Case {
        std::string name;
        std::string settings;
        AppSettings stored;
    };
    const std::vector<Case> cases{
        // Unset defaults are not looked up.
        {"every default unset", R"({"tax_rate_bps":0,"tax_label":"GST"})", no_defaults},
        {"the full rate with a Tax Payable account",
         R"({"default_cash_account_id":1,"default_mobile_money_account_id":2,"default_ar_account_id":3,
             "default_inventory_account_id":4,"default_ap_account_id":5,"default_revenue_account_id":6,
             "default_cogs_account_id":7,"default_discount_account_id":8,"default_general_expense_account_id":9,
             "default_opening_balance_equity_account_id":10,"default_tax_payable_account_id":11,
             "tax_rate_bps":10000})",
         full_rate},
        {"a label of twenty wide characters", R"({"tax_label":"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"})", wide_label},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("update_settings", R"({"settings":)" + c.settings + "}"), ok("null"));
        EXPECT_EQ(call("get_settings", "{}"), settings_reply(c.stored));
    }
}

// Every refused save must leave get_settings returning the seeded settings fetched here.
TEST_F(SettingsCommandsTest, RefusedSavesStoreNothing) {
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(*state_->accounts, *state_->settings));
    const auto before = call("get_settings", "{}");
    ASSERT_EQ(before, settings_reply(seeded_settings()));

    // The bounds: a label of spaces trims to nothing and 21 letters is one over 20; the rate must
    // stay within 0 to 10000 bps; a nonzero rate needs a Tax Payable account; account 6 is income
    // and so cannot be the cash default; account 99 does not exist; the settings must come under
    // the settings key.
    const std::vector<CommandStep> cases{
        {"update_settings", R"({"settings":{"tax_label":"   "}})",
         refused("invalid input: tax name must be 1 to 20 characters")},
        {"update_settings", R"({"settings":{"tax_label":"ABCDEFGHIJKLMNOPQRSTU"}})",
         refused("invalid input: tax name must be 1 to 20 characters")},
        {"update_settings", R"({"settings":{"tax_rate_bps":10001,"default_tax_payable_account_id":11}})",
         refused("invalid input: tax rate must be between 0% and 100%")},
        {"update_settings", R"({"settings":{"tax_rate_bps":-1,"default_tax_payable_account_id":11}})",
         refused("invalid input: tax rate must be between 0% and 100%")},
        {"update_settings", R"({"settings":{"tax_rate_bps":500}})",
         refused("invalid input: choose a Tax Payable account before turning tax on")},
        {"update_settings", R"({"settings":{"default_cash_account_id":6}})",
         refused("invalid input: Cash payments must be a Asset-type account, but 'Sales Revenue' is Income-type")},
        {"update_settings", R"({"settings":{"default_ap_account_id":99}})",
         refused("invalid input: Accounts Payable: account not found")},
        {"update_settings", R"({"input":{}})",
         refused("invalid args `settings` for command `update_settings`: command update_settings missing required "
                 "key settings")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call(c.command, c.args), c.reply);
        EXPECT_EQ(call("get_settings", "{}"), before);
    }
}

// Once users exist, seeding and saving need an owner session, unlike the first run above.
TEST_F(SettingsCommandsTest, OnceAPinExistsOnlyAnOwnerSetsUp) {
    const User ann = add_user("Ann", "111111", UserRole::Owner);
    const User bea = add_user("Bea", "222222", UserRole::Bookkeeper);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);

    struct Case {
        std::string who;
        std::optional<User> user;
        json::Reply reply;
    };
    const std::vector<Case> callers{
        {"nobody", std::nullopt, refused("invalid input: not logged in")},
        {"cashier", carl, refused("invalid input: this action requires one of [Owner] — your role is Cashier")},
        {"bookkeeper", bea, refused("invalid input: this action requires one of [Owner] — your role is Bookkeeper")},
        {"owner", ann, ok("null")},
    };
    // The callers run in order and each sign-in replaces the last, so the first runs with nobody
    // signed in and only the owner's two calls succeed.
    for (const auto& caller : callers) {
        SCOPED_TRACE(caller.who);
        if (caller.user) state_->sessions->sign_in(Caller::window(), *caller.user);
        EXPECT_EQ(call("seed_default_chart_of_accounts", "{}"), caller.reply);
        EXPECT_EQ(call("update_settings", R"({"settings":{"business_name":"Harbek"}})"), caller.reply);
    }
    // The owner's seeding created the standard chart, ids 1 to 11.
    EXPECT_EQ(accounts(), default_chart);
    // The seeding was followed by a save that set no defaults.
    AppSettings saved;
    saved.business_name = "Harbek";
    // Anyone may read the settings, signed in or not.
    state_->sessions->sign_out(Caller::window());
    // The read succeeds with the window signed out.
    EXPECT_EQ(call("get_settings", "{}"), settings_reply(saved));
}

// A seeding scenario: SQL to prepare the database, then the expected reply, accounts and cash
// default, where nullopt stands for NULL.
struct SeedCase {
    std::string name;
    std::string existing;  // SQL run on the empty database first
    json::Reply reply;
    std::vector<std::string> accounts_after;
    std::optional<std::int64_t> cash_default_after;
};

class SeedingOverAnExistingChart : public SettingsCommandsTest, public ::testing::WithParamInterface<SeedCase> {};

// Each parameter starts from an empty database, runs its own SQL, then seeds once.
TEST_P(SeedingOverAnExistingChart, ReusesAccountsByNameAndKeepsChosenDefaults) {
    const SeedCase& c = GetParam();
    exec(c.existing);
    EXPECT_EQ(call("seed_default_chart_of_accounts", "{}"), c.reply);
    EXPECT_EQ(accounts(), c.accounts_after);
    // A NULL column is compared as the text "NULL", the form rows gives it.
    EXPECT_EQ(rows("SELECT default_cash_account_id FROM app_settings"),
              std::vector<std::string>{c.cash_default_after ? std::to_string(*c.cash_default_after) : "NULL"});
}

// The lowercase 'cash' keeps id 1 and its name and becomes the cash default; an expense named Cash
// is reused, so the save refuses it and the cash default stays NULL; a chosen 'Till' at id 1 stays
// the cash default, while a new Cash is created at 2 and the later accounts shift up by one.
INSTANTIATE_TEST_SUITE_P(
    SettingsCommands, SeedingOverAnExistingChart,
    ::testing::Values(
        // Names match without regard to ASCII case.
        SeedCase{"lower_case_cash_is_reused",
                 "INSERT INTO accounts (name, type) VALUES ('cash', 'asset')",
                 ok("null"),
                 {"1|cash|asset", "2|Mobile Money|asset", "3|Accounts Receivable|asset", "4|Inventory|asset",
                  "5|Accounts Payable|liability", "6|Sales Revenue|income", "7|Cost of Goods Sold|expense",
                  "8|Sales Discounts|expense", "9|General Expenses|expense", "10|Owner's Equity|equity",
                  "11|Tax Payable|liability"},
                 1},
        // The reused account has the wrong type: the other ten stay created, nothing is saved.
        SeedCase{"an_expense_named_cash_fails_the_save",
                 "INSERT INTO accounts (name, type) VALUES ('Cash', 'expense')",
                 refused("invalid input: Cash payments must be a Asset-type account, but 'Cash' is Expense-type"),
                 {"1|Cash|expense", "2|Mobile Money|asset", "3|Accounts Receivable|asset", "4|Inventory|asset",
                  "5|Accounts Payable|liability", "6|Sales Revenue|income", "7|Cost of Goods Sold|expense",
                  "8|Sales Discounts|expense", "9|General Expenses|expense", "10|Owner's Equity|equity",
                  "11|Tax Payable|liability"},
                 std::nullopt},
        // A default the owner chose is never replaced.
        SeedCase{"a_chosen_cash_default_stays",
                 "INSERT INTO accounts (name, type) VALUES ('Till', 'asset');"
                 "UPDATE app_settings SET default_cash_account_id = 1",
                 ok("null"),
                 {"1|Till|asset", "2|Cash|asset", "3|Mobile Money|asset", "4|Accounts Receivable|asset",
                  "5|Inventory|asset", "6|Accounts Payable|liability", "7|Sales Revenue|income",
                  "8|Cost of Goods Sold|expense", "9|Sales Discounts|expense", "10|General Expenses|expense",
                  "11|Owner's Equity|equity", "12|Tax Payable|liability"},
                 1}),
    [](const ::testing::TestParamInfo<SeedCase>& info) {
        // The case name becomes the test's name suffix, so it may hold only letters, digits and
        // underscores.
        return info.param.name;
    });

// Steps build on one another in one database: each step's SQL adds to what the earlier ones left,
// and the report must list just the issues of the books as they now stand.
TEST_F(SettingsCommandsTest, HealthCheckReportsDriftAndChangesNothing) {
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(*state_->accounts, *state_->settings));
    sign_in_as("Bea", "222222", UserRole::Bookkeeper);

    struct Step {
        std::string name;
        std::string sql;     // brings the books to this step
        std::string issues;  // JSON
    };
    // Accounts: 3 Accounts Receivable, 4 Inventory, 6 Sales Revenue, 10 Owner's Equity.
    const std::string entry =
        "INSERT INTO journal_entries (entry_date, source_type, created_by) VALUES ('2024-01-01', 'manual', 1);";
    // A 1234 receivable with no customer gives customer total 0 minus control 1234 = −$12.34;
    // Rice, 2 in the store and 1 in the warehouse at cost 500, is 3 × 500 = 1500 cents = $15.00
    // against an inventory account at 0; entry 4 has a 700 debit and no credit. Each fixing step
    // books the matching amount and that issue goes.
    const std::vector<Step> steps{
        {"a fresh chart", "", "[]"},
        {"capital paid in",
         entry + "INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (1, 1, 5000);"
                 "INSERT INTO journal_lines (entry_id, account_id, credit_cents) VALUES (1, 10, 5000);",
         "[]"},
        {"a receivable without a customer",
         entry + "INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (2, 3, 1234);"
                 "INSERT INTO journal_lines (entry_id, account_id, credit_cents) VALUES (2, 6, 1234);",
         R"json([{"check":"control_account_mismatch","description":"Customer balances total $0.00 doesn't match the )json"
         R"json(control account's $12.34 (difference $-12.34)"}])json"},
        {"the customer who owes it",
         "INSERT INTO customers (name, phone, balance_cents) VALUES ('Hodan', '0612', 1234);", "[]"},
        {"stock without its value in the books",
         "INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) VALUES ('Rice', 900, 500, 2, "
         "1);",
         R"json([{"check":"inventory_valuation_mismatch","description":"Product stock value $15.00 doesn't match the )json"
         R"json(inventory account's $0.00 (difference $15.00)"}])json"},
        {"the stock's value booked",
         entry + "INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (3, 4, 1500);"
                 "INSERT INTO journal_lines (entry_id, account_id, credit_cents) VALUES (3, 10, 1500);",
         "[]"},
        {"an entry that does not balance",
         entry + "INSERT INTO journal_lines (entry_id, account_id, debit_cents) VALUES (4, 1, 700);",
         R"([{"check":"unbalanced_entry","description":"Journal entry #4 doesn't balance: debits 700, credits 0"}])"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The first step runs no SQL, so a freshly seeded chart alone must report no issues.
        if (!step.sql.empty()) exec(step.sql);
        // Counts taken before the check let the test show that the check wrote nothing.
        const auto entries = count("journal_entries");
        const auto lines = count("journal_lines");

        const auto reply = call("run_ledger_health_check", "{}");
        ASSERT_TRUE(reply.ok) << reply.text;
        const auto report = json::parse(reply.text);
        ASSERT_TRUE(report);
        // checked_at must be a string ending in +00:00, a zero UTC offset.
        ASSERT_TRUE(report->find("checked_at") && report->find("checked_at")->is_string());
        EXPECT_TRUE(report->find("checked_at")->as_string().ends_with("+00:00"));
        EXPECT_EQ(*report->find("issues"), *json::parse(step.issues));
        // The report holds exactly two keys, checked_at and issues.
        EXPECT_EQ(report->as_object().size(), 2u);

        // Only a report: nothing corrected, nothing queued.
        EXPECT_EQ(count("journal_entries"), entries);
        EXPECT_EQ(count("journal_lines"), lines);
        // A drifted ledger queues no error report either.
        EXPECT_EQ(count("pending_error_reports"), 0);
    }
}

// Without a session the check is refused as not logged in, and a cashier is refused by role.
TEST_F(SettingsCommandsTest, HealthCheckIsForAnOwnerOrBookkeeper) {
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    EXPECT_EQ(call("run_ledger_health_check", "{}"), refused("invalid input: not logged in"));
    state_->sessions->sign_in(Caller::window(), carl);
    EXPECT_EQ(call("run_ledger_health_check", "{}"),
              refused("invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"));
}

}  // namespace
}  // namespace shop::commands
