// The register's commands through the window's dispatcher against a real
// database: the sale's cashier and the refund's author come from the
// session, the settings of the moment decide the tax, only an owner or a
// bookkeeper refunds, and the search filters may be left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// Each test starts with six accounts of the kinds the sale and refund requests name, one product
// and a cashier signed in on the window, so the register commands get past the sign-in check
// unless a test changes the session.
class SalesCommandsTest : public testing::AreaCommandTest {
protected:
    SalesCommandsTest() {
        cash_ = add_account("Cash", "asset");
        revenue_ = add_account("Sales", "income");
        discounts_ = add_account("Discounts", "expense");
        tax_payable_ = add_account("Tax Payable", "liability");
        cogs_ = add_account("Cost of goods sold", "expense");
        inventory_ = add_account("Inventory", "asset");
        // Tea sells at 500 cents, costs 200, and has 10 units in the store and 5 in the warehouse;
        // every total and stock figure below comes from these, e.g. two units make a 1000-cent
        // total.
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
             "VALUES ('Tea', 500, 200, 10, 5)");
        // The product's id is read back because the insert leaves it to the database.
        tea_ = int_of("SELECT MAX(id) FROM products");
        carl_ = sign_in("Carl", "333333", UserRole::Cashier);
    }

    // Changes only the rate, in basis points so 1000 is 10%, and the Tax Payable account, keeping
    // every other stored setting; a failed ASSERT returns from this helper only, so the calling
    // test goes on.
    void set_tax(std::int64_t rate_bps, std::optional<std::int64_t> account) {
        auto settings = state_->settings->load_settings();
        ASSERT_TRUE(settings);
        settings->tax_rate_bps = rate_bps;
        settings->default_tax_payable_account_id = account;
        ASSERT_TRUE(state_->settings->save_settings(*settings));
    }

    // The request as the register sends it; the cashier it names is the
    // seeded owner, never the one signed in.
    std::string sale(const std::string& items, std::int64_t discount = 0,
                     const std::string& top_location = "null") const {
        // Doubled braces are literal JSON braces for fmt; items and top_location are spliced in
        // raw, so an empty items string gives an empty list, and a location must arrive already
        // quoted, as in R"("warehouse")", or as the unquoted null default.
        return fmt::format(
            R"({{"input":{{"entry_date":"2024-05-01","cashier_id":1,"customer_id":null,"items":[{}],)"
            R"("payment_method":"cash","payment_account_id":{},"revenue_account_id":{},"currency":"USD",)"
            R"("reference_number":null,"cogs_account_id":{},"inventory_account_id":{},"discount_account_id":{},)"
            R"("discount_cents":{},"fulfillment_location":{}}}}})",
            items, cash_, revenue_, cogs_, inventory_, discounts_, discount, top_location);
    }

    // Builds one item of Tea; where is quoted here and names the stock this line draws from, the
    // store by default.
    std::string line(std::int64_t qty, const std::string& where = "store") const {
        return fmt::format(R"({{"product_id":{},"qty":{},"fulfillment_location":"{}"}})", tea_, qty, where);
    }

    // The request always names created_by 1, a fixed reason and a fixed date; the refund tests
    // check that the recorded author is the signed-in user, not this id.
    std::string refund(std::int64_t sale_id, std::int64_t qty) const {
        return fmt::format(
            R"({{"input":{{"sale_id":{},"items":[{{"product_id":{},"qty":{}}}],"reason":"damaged",)"
            R"("entry_date":"2024-05-02","payment_account_id":{},"revenue_account_id":{},)"
            R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
            sale_id, tea_, qty, cash_, revenue_, discounts_, cogs_, inventory_);
    }

    // Collects each listed row's id in reply order; a refused reply records a test failure and
    // yields an empty list.
    std::vector<std::int64_t> ids_of(const json::Reply& reply) {
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(reply.ok) << reply.text;
        if (!reply.ok) return ids;
        const json::Value listed = testing::arguments(reply.text);
        for (const auto& row : listed.as_array()) {
            ids.push_back(static_cast<std::int64_t>(row.find("id")->as_uint()));
        }
        return ids;
    }

    std::int64_t cash_ = 0, revenue_ = 0, discounts_ = 0, tax_payable_ = 0, cogs_ = 0, inventory_ = 0, tea_ = 0;
    User carl_;
};

// Each register command must be reachable through the window's dispatch table; the name is
// streamed so a failure says which one is missing.
TEST_F(SalesCommandsTest, EveryRegisterCommandIsInTheWindowsTable) {
    for (const std::string_view name : {"record_sale", "search_sales", "get_sale_detail", "record_refund"}) {
        EXPECT_NE(CommandTable::window().find(name), nullptr) << name;
    }
}

// The top-level location says warehouse but the line says store, so the 2 units come off the
// store's 10, leaving 8, and the warehouse keeps its 5; 2 × 500 gives the 1000 total, and the sale
// records the session's cashier, not the request's cashier_id 1.
TEST_F(SalesCommandsTest, TheSaleIsTheSignedInCashiersAndEachLineTakesItsOwnStock) {
    EXPECT_EQ(call("record_sale", sale(line(2), 0, R"("warehouse")")), json::success_reply("1"));

    EXPECT_EQ(rows("SELECT cashier_id, total_cents FROM sales"),
              std::vector<std::string>{fmt::format("{}|1000", carl_.id)});
    EXPECT_EQ(rows("SELECT memo, created_by, source_type FROM journal_entries"),
              std::vector<std::string>{fmt::format("POS sale|{}|sale", carl_.id)});
    EXPECT_EQ(rows("SELECT stock_qty, warehouse_qty FROM products"), std::vector<std::string>{"8|5"});

    // The detail command reads the sale by the entryId key and reports the same cashier as the
    // stored row.
    const auto detail = call("get_sale_detail", R"({"input":{"entryId":1}})");
    ASSERT_TRUE(detail.ok) << detail.text;
    EXPECT_EQ(testing::arguments(detail.text).find("cashier_id")->as_uint(), static_cast<std::uint64_t>(carl_.id));
}

// Cases run in order against one database, so settings and sale ids carry over: the refused sale
// uses no id, which is why the next sale is "2" and the last is "3".
TEST_F(SalesCommandsTest, EachSaleTakesTheTaxSettingsOfItsMoment) {
    struct Case {
        std::string title;
        std::int64_t rate_bps;
        bool account_set;
        std::int64_t qty;
        std::string reply;  // the sale id, or the error
        std::int64_t tax_cents;
    };
    // At 1000 bps two units give 1000 × 10% = 100 cents of tax; at 1 bps one unit gives 500 ×
    // 0.01% = 0.05 cents, which rounds to 0, and with no tax to post the missing account is no
    // longer an error.
    const std::vector<Case> cases{
        {"no tax needs no account", 0, false, 2, "1", 0},
        {"tax without an account", 1000, false, 2,
         "invalid input: tax is switched on but no Tax Payable account is set in Settings", 0},
        {"tax with an account", 1000, true, 2, "2", 100},
        {"tax that rounds to nothing", 1, false, 1, "3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case sets its own rate and account first; std::optional(tax_payable_) deduces
        // std::optional<std::int64_t>.
        set_tax(c.rate_bps, c.account_set ? std::optional(tax_payable_) : std::nullopt);
        // Taken before the call so a refused sale can be shown to have changed no table.
        const auto before = snapshot();
        const auto reply = call("record_sale", sale(line(c.qty)));
        if (!reply.ok) {
            EXPECT_EQ(reply, json::failure_reply(c.reply));
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        EXPECT_EQ(reply, json::success_reply(c.reply));
        // The tax is checked twice: on the sale row, and as the credits to Tax Payable in that
        // sale's own journal entry; COALESCE turns a sale with no tax line into 0 instead of NULL.
        EXPECT_EQ(int_of("SELECT tax_cents FROM sales WHERE id = " + c.reply), c.tax_cents);
        EXPECT_EQ(int_of(fmt::format("SELECT COALESCE(SUM(credit_cents), 0) FROM journal_lines l JOIN journal_entries "
                                     "e ON e.id = l.entry_id JOIN sales s ON s.journal_entry_id = e.id "
                                     "WHERE s.id = {} AND l.account_id = {}",
                                     c.reply, tax_payable_)),
                  c.tax_cents);
    }
}

// A single snapshot covers all cases, so every refusal, including those made while parsing the
// arguments, must leave the database exactly as it was.
TEST_F(SalesCommandsTest, RefusedSalesStoreNothing) {
    struct Case {
        std::string args;
        std::string error;
    };
    // Stock is summed per product and location over all lines: two warehouse lines of 4 and 2 need
    // 6 against 5, though each fits alone; a discount of 501 exceeds the 500-cent subtotal of one
    // unit.
    const std::vector<Case> cases{
        {sale(""), "invalid input: a sale must have at least one item"},
        {sale(line(1), -1), "invalid input: discount cannot be negative"},
        {sale(R"({"product_id":99,"qty":1,"fulfillment_location":"store"})"), "invalid input: product 99 not found"},
        {sale(line(11)), "invalid input: insufficient store stock for 'Tea': have 10, need 11"},
        {sale(line(4, "warehouse") + "," + line(2, "warehouse")),
         "invalid input: insufficient warehouse stock for 'Tea': have 5, need 6"},
        {sale(line(1), 501), "invalid input: discount cannot exceed the sale subtotal"},
        {"{}", "invalid args `input` for command `record_sale`: command record_sale missing required key input"},
        {R"({"input":{"entry_date":"2024-05-01"}})",
         "invalid args `input` for command `record_sale`: missing field `cashier_id`"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(call("record_sale", c.args), json::failure_reply(c.error));
    }
    // With the session cleared an otherwise valid sale is refused, so a sale needs someone signed
    // in.
    state_->sessions->clear_session();
    EXPECT_EQ(call("record_sale", sale(line(1))), json::failure_reply("invalid input: not logged in"));
    EXPECT_EQ(snapshot(), before);
}

// The sale of 3 units takes the store stock to 7; the two refunds of 1 bring it back to 9, and the
// last case asks for 2 when only 3 − 2 = 1 remain.
TEST_F(SalesCommandsTest, OnlyAnOwnerOrABookkeeperRefundsAndIsRecordedAsItsAuthor) {
    ASSERT_EQ(call("record_sale", sale(line(3))), json::success_reply("1"));
    const User bea = add_user("Bea", "222222", UserRole::Bookkeeper);
    const User ann = add_user("Ann", "111111", UserRole::Owner);

    struct Case {
        std::string title;
        std::optional<User> session;
        std::string args;
        std::string reply;
    };
    // Cases share the database in order, so the refund ids 1 and 2 and the remaining quantity
    // follow from the earlier successes.
    const std::vector<Case> cases{
        // Refused before the input is looked at: the sale does not exist.
        {"nobody signed in", std::nullopt, refund(99, 1), "invalid input: not logged in"},
        {"cashier", carl_, refund(99, 1),
         "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"},
        {"cashier, good input", carl_, refund(1, 1),
         "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"},
        {"bookkeeper", bea, refund(1, 1), "1"},
        {"owner", ann, refund(1, 1), "2"},
        {"unknown sale", ann, refund(99, 1), "invalid input: no sale with id 99"},
        {"more than remains", bea, refund(1, 2),
         fmt::format("invalid input: cannot refund 2 of product {} — only 1 remain refundable", tea_)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A case's user replaces whoever holds the window's session; an empty case signs the
        // window out.
        if (c.session) {
            state_->sessions->set_session(*c.session);
        } else {
            state_->sessions->clear_session();
        }
        const auto before = snapshot();
        const auto reply = call("record_refund", c.args);
        // Only refusals are checked for leaving the database untouched; the successful refunds are
        // checked together after the loop.
        if (reply.ok) {
            EXPECT_EQ(reply, json::success_reply(c.reply));
        } else {
            EXPECT_EQ(reply, json::failure_reply(c.reply));
            EXPECT_EQ(snapshot(), before);
        }
    }
    // Both refunds and both journal entries name the signed-in user, not the created_by 1 the
    // request sent.
    EXPECT_EQ(rows("SELECT id, created_by FROM refunds ORDER BY id"),
              (std::vector<std::string>{fmt::format("1|{}", bea.id), fmt::format("2|{}", ann.id)}));
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries WHERE source_type = 'refund' ORDER BY id"),
              (std::vector<std::string>{fmt::format("Refund for sale #1|{}", bea.id),
                                        fmt::format("Refund for sale #1|{}", ann.id)}));
    EXPECT_EQ(int_of("SELECT stock_qty FROM products"), 9);
}

// The sale is taxed at 10%, so its two units carry 100 cents of tax.
TEST_F(SalesCommandsTest, ARefundReadsTheTaxPayableAccountOfItsMoment) {
    set_tax(1000, tax_payable_);
    ASSERT_EQ(call("record_sale", sale(line(2))), json::success_reply("1"));
    // The refund is made by a newly added bookkeeper, whose session replaces the cashier's.
    state_->sessions->set_session(add_user("Bea", "222222", UserRole::Bookkeeper));

    // With no Tax Payable account, the refund of a taxed sale is refused even though the current
    // rate is 0.
    set_tax(0, std::nullopt);
    const auto before = snapshot();
    EXPECT_EQ(call("record_refund", refund(1, 1)),
              json::failure_reply("invalid input: this sale included tax but no Tax Payable account is set in "
                                  "Settings"));
    EXPECT_EQ(snapshot(), before);

    // The tax taken back is the sale's, whatever the rate is now.
    set_tax(0, tax_payable_);
    EXPECT_EQ(call("record_refund", refund(1, 1)), json::success_reply("1"));
    // One of two units refunded: the sale's 100 cents × 1/2 = 50 cents debited back to Tax
    // Payable, though the rate is now 0.
    EXPECT_EQ(int_of(fmt::format("SELECT debit_cents FROM journal_lines l JOIN journal_entries e ON e.id = "
                                 "l.entry_id WHERE e.source_type = 'refund' AND l.account_id = {}",
                                 tax_payable_)),
              50);
}

// The three sales total 500, 1000 and 500 cents, as the total_cents cases show, and are listed
// newest first, so a search without filters returns 3, 2, 1.
TEST_F(SalesCommandsTest, SearchFiltersMayBeLeftOutOrNull) {
    ASSERT_EQ(call("record_sale", sale(line(1))), json::success_reply("1"));
    ASSERT_EQ(call("record_sale", sale(line(2))), json::success_reply("2"));
    ASSERT_EQ(call("record_sale", sale(line(1))), json::success_reply("3"));

    struct Case {
        std::string args;
        std::vector<std::int64_t> ids;
    };
    // total_cents matches the exact total, so 1250 matches nothing; the date bounds are compared
    // with the sales' entry date 2024-05-01.
    const std::vector<Case> cases{
        {"{}", {3, 2, 1}},
        {R"({"total_cents":null,"start_date":null,"end_date":null})", {3, 2, 1}},
        {R"({"total_cents":500})", {3, 1}},
        {R"({"total_cents":1000,"start_date":"2000-01-01","end_date":"9999-12-31"})", {2}},
        {R"({"start_date":"9999-01-01"})", {}},
        {R"({"end_date":"2000-01-01"})", {}},
        {R"({"total_cents":1250})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // search_sales takes its filters at the top level of the arguments, with no input wrapper.
        EXPECT_EQ(ids_of(call("search_sales", c.args)), c.ids);
    }
}

// search_sales reads its filters at the top level while get_sale_detail needs them under input; a
// wrong type names the argument and the type it expected.
TEST_F(SalesCommandsTest, SearchAndDetailArgumentRefusals) {
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    const std::vector<Case> cases{
        {"search_sales", R"({"total_cents":"500"})",
         "invalid args `total_cents` for command `search_sales`: invalid type: string \"500\", expected i64"},
        // The first bad argument in reading order is the one reported.
        {"search_sales", R"({"total_cents":1.5,"end_date":3})",
         "invalid args `total_cents` for command `search_sales`: invalid type: floating point `1.5`, expected i64"},
        {"search_sales", R"({"start_date":5})",
         "invalid args `start_date` for command `search_sales`: invalid type: integer `5`, expected a string"},
        {"search_sales", R"({"end_date":[]})",
         "invalid args `end_date` for command `search_sales`: invalid type: sequence, expected a string"},
        {"get_sale_detail", R"({"input":{}})",
         "invalid args `input` for command `get_sale_detail`: missing field `entryId`"},
        {"get_sale_detail", R"({"entryId":1})",
         "invalid args `input` for command `get_sale_detail`: command get_sale_detail missing required key input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
    }
    // An unknown sale id is not an error: the detail command succeeds with null.
    EXPECT_EQ(call("get_sale_detail", R"({"input":{"entryId":99}})"), json::success_reply("null"));
}

}  // namespace
}  // namespace shop::commands
