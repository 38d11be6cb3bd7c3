// The product and stock commands through the window's dispatcher against a
// real database: opening stock and its entry, edits, adjustments and
// transfers, each recorded as the signed-in user's, and their refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// Commands that return nothing answer a success whose text is JSON null.
const json::Reply null_reply{true, "null"};

// Each test starts with an inventory asset account, an opening equity account and the cashier Carl
// signed in on the window.
class ProductCommandsTest : public testing::AreaCommandTest {
protected:
    ProductCommandsTest() {
        inventory_ = add_account("Inventory", "asset");
        equity_ = add_account("Opening Balance Equity", "equity");
        carl_ = sign_in("Carl", "333333", UserRole::Cashier);
    }

    // Every request names the seeded owner as its author; the signed-in
    // cashier is the one recorded.
    std::string new_product(const std::string& name, std::int64_t cost, std::int64_t qty, bool with_accounts,
                            const std::string& taxable = "") const {
        // The accounts fragment ends in a comma so it sits before created_by, and it is empty when
        // accounts are left out.
        const std::string accounts = with_accounts ? fmt::format(R"("opening_stock_offset_account_id":{},)"
                                                                 R"("inventory_account_id":{},)",
                                                                 equity_, inventory_)
                                                   : "";
        // Doubled braces are literal braces for fmt. The taxable fragment is placed after
        // created_by, so it must start with a comma, as in ,"is_taxable":false.
        return fmt::format(R"({{"input":{{"sku":null,"name":"{}","price_cents":900,"cost_cents":{},"currency":"USD",)"
                           R"("stock_qty":{},{}"created_by":1{}}}}})",
                           name, cost, qty, accounts, taxable);
    }

    // Every adjustment has the reason correction and is offset against the equity account.
    std::string adjustment(std::int64_t product, std::int64_t change) const {
        return fmt::format(R"({{"input":{{"product_id":{},"qty_change":{},"reason":"correction",)"
                           R"("offset_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
                           product, change, equity_, inventory_);
    }

    // The direction is inserted unchecked, so an unknown one reaches the command's own parsing.
    static std::string transfer(std::int64_t product, std::int64_t qty, const std::string& direction) {
        return fmt::format(R"({{"input":{{"product_id":{},"qty":{},"direction":"{}","created_by":1}}}})", product,
                           qty, direction);
    }

    // Ids of the accounts add_account created, used in the request bodies.
    std::int64_t inventory_ = 0, equity_ = 0;
    User carl_;
};

TEST_F(ProductCommandsTest, EveryProductCommandIsInTheWindowsTable) {
    for (const std::string_view name : {"list_products", "get_product_page", "create_product", "update_product",
                                        "adjust_stock", "transfer_stock", "get_stock_movements"}) {
        // The window's table must resolve each product and stock command by name.
        EXPECT_NE(CommandTable::window().find(name), nullptr) << name;
    }
}

TEST_F(ProductCommandsTest, CreateProductPutsOpeningStockInTheStoreAndPostsItAsTheSignedInUser) {
    // The name is stored with its surrounding spaces, and ids count up from 1 in creation order.
    EXPECT_EQ(call("create_product", new_product(" Tea ", 300, 5, true)), json::success_reply("1"));
    // A zero cost needs no accounts even with stock, since there is nothing to post.
    EXPECT_EQ(call("create_product", new_product("Salt", 0, 5, false, R"(,"is_taxable":false)")),
              json::success_reply("2"));

    EXPECT_EQ(call("list_products", "{}"),
              json::success_reply(R"([{"id":1,"sku":null,"name":" Tea ","price_cents":900,"cost_cents":300,)"
                                  R"("currency":"USD","stock_qty":5,"warehouse_qty":0,"is_active":true,)"
                                  R"("is_taxable":true},)"
                                  R"({"id":2,"sku":null,"name":"Salt","price_cents":900,"cost_cents":0,)"
                                  R"("currency":"USD","stock_qty":5,"warehouse_qty":0,"is_active":true,)"
                                  R"("is_taxable":false}])"));
    // Only the product with a cost has an opening entry.
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries"),
              std::vector<std::string>{fmt::format("Opening stock for ' Tea '|{}", carl_.id)});
    // The opening entry is quantity times cost, 5 × 300 = 1500, debited to inventory and credited
    // to equity, under Carl's id rather than the request's created_by of 1.
    EXPECT_EQ(rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"),
              (std::vector<std::string>{fmt::format("{}|1500|0", inventory_), fmt::format("{}|0|1500", equity_)}));
}

TEST_F(ProductCommandsTest, CreateProductRefusalsStoreNothing) {
    struct Case {
        std::string args;
        std::string error;
    };
    // A name of only spaces is refused even though surrounding spaces are kept. Missing accounts
    // matter only when stock has a cost, and a missing price_cents fails in argument parsing
    // before any validation.
    const std::vector<Case> cases{
        {new_product("   ", 300, 5, true), "invalid input: name must not be empty"},
        {new_product("Tea", 300, 5, false),
         "invalid input: an inventory account and an offsetting account are required when creating a product with "
         "starting stock that has a cost"},
        {new_product("Tea", 300, -1, true), "invalid input: opening stock cannot be negative"},
        {R"({"input":{"name":"Tea"}})", "invalid args `input` for command `create_product`: missing field "
                                        "`price_cents`"},
    };
    // Comparing whole-database snapshots shows every refusal wrote nothing.
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("create_product", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ProductCommandsTest, UpdateProductClearsAnAbsentSkuAndKeepsAnAbsentTaxableFlag) {
    exec("INSERT INTO products (sku, name, price_cents, cost_cents, stock_qty, is_taxable) "
         "VALUES ('T-1', 'Tea', 500, 200, 3, 0)");
    // The request names no sku and no is_taxable.
    EXPECT_EQ(call("update_product", R"({"product":{"id":1,"name":"Green tea","price_cents":650,"cost_cents":250}})"),
              null_reply);
    // The absent sku became NULL, while is_taxable kept its stored 0 and stock_qty stayed at 3.
    EXPECT_EQ(rows("SELECT sku, name, price_cents, cost_cents, stock_qty, is_taxable FROM products"),
              std::vector<std::string>{"NULL|Green tea|650|250|3|0"});
    // Changing the cost of stock already held posts no journal entry.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM journal_entries"), std::vector<std::string>{"0"});

    EXPECT_EQ(call("update_product", R"({"product":{"id":99,"name":"X","price_cents":1,"cost_cents":1}})"),
              json::failure_reply("invalid input: no product with id 99"));
    // The body must be under the key product; input is refused with the missing key named.
    EXPECT_EQ(call("update_product", R"({"input":{"id":1,"name":"X","price_cents":1,"cost_cents":1}})"),
              json::failure_reply("invalid args `product` for command `update_product`: command update_product "
                                  "missing required key product"));
}

TEST_F(ProductCommandsTest, StockAdjustmentsAndTransfersAreRecordedAsTheSignedInUser) {
    exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
         "VALUES ('Tea', 500, 200, 4, 0)");
    // Store stock 4 becomes 3, and the adjustment posts a journal entry.
    EXPECT_EQ(call("adjust_stock", adjustment(1, -1)), null_reply);
    // All 3 remaining store units move to the warehouse, leaving the store at 0.
    EXPECT_EQ(call("transfer_stock", transfer(1, 3, "to_warehouse")), null_reply);

    EXPECT_EQ(rows("SELECT stock_qty, warehouse_qty FROM products"), std::vector<std::string>{"0|3"});
    // A transfer writes two movements, out of the store and into the warehouse, while the
    // adjustment writes one. All three are Carl's.
    EXPECT_EQ(rows("SELECT qty_change, reason, location, created_by FROM stock_movements ORDER BY id"),
              (std::vector<std::string>{fmt::format("-1|correction|store|{}", carl_.id),
                                        fmt::format("-3|transfer|store|{}", carl_.id),
                                        fmt::format("3|transfer|warehouse|{}", carl_.id)}));
    // Only the adjustment posts a journal entry; the transfer moves stock between locations
    // without one.
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries"),
              std::vector<std::string>{fmt::format("Stock adjustment: correction|{}", carl_.id)});

    const auto movements = call("get_stock_movements", R"({"productId":1})");
    ASSERT_TRUE(movements.ok) << movements.text;
    std::vector<std::int64_t> changes;
    const json::Value movement_rows = testing::arguments(movements.text);
    for (const auto& row : movement_rows.as_array()) {
        const auto& change = *row.find("qty_change");
        // A positive count may come back parsed as unsigned, so both kinds are read as signed.
        changes.push_back(change.is_int() ? change.as_int() : static_cast<std::int64_t>(change.as_uint()));
    }
    EXPECT_EQ(changes, (std::vector<std::int64_t>{3, -3, -1}));  // newest first
    // A product with no movements, or that does not exist, gives an empty list rather than a
    // refusal.
    EXPECT_EQ(call("get_stock_movements", R"({"productId":99})"), json::success_reply("[]"));
}

TEST_F(ProductCommandsTest, StockRefusalsStoreNothing) {
    // Store stock 3 and warehouse stock 1 let the transfer cases test each direction against its
    // own source.
    exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
         "VALUES ('Tea', 500, 200, 3, 1)");
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // The zero transfer for product 99 reports the quantity, so the quantity is checked before the
    // product is looked up. A move to the warehouse draws on store stock (3) and a move to the
    // store draws on warehouse stock (1). An unknown direction fails in parsing and names both
    // accepted values.
    const std::vector<Case> cases{
        {"adjust_stock", adjustment(1, 0), "invalid input: qty_change must not be zero"},
        {"adjust_stock", adjustment(1, -4), "invalid input: adjustment would take stock negative"},
        {"transfer_stock", transfer(99, 0, "to_store"), "invalid input: transfer quantity must be positive"},
        {"transfer_stock", transfer(1, -2, "to_store"), "invalid input: transfer quantity must be positive"},
        {"transfer_stock", transfer(99, 1, "to_store"), "invalid input: product 99 not found"},
        {"transfer_stock", transfer(1, 4, "to_warehouse"),
         "invalid input: not enough stock to transfer for 'Tea': have 3, need 4"},
        {"transfer_stock", transfer(1, 2, "to_store"),
         "invalid input: not enough stock to transfer for 'Tea': have 1, need 2"},
        {"transfer_stock", transfer(1, 1, "sideways"),
         "invalid args `input` for command `transfer_stock`: unknown variant `sideways`, expected `to_warehouse` or "
         "`to_store`"},
        {"get_stock_movements", R"({"product_id":1})",
         "invalid args `productId` for command `get_stock_movements`: command get_stock_movements missing required "
         "key productId"},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ProductCommandsTest, ProductListsShowInactiveProductsByNameAndCheckPageBounds) {
    exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, is_active) VALUES "
         "('Tea', 500, 200, 3, 1), ('Coffee', 700, 300, 0, 0)");
    // The inactive Coffee is listed too, and the list is ordered by name, so it comes first.
    const auto listed = call("list_products", "{}");
    ASSERT_TRUE(listed.ok) << listed.text;
    std::vector<std::string> names;
    const json::Value listed_rows = testing::arguments(listed.text);
    for (const auto& row : listed_rows.as_array()) names.push_back(row.find("name")->as_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Coffee", "Tea"}));

    struct Case {
        std::string args;
        std::string reply;  // the total count, or the error
    };
    // Page 0 with size 201 reports the page, so the page is checked first. Sizes 1 and 200 are
    // both accepted, and total_count counts every match, inactive products included. The search
    // tea finds Tea, so matching ignores case, and the total is 1 even with a page size of 1.
    const std::vector<Case> cases{
        {R"({"request":{"page":0,"page_size":50}})", "invalid input: page must be 1 or greater"},
        {R"({"request":{"page":0,"page_size":201}})", "invalid input: page must be 1 or greater"},
        {R"({"request":{"page":1,"page_size":201}})", "invalid input: page_size must be between 1 and 200"},
        {R"({"request":{"page":1,"page_size":0}})", "invalid input: page_size must be between 1 and 200"},
        {R"({"request":{"page":1,"page_size":200}})", "2"},
        {R"({"request":{"page":1,"page_size":1,"search":"tea"}})", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto reply = call("get_product_page", c.args);
        if (!reply.ok) {
            EXPECT_EQ(reply, json::failure_reply(c.reply));
            continue;
        }
        // The total count is read as unsigned and turned into text to compare with the case's
        // expected reply.
        EXPECT_EQ(std::to_string(testing::arguments(reply.text).find("total_count")->as_uint()), c.reply);
    }
}

}  // namespace
}  // namespace shop::commands
