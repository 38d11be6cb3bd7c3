// The stock rule: a location gives no more of a product than it holds, and
// lines of one product at one location draw on the same stock. A service
// checks it on what it read before a write, and the repository checks it
// again inside the write's transaction, since another terminal may have taken
// the stock in between. It is written once here so the two checks cannot
// drift apart; only the wording differs with who refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "domain/stock_line.hpp"

namespace shop {

// How a shortfall is worded; the figures are the same whoever refuses.
enum class StockWording {
    Request,         // a service: "insufficient store stock for 'Tea': have 3, need 4"
    SaleRecheck,     // a sale's re-read: "insufficient stock_qty for product 7: have 3, need 4"
    InvoiceRecheck,  // an invoice's re-read: "insufficient stock_qty for product 7"
    ReturnRecheck,   // a supplier return's re-read: "insufficient stock_qty to return — have 3, need 4"
    Transfer,        // both checks of a transfer: "not enough stock to transfer for 'Tea': have 3, need 4"
};

// The field of a product, and the column of its row, that holds the stock of a location.
std::string_view stock_quantity_field(FulfillmentLocation location);

// What a product holds at one location.
std::int64_t stock_on_hand(const Product& product, FulfillmentLocation location);

// Refuses taking `need.qty` of a product out of a location that holds
// `on_hand`. The wordings that name the product take product_name.
Result<void> check_stock(const StockLine& need, std::int64_t on_hand, StockWording wording,
                         std::string_view product_name = {});

// Running sums of what a document's lines take, per product and location, in
// the order each pair was first seen so a refusal names the same one every time.
class StockNeeds {
public:
    // Adds a line; returns what its product now needs at its location in all.
    Result<StockLine> add(const StockLine& line);
    [[nodiscard]] const std::vector<StockLine>& needs() const { return needs_; }

private:
    std::vector<StockLine> needs_;
    std::map<std::pair<std::int64_t, FulfillmentLocation>, std::size_t> position_;
};

}  // namespace shop
