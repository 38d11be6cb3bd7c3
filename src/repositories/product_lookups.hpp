// The single-row lookups of products: the stock at a location before it is
// taken out, the cost and price a posting needs, and the product by key; with
// the product row reader that every product statement shares. A lookup of a
// row that must exist passes "Query returned no rows" on; a lookup by key for
// a read returns none for a missing row.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/sqlite.hpp"
#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop::repositories {

struct ProductPriceCost {
    std::int64_t price_cents = 0;
    std::int64_t cost_cents = 0;
    bool operator==(const ProductPriceCost&) const = default;
};

// The columns every product statement selects, in this order.
inline constexpr std::string_view product_columns =
    "id, sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, is_active, is_taxable";
// Reads product_columns; "unknown currency in database: {}" for a currency
// outside its set.
Result<Product> product_from_row(const db::Row& row);

// "stock_qty" for the store, "warehouse_qty" for the warehouse: the only
// texts ever put into a statement as a stock column.
std::string_view stock_column(FulfillmentLocation location);

// ---- Lookups of a row that must exist ("Query returned no rows" otherwise) ----

Result<std::int64_t> query_product_stock(db::Connection& connection, std::int64_t product_id,
                                         FulfillmentLocation location);
Result<std::int64_t> query_product_cost(db::Connection& connection, std::int64_t product_id);
Result<ProductPriceCost> query_product_price_cost(db::Connection& connection, std::int64_t product_id);

// ---- Lookups by key for reads: none for a missing row ----

Result<std::optional<Product>> query_product(db::Connection& connection, std::int64_t product_id);

}  // namespace shop::repositories
