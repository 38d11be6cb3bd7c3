// The supplier and purchase-order commands through the window's dispatcher
// against a real database: suppliers with and without an opening balance, an
// order drafted, edited, received into two locations and partly returned,
// the detail's diagnostic line, and every refusal with its exact text and
// nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// Commands that return nothing answer a success whose text is JSON null.
const json::Reply null_reply = json::success_reply("null");

// The title names the case in the trace, the error is the exact refusal text, and every case must
// leave the database unchanged.
struct Case {
    std::string title;
    std::string command;
    std::string args;
    std::string error;
};

// Each test starts with payable, inventory and equity accounts, two products with no stock, the
// supplier Acme and the bookkeeper Bea signed in.
class PurchasingCommandsTest : public testing::AreaCommandTest {
protected:
    PurchasingCommandsTest() {
        payable_ = add_account("Accounts Payable", "liability");
        inventory_ = add_account("Inventory", "asset");
        equity_ = add_account("Opening Balance Equity", "equity");
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
             "VALUES ('Widget', 1000, 300, 0, 0)");
        // MAX(id) is the row just inserted, since each insert gets the next id.
        widget_ = int_of("SELECT MAX(id) FROM products");
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
             "VALUES ('Gadget', 2500, 1000, 0, 0)");
        gadget_ = int_of("SELECT MAX(id) FROM products");
        exec("INSERT INTO suppliers (name, phone) VALUES ('Acme', '061')");
        acme_ = int_of("SELECT MAX(id) FROM suppliers");
        bea_ = sign_in("Bea", "222222", UserRole::Bookkeeper);
    }

    std::string line(std::int64_t product, std::int64_t qty, std::int64_t unit_cost) const {
        return fmt::format(R"({{"product_id":{},"qty":{},"unit_cost_cents":{}}})", product, qty, unit_cost);
    }

    // The author each request names is the seeded owner, never the one signed in.
    std::string order(const std::string& items) const {
        // This is the bare order body: create wraps it in input, and update also adds po_id. Empty
        // items give an order with an empty items array.
        return fmt::format(R"({{"supplier_id":{},"order_date":"2024-05-01","currency":"USD","items":[{}],)"
                           R"("created_by":1}})",
                           acme_, items);
    }

    // item_locations lists only the lines given a location. The main test leaves the widget line
    // out and its stock ends up in the store.
    std::string receive(std::int64_t po_id, const std::string& locations) const {
        return fmt::format(
            R"({{"input":{{"po_id":{},"entry_date":"2024-05-02","ap_account_id":{},"inventory_account_id":{},)"
            R"("created_by":1,"item_locations":[{}]}}}})",
            po_id, payable_, inventory_, locations);
    }

    // Every return uses the reason faulty and posts against the same payable and inventory
    // accounts.
    std::string give_back(std::int64_t po_id, const std::string& items) const {
        return fmt::format(
            R"({{"input":{{"purchase_order_id":{},"items":[{}],"reason":"faulty","entry_date":"2024-05-03",)"
            R"("ap_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
            po_id, items, payable_, inventory_);
    }

    static std::string returned(std::int64_t item, std::int64_t qty) {
        return fmt::format(R"({{"purchase_order_item_id":{},"qty":{}}})", item, qty);
    }

    // The id of an order's line for one product, which the return requests name.
    std::int64_t item_of(std::int64_t po_id, std::int64_t product) {
        return int_of(fmt::format("SELECT id FROM purchase_order_items WHERE purchase_order_id = {} AND "
                                  "product_id = {}",
                                  po_id, product));
    }

    std::int64_t created(const json::Reply& reply) {
        EXPECT_TRUE(reply.ok) << reply.text;
        // The reply text is the new id as a JSON number. A refusal is recorded as a failure and
        // gives 0.
        return reply.ok ? static_cast<std::int64_t>(testing::arguments(reply.text).as_uint()) : 0;
    }

    void expect_refusals(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            // A snapshot is taken for each case, so each refusal on its own must write nothing.
            const auto before = snapshot();
            EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
            EXPECT_EQ(snapshot(), before);
        }
    }

    std::int64_t payable_ = 0, inventory_ = 0, equity_ = 0, widget_ = 0, gadget_ = 0, acme_ = 0;
    User bea_;
};

TEST_F(PurchasingCommandsTest, SuppliersWithAndWithoutAnOpeningBalance) {
    // Acme already holds id 1, so the new supplier is 2, and with no opening balance nothing is
    // posted.
    EXPECT_EQ(call("create_supplier",
                   R"({"input":{"name":"Zed Traders","phone":null,"currency":"USD","created_by":1}})"),
              json::success_reply("2"));
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM journal_entries"), 0);

    EXPECT_EQ(call("create_supplier", fmt::format(R"({{"input":{{"name":"Bolt Ltd","phone":"062","currency":"USD",)"
                                                  R"("ap_account_id":{},"opening_balance_offset_account_id":{},)"
                                                  R"("opening_balance_cents":5000,"created_by":1}}}})",
                                                  payable_, equity_)),
              json::success_reply("3"));
    // The entry is the signed-in bookkeeper's, not the request's author.
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries"),
              std::vector<std::string>{fmt::format("Opening balance for 'Bolt Ltd'|{}", bea_.id)});

    // Suppliers are listed by name, and only Bolt Ltd carries the 5000 opening balance.
    EXPECT_EQ(call("list_suppliers", "{}"),
              json::success_reply(
                  R"([{"id":1,"name":"Acme","phone":"061","balance_cents":0,"currency":"USD"},)"
                  R"({"id":3,"name":"Bolt Ltd","phone":"062","balance_cents":5000,"currency":"USD"},)"
                  R"({"id":2,"name":"Zed Traders","phone":null,"balance_cents":0,"currency":"USD"}])"));

    // A negative balance is refused before the accounts are required, and the accounts are
    // required only for a non-zero balance.
    expect_refusals({
        {"blank name", "create_supplier", R"({"input":{"name":"  ","phone":null,"currency":"USD","created_by":1}})",
         "invalid input: name must not be empty"},
        {"negative opening balance", "create_supplier",
         R"({"input":{"name":"Neg","phone":null,"currency":"USD","opening_balance_cents":-1,"created_by":1}})",
         "invalid input: opening balance cannot be negative"},
        {"opening balance without accounts", "create_supplier",
         R"({"input":{"name":"Owed","phone":null,"currency":"USD","opening_balance_cents":100,"created_by":1}})",
         "invalid input: an Accounts Payable account and an opening balance offset account are required when "
         "creating a supplier with an opening balance"},
    });
}

TEST_F(PurchasingCommandsTest, AnOrderIsReceivedIntoTwoLocationsAndPartlyReturned) {
    EXPECT_EQ(call("create_draft_purchase_order",
                   fmt::format(R"({{"input":{}}})", order(line(widget_, 5, 300) + "," + line(gadget_, 2, 1000)))),
              json::success_reply("1"));
    // The draft total is 5 × 300 + 2 × 1000 = 3500.
    EXPECT_EQ(rows("SELECT status, total_cents FROM purchase_orders"), std::vector<std::string>{"draft|3500"});

    // The edit replaces all the lines, raising the widget cost to 400 and the total to 2000 + 2000
    // = 4000.
    EXPECT_EQ(call("update_draft_purchase_order",
                   fmt::format(R"({{"po_id":1,"input":{}}})",
                               order(line(widget_, 5, 400) + "," + line(gadget_, 2, 1000)))),
              null_reply);
    EXPECT_EQ(call("list_purchase_orders", "{}"),
              json::success_reply(fmt::format(R"([{{"id":1,"supplier_id":{},"order_date":"2024-05-01",)"
                                              R"("total_cents":4000,"currency":"USD","status":"draft"}}])",
                                              acme_)));

    const std::int64_t widgets = item_of(1, widget_);
    const std::int64_t gadgets = item_of(1, gadget_);
    // Only the gadget line is given a location: the warehouse.
    EXPECT_EQ(call("receive_purchase_order",
                   receive(1, fmt::format(R"({{"purchase_order_item_id":{},"fulfillment_location":"warehouse"}})",
                                          gadgets))),
              null_reply);
    EXPECT_EQ(rows("SELECT status FROM purchase_orders"), std::vector<std::string>{"received"});
    // The widgets, which had no location, went to the store; the gadgets went to the warehouse.
    EXPECT_EQ(rows("SELECT name, stock_qty, warehouse_qty FROM products ORDER BY id"),
              (std::vector<std::string>{"Widget|5|0", "Gadget|0|2"}));
    // The supplier is owed the full received total of 4000.
    EXPECT_EQ(rows("SELECT balance_cents FROM suppliers"), std::vector<std::string>{"4000"});
    // The receipt entry is linked to the order through source_type and source_id, and it is Bea's.
    EXPECT_EQ(rows("SELECT memo, created_by, source_type, source_id FROM journal_entries"),
              std::vector<std::string>{fmt::format("Purchase order #1 received|{}|purchase_order|1", bea_.id)});

    // Two widgets at the edited cost of 400 take 800 off the balance and 2 off store stock. The
    // reply is the new return's id.
    EXPECT_EQ(created(call("record_purchase_order_return", give_back(1, returned(widgets, 2)))), 1);
    EXPECT_EQ(rows("SELECT stock_qty FROM products WHERE name = 'Widget'"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT balance_cents FROM suppliers"), std::vector<std::string>{"3200"});

    // After 2 of the 5 widgets were returned, 3 remain, so 4 is refused. Returns need lines of
    // this order and at least one item, and a received order can no longer be received again,
    // edited or deleted.
    expect_refusals({
        {"a second receipt", "receive_purchase_order", receive(1, ""),
         "invalid input: only a draft purchase order can be received"},
        {"more than remains", "record_purchase_order_return", give_back(1, returned(widgets, 4)),
         fmt::format("invalid input: cannot return 4 of line {} — only 3 remaining", widgets)},
        {"a line of another order", "record_purchase_order_return", give_back(1, returned(999, 1)),
         "invalid input: purchase order item 999 does not belong to this purchase order"},
        {"no items", "record_purchase_order_return", give_back(1, ""),
         "invalid input: a return needs at least one item"},
        {"edit after receipt", "update_draft_purchase_order",
         fmt::format(R"({{"po_id":1,"input":{}}})", order(line(widget_, 1, 1))),
         "invalid input: only a draft purchase order can be edited — a received one must be corrected with a "
         "return instead"},
        {"delete after receipt", "delete_draft_purchase_order", R"({"po_id":1})",
         "invalid input: only a draft purchase order can be deleted — a received one must be corrected with a "
         "return instead"},
    });

    // The rest of the line, and the gadgets from the warehouse they went to.
    EXPECT_EQ(created(call("record_purchase_order_return",
                           give_back(1, returned(widgets, 3) + "," + returned(gadgets, 1)))),
              2);
    // The returned gadget came out of the warehouse stock it was received into, 2 down to 1.
    EXPECT_EQ(rows("SELECT name, stock_qty, warehouse_qty FROM products ORDER BY id"),
              (std::vector<std::string>{"Widget|0|0", "Gadget|0|1"}));
    // The gadget still kept: 2 × 1000 received, 1 × 1000 sent back.
    EXPECT_EQ(rows("SELECT balance_cents FROM suppliers"), std::vector<std::string>{"1000"});
    // Each return posts its own entry under the signed-in bookkeeper.
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries WHERE memo LIKE 'Return%' ORDER BY id"),
              (std::vector<std::string>{fmt::format("Return against PO #1|{}", bea_.id),
                                        fmt::format("Return against PO #1|{}", bea_.id)}));

    ::testing::internal::CaptureStdout();
    // The detail command prints a line to standard output, which is captured and checked.
    const auto detail = call("get_purchase_order_details", R"({"poId":1})");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fetching purchase order detail for ID: 1\n");
    ASSERT_TRUE(detail.ok) << detail.text;
    const auto parsed = testing::arguments(detail.text);
    EXPECT_EQ(parsed.find("supplier_name")->as_string(), "Acme");
    EXPECT_EQ(parsed.find("status")->as_string(), "received");
    std::vector<std::string> items;
    for (const auto& item : parsed.find("items")->as_array()) {
        items.push_back(fmt::format("{}|{}|{}", item.find("product_name")->as_string(),
                                    item.find("returned_qty")->as_uint(),
                                    item.find("fulfillment_location")->as_string()));
    }
    // returned_qty adds up all returns of a line (widgets 2 + 3 = 5), and each line keeps the
    // location it was received into.
    EXPECT_EQ(items, (std::vector<std::string>{"Widget|5|store", "Gadget|1|warehouse"}));
    // Both returns appear in the detail.
    EXPECT_EQ(parsed.find("returns")->as_array().size(), 2U);
}

TEST_F(PurchasingCommandsTest, TheDetailOfNoOrderIsNullAndTheKeyIsExact) {
    ::testing::internal::CaptureStdout();
    // An unknown order gives a null detail, not a refusal, and the line is still printed.
    EXPECT_EQ(call("get_purchase_order_details", R"({"poId":99})"), null_reply);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fetching purchase order detail for ID: 99\n");

    // The key must be poId exactly; po_id is refused as a missing key.
    EXPECT_EQ(call("get_purchase_order_details", R"({"po_id":1})"),
              json::failure_reply("invalid args `poId` for command `get_purchase_order_details`: command "
                                  "get_purchase_order_details missing required key poId"));
}

TEST_F(PurchasingCommandsTest, DraftRefusals) {
    ASSERT_EQ(call("create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order(line(widget_, 5, 300)))),
              json::success_reply("1"));

    // A zero quantity fails in parsing, with the range 1 to 1000000000. The largest quantity times
    // a cost of 10^14 cents overflows the signed 64-bit range and is refused as too large. Receipt
    // and edit word an unknown order differently. A return with no items against the draft reports
    // the draft first, so the order's status is checked before its items.
    expect_refusals({
        {"no lines", "create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order("")),
         "invalid input: a purchase order must have at least one line item"},
        {"a line of nothing", "create_draft_purchase_order",
         fmt::format(R"({{"input":{}}})", order(line(widget_, 0, 300))),
         "invalid args `input` for command `create_draft_purchase_order`: qty must be between 1 and 1000000000"},
        {"a total past the cents range", "create_draft_purchase_order",
         fmt::format(R"({{"input":{}}})", order(line(widget_, 1'000'000'000, 100'000'000'000'000))),
         "invalid input: amount is too large"},
        {"edit of no order", "update_draft_purchase_order",
         fmt::format(R"({{"po_id":99,"input":{}}})", order(line(widget_, 1, 1))),
         "invalid input: no purchase order with id 99"},
        {"edit without its id", "update_draft_purchase_order", fmt::format(R"({{"input":{}}})", order("")),
         "invalid args `po_id` for command `update_draft_purchase_order`: command update_draft_purchase_order "
         "missing required key po_id"},
        {"delete of no order", "delete_draft_purchase_order", R"({"po_id":99})",
         "invalid input: no purchase order with id 99"},
        {"receipt of no order", "receive_purchase_order", receive(99, ""),
         "invalid input: purchase order 99 not found"},
        {"return against a draft", "record_purchase_order_return", give_back(1, ""),
         "invalid input: a return can only be made against a received purchase order"},
        {"return against no order", "record_purchase_order_return", give_back(99, returned(1, 1)),
         "invalid input: no purchase order with id 99"},
    });

    // An edit may empty a draft; the draft then has no lines and costs nothing.
    EXPECT_EQ(call("update_draft_purchase_order", fmt::format(R"({{"po_id":1,"input":{}}})", order(""))),
              null_reply);
    // An emptied draft has a total of 0.
    EXPECT_EQ(rows("SELECT status, total_cents FROM purchase_orders"), std::vector<std::string>{"draft|0"});
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM purchase_order_items"), 0);

    EXPECT_EQ(call("delete_draft_purchase_order", R"({"po_id":1})"), null_reply);
    // Deleting the draft leaves no orders to list.
    EXPECT_EQ(call("list_purchase_orders", "{}"), json::success_reply("[]"));
}

TEST_F(PurchasingCommandsTest, AReturnNeedsTheGoodsStillInStock) {
    ASSERT_EQ(call("create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order(line(widget_, 5, 300)))),
              json::success_reply("1"));
    // With no locations given, all 5 widgets are received into the store.
    ASSERT_EQ(call("receive_purchase_order", receive(1, "")), null_reply);
    // Sold since the receipt.
    exec(fmt::format("UPDATE products SET stock_qty = 1 WHERE id = {}", widget_));

    // The line still has 5 to return, but only 1 is in stock, so the return is checked against
    // current store stock as well as the remaining quantity.
    expect_refusals({
        {"sold meanwhile", "record_purchase_order_return", give_back(1, returned(item_of(1, widget_), 2)),
         "invalid input: insufficient stock_qty to return — have 1, need 2"},
    });
}

}  // namespace
}  // namespace shop::commands
