// The stock rule shared by the services, the repositories and the fakes.
#include "domain/stock_rules.hpp"

#include <fmt/format.h>

#include "domain/money.hpp"

namespace shop {

// Warehouse gives "warehouse_qty", and every other location, Store included, gives "stock_qty".
std::string_view stock_quantity_field(FulfillmentLocation location) {
    return location == FulfillmentLocation::Warehouse ? "warehouse_qty" : "stock_qty";
}

// Splits the locations the same way as stock_quantity_field, so the figure read and the column a
// refusal names always agree.
std::int64_t stock_on_hand(const Product& product, FulfillmentLocation location) {
    return location == FulfillmentLocation::Warehouse ? product.warehouse_qty : product.stock_qty;
}

Result<void> check_stock(const StockLine& need, std::int64_t on_hand, StockWording wording,
                         std::string_view product_name) {
    // Equal stock passes: holding 4 and needing 4 leaves 0.
    if (on_hand >= need.qty) return {};
    const auto location = need.fulfillment_location;
    switch (wording) {
        case StockWording::Request:
            return invalid_input(fmt::format("insufficient {} stock for '{}': have {}, need {}", to_text(location),
                                             product_name, on_hand, need.qty));
        case StockWording::SaleRecheck:
            return invalid_input(fmt::format("insufficient {} for product {}: have {}, need {}",
                                             stock_quantity_field(location), need.product_id, on_hand, need.qty));
        case StockWording::InvoiceRecheck:
            return invalid_input(
                fmt::format("insufficient {} for product {}", stock_quantity_field(location), need.product_id));
        case StockWording::ReturnRecheck:
            return invalid_input(fmt::format("insufficient {} to return — have {}, need {}",
                                             stock_quantity_field(location), on_hand, need.qty));
        // Transfer breaks out to the return after the switch. A wording value that matches no case
        // ends there too.
        case StockWording::Transfer: break;
    }
    return invalid_input(
        fmt::format("not enough stock to transfer for '{}': have {}, need {}", product_name, on_hand, need.qty));
}

Result<StockLine> StockNeeds::add(const StockLine& line) {
    // The index stored is needs_.size() before the push, so it points at the line pushed next. A
    // pair that is already known keeps its first index.
    auto [at, added] = position_.try_emplace({line.product_id, line.fulfillment_location}, needs_.size());
    if (added) {
        needs_.push_back(line);
        return line;
    }
    // A repeated pair adds into its first line. 3 and then 4 of product 7 at the store give one
    // need of 7, and that sum is returned for the check against stock.
    StockLine& need = needs_[at->second];
    // An overflowing sum is refused with checked_add's error before need.qty is touched, so the
    // stored need stays as it was.
    auto sum = checked_add(need.qty, line.qty);
    if (!sum) return std::unexpected(sum.error());
    need.qty = *sum;
    return need;
}

}  // namespace shop
