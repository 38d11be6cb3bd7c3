// The customer commands through the window's dispatcher against a real
// database: creation with an opening balance posted as the signed-in user,
// edits, the paged list's bounds and the detail with its diagnostic line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// A success reply whose text is JSON null. It is `update_customer`'s answer and the detail's
// answer for an unknown id.
const json::Reply null_reply{true, "null"};

class CustomerCommandsTest : public testing::AreaCommandTest {
protected:
    // Creates the two accounts an opening balance posts to and signs Carl in as a cashier. Carl's
    // id is later checked as the journal entry's author.
    CustomerCommandsTest() {
        receivable_ = add_account("Accounts Receivable", "asset");
        equity_ = add_account("Opening Balance Equity", "equity");
        carl_ = sign_in("Carl", "333333", UserRole::Cashier);
    }

    // Every request names the seeded owner as its author.
    std::string new_customer(const std::string& name, const std::string& phone, std::int64_t balance,
                             const std::string& accounts) const {
        // Doubled braces produce literal braces. The accounts text is spliced right after the
        // balance, so it must be empty or start with a comma. For example, Zahra with 500 and
        // `both_accounts()` gives
        // `"opening_balance_cents":500,"ar_account_id":R,"opening_balance_offset_account_id":E,"created_by":1`,
        // where R and E are the fixture's account ids.
        return fmt::format(R"({{"input":{{"name":"{}","phone":"{}","currency":"USD","guarantor_name":null,)"
                           R"("guarantor_phone":null,"opening_balance_cents":{}{},"created_by":1}}}})",
                           name, phone, balance, accounts);
    }

    // Supplies both account ids in the leading-comma form that `new_customer` expects.
    std::string both_accounts() const {
        return fmt::format(R"(,"ar_account_id":{},"opening_balance_offset_account_id":{})", receivable_, equity_);
    }

    std::int64_t receivable_ = 0, equity_ = 0;
    User carl_;
};

TEST_F(CustomerCommandsTest, EveryCustomerCommandIsInTheWindowsTable) {
    for (const std::string_view name :
         {"list_customers", "get_customer_page", "get_customer_detail", "create_customer", "update_customer"}) {
        EXPECT_NE(CommandTable::window().find(name), nullptr) << name;
    }
}

TEST_F(CustomerCommandsTest, AnOpeningBalanceIsPostedAsTheSignedInUser) {
    // The first customer gets id 1. Its 500 balance must post, and the request names author 1.
    EXPECT_EQ(call("create_customer", new_customer("Zahra", "0611", 500, both_accounts())), json::success_reply("1"));
    // A zero balance needs no accounts, and the name is stored with its surrounding spaces kept.
    EXPECT_EQ(call("create_customer", new_customer(" Abdi ", "0622", 0, "")), json::success_reply("2"));

    EXPECT_EQ(call("list_customers", "{}"),
              json::success_reply(R"([{"id":2,"name":" Abdi ","phone":"0622","balance_cents":0,"currency":"USD",)"
                                  R"("guarantor_name":null,"guarantor_phone":null},)"
                                  R"({"id":1,"name":"Zahra","phone":"0611","balance_cents":500,"currency":"USD",)"
                                  R"("guarantor_name":null,"guarantor_phone":null}])"));
    // Only one journal entry exists, so the zero-balance customer posts nothing. Its author is
    // Carl, the signed-in user, not the `created_by` of 1 sent in the request.
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries"),
              std::vector<std::string>{fmt::format("Opening balance for 'Zahra'|{}", carl_.id)});
    // The opening balance debits receivable 500 and credits equity 500.
    EXPECT_EQ(rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"),
              (std::vector<std::string>{fmt::format("{}|500|0", receivable_), fmt::format("{}|0|500", equity_)}));
}

TEST_F(CustomerCommandsTest, CreateCustomerRefusalsStoreNothing) {
    struct Case {
        std::string args;
        std::string error;
    };
    // A blank name, a blank phone, a negative balance, a balance with only the receivable account,
    // and a request missing `created_by`. All are refused, and the shared snapshot shows that none
    // writes anything.
    const std::vector<Case> cases{
        {new_customer("  ", "", 0, ""), "invalid input: name must not be empty"},
        {new_customer("Zahra", " ", 0, ""), "invalid input: phone number is required"},
        {new_customer("Zahra", "0611", -1, both_accounts()), "invalid input: opening balance cannot be negative"},
        {new_customer("Zahra", "0611", 500, fmt::format(R"(,"ar_account_id":{})", receivable_)),
         "invalid input: an Accounts Receivable account and an opening balance offset account are required when "
         "creating a customer with an opening balance"},
        {R"({"input":{"name":"Zahra","phone":"0611","currency":"USD","guarantor_name":null,"guarantor_phone":null}})",
         "invalid args `input` for command `create_customer`: missing field `created_by`"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("create_customer", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CustomerCommandsTest, UpdateCustomerChangesOnlyTheContactDetails) {
    ASSERT_EQ(call("create_customer", new_customer("Zahra", "0611", 500, both_accounts())), json::success_reply("1"));
    struct Case {
        std::string args;
        std::string error;  // empty: accepted
    };
    // The blank name is refused before id 99 is looked up. The key must be `customer`, not
    // `input`. The accepted case clears the phone to an empty string and omits `guarantor_phone`.
    const std::vector<Case> cases{
        {R"({"customer":{"id":99,"name":" ","phone":"1"}})", "invalid input: name must not be empty"},
        {R"({"customer":{"id":99,"name":"X","phone":"1"}})", "invalid input: no customer with id 99"},
        {R"({"input":{"id":1,"name":"X","phone":"1"}})",
         "invalid args `customer` for command `update_customer`: command update_customer missing required key "
         "customer"},
        {R"({"customer":{"id":1,"name":"Zahra Ali","phone":"","guarantor_name":"Omar"}})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = snapshot();
        const auto reply = call("update_customer", c.args);
        if (c.error.empty()) {
            EXPECT_EQ(reply, null_reply);
        } else {
            EXPECT_EQ(reply, json::failure_reply(c.error));
            EXPECT_EQ(snapshot(), before);
        }
    }
    // Only name, phone and guarantor changed. Balance 500 and currency stay, and the omitted
    // `guarantor_phone` reads back as NULL.
    EXPECT_EQ(rows("SELECT name, phone, balance_cents, currency, guarantor_name, guarantor_phone FROM customers"),
              std::vector<std::string>{"Zahra Ali||500|USD|Omar|NULL"});

    // The database still requires a phone.
    const auto before = snapshot();
    // A null phone passes the command's checks but is refused by the database. The failure carries
    // the "repository error: " prefix and writes nothing.
    const auto reply = call("update_customer", R"({"customer":{"id":1,"name":"Zahra","phone":null}})");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("repository error: ")) << reply.text;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CustomerCommandsTest, CustomerPageChecksItsBounds) {
    ASSERT_EQ(call("create_customer", new_customer("Zahra", "0611", 0, "")), json::success_reply("1"));
    ASSERT_EQ(call("create_customer", new_customer("Abdi", "0622", 0, "")), json::success_reply("2"));
    struct Case {
        std::string args;
        std::string reply;  // the total count, or the error
    };
    // Page must be at least 1 and page size from 1 to 200, with 200 itself accepted. A search on
    // phone "0622" matches one of the two customers. A null request fails at argument reading.
    const std::vector<Case> cases{
        {R"({"request":{"page":0,"page_size":50}})", "invalid input: page must be 1 or greater"},
        {R"({"request":{"page":1,"page_size":201}})", "invalid input: page_size must be between 1 and 200"},
        {R"({"request":{"page":1,"page_size":200}})", "2"},
        {R"({"request":{"page":1,"page_size":10,"search":"0622"}})", "1"},
        {R"({"request":null})", "invalid args `request` for command `get_customer_page`: invalid type: null, "
                                "expected struct PageRequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto reply = call("get_customer_page", c.args);
        if (!reply.ok) {
            EXPECT_EQ(reply, json::failure_reply(c.reply));
            continue;
        }
        // A successful reply is parsed and its `total_count` compared as text with the case's
        // expected number.
        EXPECT_EQ(std::to_string(testing::arguments(reply.text).find("total_count")->as_uint()), c.reply);
    }
}

TEST_F(CustomerCommandsTest, DetailWritesItsDiagnosticLineFirstAndIsNullForAnUnknownId) {
    ASSERT_EQ(call("create_customer", new_customer("Zahra", "0611", 0, "")), json::success_reply("1"));
    struct Case {
        std::string args;
        json::Reply reply;
        std::string printed;
    };
    // A known id and an unknown id both print the line before replying, and the unknown id replies
    // null. A snake_case key fails at argument reading, so nothing is printed.
    const std::vector<Case> cases{
        {R"({"input":{"customerId":1}})",
         json::success_reply(R"({"id":1,"name":"Zahra","phone":"0611","balance_cents":0,"currency":"USD",)"
                             R"("guarantor_name":null,"guarantor_phone":null,"invoices":[]})"),
         "get_customer_detail called with customer_id: 1\n"},
        {R"({"input":{"customerId":42}})", null_reply, "get_customer_detail called with customer_id: 42\n"},
        {R"({"input":{"customer_id":1}})",
         json::failure_reply("invalid args `input` for command `get_customer_detail`: missing field `customerId`"),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ::testing::internal::CaptureStdout();
        const auto reply = call("get_customer_detail", c.args);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(reply, c.reply);
    }
}

}  // namespace
}  // namespace shop::commands
