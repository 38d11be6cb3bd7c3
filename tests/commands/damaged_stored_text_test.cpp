// A database whose rows hold bytes that are not UTF-8, as an older file or a
// restored backup may: after a restart over it, sign-in, the lists, the
// details, a sale and the statements still work through the window's
// dispatcher, showing U+FFFD where the bad bytes were. Only a PIN hash is
// never repaired: a damaged one simply never matches.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "domain/journal.hpp"
#include "domain/text.hpp"

namespace shop::commands {
namespace {

const std::string fffd(replacement_character);

class DamagedStoredTextTest : public testing::AreaCommandTest {
protected:
    DamagedStoredTextTest() {
        add_user("Olga", "111111", UserRole::Owner);       // 2
        add_user("Bad", "222222", UserRole::Cashier);      // 3
        add_user("Hashim", "444444", UserRole::Cashier);   // 4
        cash_ = add_account("Cash", "asset");
        capital_ = add_account("Capital", "equity");
        revenue_ = add_account("Sales", "income");
        cogs_ = add_account("Cost of goods sold", "expense");
        inventory_ = add_account("Inventory", "asset");
        discounts_ = add_account("Discounts", "expense");
        const JournalEntry capital{std::nullopt, "2024-05-01", std::nullopt, Currency::USD, JournalSourceType::Manual,
                                   1,           2};
        if (!state_->journal->create_journal_entry(capital, {debit_line(cash_, 100000), credit_line(capital_, 100000)}))
            throw std::runtime_error("the capital entry failed");

        // Written past every check, the way the bad bytes got there.
        exec("UPDATE users SET name = CAST(X'426164FF' AS TEXT) WHERE id = 3");
        exec("UPDATE users SET pin_hash = substr(pin_hash, 1, 59) || CAST(X'FF' AS TEXT) WHERE id = 4");
        exec("UPDATE app_settings SET business_name = CAST(X'53687570C080' AS TEXT)");
        exec(fmt::format("UPDATE accounts SET name = CAST(X'43617368EDA080' AS TEXT) WHERE id = {}", cash_));
        exec("INSERT INTO customers (name, phone) VALUES (CAST(X'5A61687261F4908080' AS TEXT), '0611')");
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty) "
             "VALUES (CAST(X'546561E282' AS TEXT), 500, 200, 10)");

        // The restart: a new state over the same file, nobody signed in.
        state_.reset();
        auto connection = db::open_database(folder_.path() / "harbek.sqlite");
        if (!connection) throw std::runtime_error(connection.error().message);
        state_ = make_primary_state(db::SharedConnection(std::move(*connection)), clock_);
        state_->pin_work = user_service::PinWork{4, false};
    }

    std::int64_t cash_ = 0, capital_ = 0, revenue_ = 0, cogs_ = 0, inventory_ = 0, discounts_ = 0;
};

TEST_F(DamagedStoredTextTest, SignInListsSalesAndStatementsStillWork) {
    const std::string bad = "Bad" + fffd;
    const std::string shop_name = "Shup" + fffd + fffd;
    const std::string cash = "Cash" + fffd + fffd + fffd;
    const std::string customer = "Zahra" + fffd + fffd + fffd + fffd;
    const std::string tea = "Tea" + fffd + fffd;

    // Every PIN still signs in, the damaged user's too; the damaged hash
    // matches nothing, not even its own PIN.
    EXPECT_EQ(call("login", R"({"pin":"444444"})"), json::failure_reply("invalid input: incorrect PIN"));
    EXPECT_EQ(call("login", R"({"pin":"111111"})"),
              json::success_reply(R"({"id":2,"name":"Olga","role":"owner","is_active":true})"));
    EXPECT_EQ(call("login", R"({"pin":"222222"})"),
              json::success_reply(R"({"id":3,"name":")" + bad + R"(","role":"cashier","is_active":true})"));
    ASSERT_TRUE(call("login", R"({"pin":"111111"})").ok);

    // The sale reads the settings for its tax and the product for its cost.
    EXPECT_EQ(call("record_sale",
                   fmt::format(R"({{"input":{{"entry_date":"2024-05-02","cashier_id":1,"customer_id":1,)"
                               R"("items":[{{"product_id":1,"qty":2,"fulfillment_location":"store"}}],)"
                               R"("payment_method":"cash","payment_account_id":{},"revenue_account_id":{},)"
                               R"("currency":"USD","reference_number":null,"cogs_account_id":{},)"
                               R"("inventory_account_id":{},"discount_account_id":{},"discount_cents":0}}}})",
                               cash_, revenue_, cogs_, inventory_, discounts_)),
              json::success_reply("1"));

    struct Step {
        std::string command;
        std::string args;
        std::string shows;  // a piece of the reply
    };
    const std::vector<Step> steps{
        {"list_users", "{}", R"({"id":3,"name":")" + bad + R"(","role":"cashier","is_active":true})"},
        {"get_settings", "{}", R"("business_name":")" + shop_name + R"(")"},
        {"list_accounts", "{}", fmt::format(R"({{"id":{},"name":"{}","account_type":"asset")", cash_, cash)},
        {"get_account_ledger", fmt::format(R"({{"accountId":{}}})", cash_), R"("debit_cents":100000)"},
        {"list_customers", "{}", R"("name":")" + customer + R"(")"},
        {"get_customer_detail", R"({"input":{"customerId":1}})", R"("name":")" + customer + R"(")"},
        {"list_products", "{}", R"("name":")" + tea + R"(")"},
        {"get_sale_detail", R"({"input":{"entryId":1}})", R"("product_name":")" + tea + R"(")"},
        // Cash 100000 + 1000 from the sale.
        {"get_trial_balance", "{}",
         fmt::format(R"({{"account_id":{},"total_debits":101000,"total_credits":0}})", cash_)},
        {"get_balance_sheet", R"({"input":{"as_of_date":"2024-05-31"}})",
         fmt::format(R"({{"account_id":{},"account_name":"{}","balance_cents":101000}})", cash_, cash)},
        // Saving the settings again stores the repaired name.
        {"update_settings", R"({"settings":{"business_name":")" + shop_name + R"("}})", "null"},
        {"get_settings", "{}", R"("business_name":")" + shop_name + R"(")"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command + " " + step.args);
        const auto reply = call(step.command, step.args);
        ASSERT_TRUE(reply.ok) << reply.text;
        EXPECT_NE(reply.text.find(step.shows), std::string::npos) << reply.text;
        EXPECT_EQ(first_invalid_utf8(reply.text), std::nullopt);
    }
}

}  // namespace
}  // namespace shop::commands
