// The stock rule that the services check before a write and the repositories
// check again inside it: the edges of what a location can give, and the sums
// of lines that draw on one product at one location.
#include "domain/stock_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace shop {
namespace {

constexpr auto kStore = FulfillmentLocation::Store;
constexpr auto kWarehouse = FulfillmentLocation::Warehouse;
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

TEST(CheckStock, RefusesOnlyMoreThanTheLocationHolds) {
    struct Case {
        const char* name;
        StockLine need;
        std::int64_t on_hand;
        StockWording wording;
        std::optional<const char*> refusal;  // none when the stock covers the need
    };
    // A need is refused only when it exceeds what is on hand, so an equal need passes and a zero
    // need passes even at zero stock. A negative stored quantity is shown as stored. The wording
    // chooses the message: Request and Transfer show the given product name, SaleRecheck and
    // InvoiceRecheck show the product id and column, InvoiceRecheck drops the counts, and
    // ReturnRecheck shows only the column and counts.
    const Case cases[] = {
        {"exactly what the store holds", {7, 3, kStore}, 3, StockWording::Request, std::nullopt},
        {"exactly what the warehouse holds", {7, 5, kWarehouse}, 5, StockWording::SaleRecheck, std::nullopt},
        {"nothing from an empty location", {7, 0, kStore}, 0, StockWording::InvoiceRecheck, std::nullopt},
        {"less than is held", {7, 1, kStore}, 9, StockWording::ReturnRecheck, std::nullopt},
        {"one more than the store holds", {7, 4, kStore}, 3, StockWording::Request,
         "insufficient store stock for 'Tea': have 3, need 4"},
        {"one more than the warehouse holds", {7, 6, kWarehouse}, 5, StockWording::Request,
         "insufficient warehouse stock for 'Tea': have 5, need 6"},
        {"a stored quantity already below zero", {7, 1, kStore}, -2, StockWording::Request,
         "insufficient store stock for 'Tea': have -2, need 1"},
        {"a sale's re-read at the store", {7, 4, kStore}, 3, StockWording::SaleRecheck,
         "insufficient stock_qty for product 7: have 3, need 4"},
        {"a sale's re-read at the warehouse", {7, 6, kWarehouse}, 5, StockWording::SaleRecheck,
         "insufficient warehouse_qty for product 7: have 5, need 6"},
        {"an invoice's re-read", {7, 4, kStore}, 3, StockWording::InvoiceRecheck,
         "insufficient stock_qty for product 7"},
        {"an invoice's re-read at the warehouse", {7, 6, kWarehouse}, 5, StockWording::InvoiceRecheck,
         "insufficient warehouse_qty for product 7"},
        {"a supplier return's re-read", {7, 2, kWarehouse}, 1, StockWording::ReturnRecheck,
         "insufficient warehouse_qty to return — have 1, need 2"},
        {"a transfer", {7, 5, kStore}, 3, StockWording::Transfer,
         "not enough stock to transfer for 'Tea': have 3, need 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The final argument is the product name, which appears only in the wordings that quote
        // it.
        const auto checked = check_stock(c.need, c.on_hand, c.wording, "Tea");
        if (!c.refusal) {
            EXPECT_TRUE(checked.has_value()) << checked.error().message;
        } else {
            EXPECT_EQ(checked, invalid_input(*c.refusal));
        }
    }
}

TEST(StockNeeds, SumsLinesPerProductAndLocationInFirstSeenOrder) {
    struct Case {
        const char* name;
        std::vector<StockLine> lines;
        std::vector<StockLine> running;  // what add returns for each line
        std::vector<StockLine> needs;
    };
    // add folds a line into the running total for its product and location and returns that total.
    // needs lists one total per pair, in the order each pair first appeared, so store and
    // warehouse stay apart: 2 + 1 = 3 at the store, while the warehouse keeps its own 3.
    const Case cases[] = {
        {"one line", {{1, 3, kStore}}, {{1, 3, kStore}}, {{1, 3, kStore}}},
        {"one product at one location summed",
         {{1, 2, kStore}, {1, 3, kStore}},
         {{1, 2, kStore}, {1, 5, kStore}},
         {{1, 5, kStore}}},
        {"one product at two locations kept apart",
         {{1, 2, kStore}, {1, 3, kWarehouse}, {1, 1, kStore}},
         {{1, 2, kStore}, {1, 3, kWarehouse}, {1, 3, kStore}},
         {{1, 3, kStore}, {1, 3, kWarehouse}}},
        {"two products in the order first seen",
         {{2, 1, kStore}, {1, 4, kStore}, {2, 1, kStore}},
         {{2, 1, kStore}, {1, 4, kStore}, {2, 2, kStore}},
         {{2, 2, kStore}, {1, 4, kStore}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StockNeeds needs;
        std::vector<StockLine> running;
        for (const auto& line : c.lines) {
            auto added = needs.add(line);
            // add returns a Result because the running sum can overflow.
            ASSERT_TRUE(added.has_value());
            running.push_back(*added);
        }
        EXPECT_EQ(running, c.running);
        EXPECT_EQ(needs.needs(), c.needs);
    }
}

// The sum is what the rule compares: each line fits the stock, their sum does not.
TEST(StockNeeds, SummedLinesAreRefusedWhereEachLineAloneFits) {
    // Five units in the store and four in the warehouse.
    const Product tea{1, std::nullopt, "Tea", 100, 10, Currency::USD, 5, 4, true, true};
    StockNeeds needs;
    std::vector<Result<void>> checks;
    for (const StockLine line : {StockLine{1, 3, kStore}, StockLine{1, 4, kWarehouse}, StockLine{1, 3, kStore}}) {
        // Checked alone, each line of 3 or 4 fits its location. Checked as running totals, the
        // third line brings the store need to 3 + 3 = 6 against the 5 held.
        EXPECT_TRUE(check_stock(line, stock_on_hand(tea, line.fulfillment_location), StockWording::Request, tea.name));
        auto need = needs.add(line);
        ASSERT_TRUE(need.has_value());
        checks.push_back(check_stock(*need, stock_on_hand(tea, need->fulfillment_location), StockWording::Request,
                                     tea.name));
    }
    EXPECT_TRUE(checks[0]);
    EXPECT_TRUE(checks[1]);
    EXPECT_EQ(checks[2], invalid_input("insufficient store stock for 'Tea': have 5, need 6"));
}

TEST(StockNeeds, RefusesASumTooLargeToHold) {
    StockNeeds needs;
    // Totals are kept per location, so max_i64 fits at both the store and the warehouse, while one
    // more unit at the store overflows that location's own sum.
    ASSERT_TRUE(needs.add({1, max_i64, kStore}));
    EXPECT_TRUE(needs.add({1, max_i64, kWarehouse}));
    EXPECT_EQ(needs.add({1, 1, kStore}), invalid_input("amount is too large"));
}

}  // namespace
}  // namespace shop
