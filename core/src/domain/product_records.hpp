// Records of the product catalogue and of stock changes outside the trading
// documents, and the stock rules that the product service checks first and
// the product repository applies again inside its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/journal.hpp"
#include "domain/records.hpp"

namespace shop {

// One row of a product's stock history. The reason is the stored text, which
// may be any reason of the table ("sale", "transfer", ...), not only an
// adjustment reason.
struct StockMovement {
    std::int64_t id = 0;
    std::int64_t qty_change = 0;
    std::string reason;
    std::string created_at;  // the database's UTC time, to the second
    bool operator==(const StockMovement&) const = default;
};

// Fields in the order the array form of the request carries them.
struct NewProductInput {
    std::optional<std::string> sku;
    std::string name;
    std::int64_t price_cents = 0;
    std::int64_t cost_cents = 0;
    Currency currency = Currency::USD;
    std::int64_t stock_qty = 0;
    std::optional<std::int64_t> opening_stock_offset_account_id;
    std::optional<std::int64_t> inventory_account_id;
    std::int64_t created_by = 0;
    std::optional<bool> is_taxable;
    bool operator==(const NewProductInput&) const = default;
};

// The edit of an existing product. An absent sku clears the stored one; an
// absent is_taxable keeps the stored flag.
struct UpdateProductInput {
    std::int64_t id = 0;
    std::optional<std::string> sku;
    std::string name;
    std::int64_t price_cents = 0;
    std::int64_t cost_cents = 0;
    std::optional<bool> is_taxable;
    bool operator==(const UpdateProductInput&) const = default;
};

// The repository stores the edit exactly as the window reads it.
using ProductUpdate = UpdateProductInput;

struct AdjustStockInput {
    std::int64_t product_id = 0;
    std::int64_t qty_change = 0;  // signed; never 0
    StockAdjustmentReason reason = StockAdjustmentReason::ManualAdjustment;
    std::int64_t offset_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;  // read but not trusted: the acting user is passed beside it
    bool operator==(const AdjustStockInput&) const = default;
};

struct TransferStockInput {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    StockTransferDirection direction = StockTransferDirection::ToWarehouse;
    std::int64_t created_by = 0;
    bool operator==(const TransferStockInput&) const = default;
};

// The product the window's create command builds: everything goes to the
// store, the product starts active, and an absent taxable flag means taxable.
Product product_from_input(const NewProductInput& input);

// Store plus warehouse quantity of a product about to be created. Negative
// quantities are refused: they would let one column hide stock in the other
// and post an opening entry for a value that does not exist.
Result<std::int64_t> opening_stock_quantity(const Product& product);

// Quantity times cost, the amount of the opening-stock entry.
Result<std::int64_t> opening_stock_value(const Product& product);

// What a stock adjustment does to a product whose store quantity and cost are
// as given: the new store quantity and, for a product with a cost, the lines
// of the entry that values the change.
struct StockAdjustmentPlan {
    std::int64_t new_stock_qty = 0;
    std::string memo;                // "Stock adjustment: {reason}"
    std::vector<JournalLine> lines;  // empty when the product has no cost
    bool operator==(const StockAdjustmentPlan&) const = default;
};

Result<StockAdjustmentPlan> plan_stock_adjustment(std::int64_t stock_qty, std::int64_t cost_cents,
                                                  const AdjustStockInput& input);

struct StockTransferChange {
    std::int64_t store_change = 0;
    std::int64_t warehouse_change = 0;
    bool operator==(const StockTransferChange&) const = default;
};

// Refuses a transfer of more than the source holds, or one that would push the
// destination past what a quantity can hold. The service runs it on the
// product it looked up; the repository runs it again on the row it reads
// inside its transaction, since a sale may have taken the stock in between.
Result<StockTransferChange> check_stock_transfer(const Product& product, const TransferStockInput& input);

}  // namespace shop
