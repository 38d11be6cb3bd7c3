// The stock rules that both the product service and the product repository
// apply: opening stock, adjustments and transfers.
#include "domain/product_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace shop {
namespace {

constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min_i64 = std::numeric_limits<std::int64_t>::min();
// Two distinct account ids passed into each adjustment. Because they differ, the planned line
// pairs show which side each account lands on.
constexpr std::int64_t inventory = 14;
constexpr std::int64_t offset = 31;

// The store quantity, warehouse quantity and unit cost vary between cases, and every other product
// field stays fixed.
Product stocked(std::int64_t store, std::int64_t warehouse, std::int64_t cost = 100) {
    return Product{1, std::nullopt, "Soap", 350, cost, Currency::USD, store, warehouse, true, true};
}

TEST(OpeningStock, ValueIsBothQuantitiesTimesCost) {
    struct Case {
        const char* name;
        Product product;
        Result<std::int64_t> value;
    };
    // The value is (store + warehouse) × cost, for example (2 + 3) × 100 = 500. A negative
    // quantity is refused, and overflow in either the sum or the product is refused as too large.
    const Case cases[] = {
        {"store_only", stocked(5, 0, 200), 1000},
        {"warehouse_only", stocked(0, 3, 100), 300},
        {"both", stocked(2, 3, 100), 500},
        {"no_cost", stocked(9, 0, 0), 0},
        {"negative_store", stocked(-1, 3), invalid_input("opening stock cannot be negative")},
        {"negative_warehouse", stocked(3, -1), invalid_input("opening stock cannot be negative")},
        {"quantities_overflow", stocked(max_i64, 1), invalid_input("amount is too large")},
        {"value_overflows", stocked(max_i64 / 100 + 1, 0, 100), invalid_input("amount is too large")},
    };
    for (const auto& c : cases) EXPECT_EQ(opening_stock_value(c.product), c.value) << c.name;
}

TEST(PlanStockAdjustment, ValuesTheChangeAtTheStoredCost) {
    struct Case {
        const char* name;
        std::int64_t stock_qty;
        std::int64_t cost_cents;
        std::int64_t qty_change;
        StockAdjustmentReason reason;
        Result<StockAdjustmentPlan> plan;
    };
    // The new quantity is stock plus change, and the entry values the size of the change at cost.
    // A gain of 10 × 150 = 1500 debits inventory, and a loss of 4 × 150 = 600 credits it. A zero
    // cost plans no lines. The description carries the reason's stored text, and min_i64, which
    // cannot be negated, is still reported as taking stock negative.
    const Case cases[] = {
        {"received_stock_debits_inventory", 3, 150, 10, StockAdjustmentReason::Purchase,
         StockAdjustmentPlan{13, "Stock adjustment: purchase", two_lines(inventory, offset, 1500)}},
        {"lost_stock_credits_inventory", 10, 150, -4, StockAdjustmentReason::Correction,
         StockAdjustmentPlan{6, "Stock adjustment: correction", two_lines(offset, inventory, 600)}},
        {"down_to_zero", 3, 150, -3, StockAdjustmentReason::ManualAdjustment,
         StockAdjustmentPlan{0, "Stock adjustment: manual_adjustment", two_lines(offset, inventory, 450)}},
        {"no_cost_no_entry", 3, 0, 5, StockAdjustmentReason::Purchase,
         StockAdjustmentPlan{8, "Stock adjustment: purchase", {}}},
        {"below_zero", 3, 150, -4, StockAdjustmentReason::Correction,
         invalid_input("adjustment would take stock negative")},
        {"most_negative_change", 3, 150, min_i64, StockAdjustmentReason::Correction,
         invalid_input("adjustment would take stock negative")},
        {"quantity_overflows", max_i64, 0, 1, StockAdjustmentReason::Purchase, invalid_input("amount is too large")},
        {"value_overflows", 0, max_i64, 2, StockAdjustmentReason::Purchase, invalid_input("amount is too large")},
    };
    for (const auto& c : cases) {
        // The stored quantity and cost are passed apart from the input. The input carries the
        // change, the reason and the offset and inventory accounts.
        const AdjustStockInput input{1, c.qty_change, c.reason, offset, inventory, 2};
        EXPECT_EQ(plan_stock_adjustment(c.stock_qty, c.cost_cents, input), c.plan) << c.name;
    }
}

TEST(CheckStockTransfer, MovesFromTheSourceOrRefuses) {
    struct Case {
        const char* name;
        Product product;
        StockTransferDirection direction;
        std::int64_t qty;
        Result<StockTransferChange> change;
    };
    // The change pair is (store delta, warehouse delta). The source must hold the quantity, the
    // quantity must be positive, and the destination must not overflow: max_i64 + 5 at the
    // warehouse is refused. A negative quantity, which would move stock the other way, gets the
    // positive-quantity refusal.
    const Case cases[] = {
        {"to_warehouse", stocked(8, 2), StockTransferDirection::ToWarehouse, 5, StockTransferChange{-5, 5}},
        {"to_store", stocked(8, 2), StockTransferDirection::ToStore, 2, StockTransferChange{2, -2}},
        {"store_short", stocked(3, 50), StockTransferDirection::ToWarehouse, 5,
         invalid_input("not enough stock to transfer for 'Soap': have 3, need 5")},
        {"warehouse_short", stocked(50, 0), StockTransferDirection::ToStore, 1,
         invalid_input("not enough stock to transfer for 'Soap': have 0, need 1")},
        {"zero", stocked(8, 2), StockTransferDirection::ToWarehouse, 0,
         invalid_input("transfer quantity must be positive")},
        {"negative_would_reverse_the_direction", stocked(8, 2), StockTransferDirection::ToStore, -3,
         invalid_input("transfer quantity must be positive")},
        {"destination_overflows", stocked(5, max_i64), StockTransferDirection::ToWarehouse, 5,
         invalid_input("amount is too large")},
    };
    for (const auto& c : cases) {
        const TransferStockInput input{1, c.qty, c.direction, 2};
        EXPECT_EQ(check_stock_transfer(c.product, input), c.change) << c.name;
    }
}

TEST(ProductFromInput, FillsWhatTheWindowDoesNotSend) {
    NewProductInput input{"SP-1", "Soap", 350, 120, Currency::SOS, 6, offset, inventory, 2, std::nullopt};
    // The expected product has no id, a warehouse quantity of 0 and both flags true. An unset
    // is_taxable becomes true, while the explicit false below is kept.
    const Product expected{std::nullopt, "SP-1", "Soap", 350, 120, Currency::SOS, 6, 0, true, true};
    EXPECT_EQ(product_from_input(input), expected);

    input.is_taxable = false;
    EXPECT_FALSE(product_from_input(input).is_taxable);
}

}  // namespace
}  // namespace shop
