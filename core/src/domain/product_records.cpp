// Stock rules shared by the product service and the product repository.
#include "domain/product_records.hpp"

#include <fmt/format.h>

#include "domain/money.hpp"
#include "domain/stock_rules.hpp"

namespace shop {

// warehouse_qty starts at 0, so all opening stock is counted in the store. The account ids and
// created_by are not part of the Product.
Product product_from_input(const NewProductInput& input) {
    return Product{
        .id = std::nullopt,
        .sku = input.sku,
        .name = input.name,
        .price_cents = input.price_cents,
        .cost_cents = input.cost_cents,
        .currency = input.currency,
        .stock_qty = input.stock_qty,
        .warehouse_qty = 0,
        .is_active = true,
        .is_taxable = input.is_taxable.value_or(true),
    };
}

// The sum uses checked_add, so a total past 64 bits comes back as an error instead of wrapping.
Result<std::int64_t> opening_stock_quantity(const Product& product) {
    if (product.stock_qty < 0 || product.warehouse_qty < 0) {
        return invalid_input("opening stock cannot be negative");
    }
    return checked_add(product.stock_qty, product.warehouse_qty);
}

// For example, 10 in store plus 2 in the warehouse at cost 150 gives 12 × 150 = 1800 cents. A
// quantity error is returned unchanged.
Result<std::int64_t> opening_stock_value(const Product& product) {
    auto quantity = opening_stock_quantity(product);
    if (!quantity) return quantity;
    return checked_mul(*quantity, product.cost_cents);
}

Result<StockAdjustmentPlan> plan_stock_adjustment(std::int64_t stock_qty, std::int64_t cost_cents,
                                                  const AdjustStockInput& input) {
    // For example, stock 5 with a change of −7 gives −2 and is refused.
    auto new_stock = checked_add(stock_qty, input.qty_change);
    if (!new_stock) return std::unexpected(new_stock.error());
    if (*new_stock < 0) return invalid_input("adjustment would take stock negative");

    StockAdjustmentPlan plan{*new_stock, fmt::format("Stock adjustment: {}", to_text(input.reason)), {}};
    // A product without a cost changes count but not value.
    if (cost_cents < 1) return plan;

    // The entry is valued on the size of the change. Negating with checked_sub turns the most
    // negative 64-bit change into an error instead of an overflow. For example, cost 200 and
    // change −3 give 3 units and 600 cents.
    auto units = input.qty_change < 0 ? checked_sub(0, input.qty_change) : Result<std::int64_t>{input.qty_change};
    if (!units) return std::unexpected(units.error());
    auto amount = checked_mul(cost_cents, *units);
    if (!amount) return std::unexpected(amount.error());
    // An increase passes the inventory account first and the offset second; a decrease swaps them.
    plan.lines = input.qty_change > 0 ? two_lines(input.inventory_account_id, input.offset_account_id, *amount)
                                      : two_lines(input.offset_account_id, input.inventory_account_id, *amount);
    return plan;
}

Result<StockTransferChange> check_stock_transfer(const Product& product, const TransferStockInput& input) {
    if (input.qty < 1) return invalid_input("transfer quantity must be positive");
    const bool to_warehouse = input.direction == StockTransferDirection::ToWarehouse;
    const auto source = to_warehouse ? FulfillmentLocation::Store : FulfillmentLocation::Warehouse;
    const auto destination = to_warehouse ? FulfillmentLocation::Warehouse : FulfillmentLocation::Store;
    // The source column is checked by the shared check_stock with transfer wording and the
    // product's name.
    if (auto covered = check_stock({input.product_id, input.qty, source}, stock_on_hand(product, source),
                                   StockWording::Transfer, product.name);
        !covered) {
        return std::unexpected(covered.error());
    }
    // Only the overflow matters here; the sum itself is discarded.
    auto destination_after = checked_add(stock_on_hand(product, destination), input.qty);
    if (!destination_after) return std::unexpected(destination_after.error());
    // The changes are signed per column, so moving 4 to the warehouse gives store −4 and warehouse
    // +4.
    if (to_warehouse) return StockTransferChange{-input.qty, input.qty};
    return StockTransferChange{input.qty, -input.qty};
}

}  // namespace shop
