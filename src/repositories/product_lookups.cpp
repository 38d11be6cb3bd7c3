// The product lookups: fixed statements and the product row reader.
#include "repositories/product_lookups.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "db/stored_text.hpp"
#include "domain/stock_rules.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

// The ten columns are read in product_columns order, and none of the values is used until finish
// succeeds. A failed read therefore returns before the currency is parsed or a Product is built.
Result<Product> product_from_row(const db::Row& row) {
    Columns columns(row);
    const auto id = columns.next<std::int64_t>();
    auto sku = columns.next<std::optional<std::string>>();
    auto name = columns.next<std::string>();
    const auto price_cents = columns.next<std::int64_t>();
    const auto cost_cents = columns.next<std::int64_t>();
    const auto currency_text = columns.next<std::string>();
    const auto stock_qty = columns.next<std::int64_t>();
    const auto warehouse_qty = columns.next<std::int64_t>();
    const auto is_active = columns.next<bool>();
    const auto is_taxable = columns.next<bool>();
    auto read = columns.finish(0);
    if (!read) return std::unexpected(read.error());
    // Parsed only after the reads, so a row with an unreadable column reports that failure rather
    // than the currency's.
    auto currency = db::parse_currency_in_database(currency_text);
    if (!currency) return std::unexpected(currency.error());
    return Product{id,        std::move(sku), std::move(name), price_cents, cost_cents,
                   *currency, stock_qty,      warehouse_qty,   is_active,   is_taxable};
}

// Delegates to stock_quantity_field, so the stock rules and these statements name the same column.
std::string_view stock_column(FulfillmentLocation location) { return stock_quantity_field(location); }

// ---- Lookups of a row that must exist ----

Result<std::int64_t> query_product_stock(db::Connection& connection, std::int64_t product_id,
                                         FulfillmentLocation location) {
    // The column name is formatted into the text because a column cannot be bound; the product id
    // is still bound as ?1.
    return lookup(connection, fmt::format("SELECT {} FROM products WHERE id = ?1", stock_column(location)),
                  {product_id}, integer_column);
}

Result<std::int64_t> query_product_cost(db::Connection& connection, std::int64_t product_id) {
    return lookup(connection, "SELECT cost_cents FROM products WHERE id = ?1", {product_id}, integer_column);
}

Result<ProductPriceCost> query_product_price_cost(db::Connection& connection, std::int64_t product_id) {
    return lookup(connection, "SELECT price_cents, cost_cents FROM products WHERE id = ?1", {product_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      ProductPriceCost found{
                          .price_cents = columns.next<std::int64_t>(),
                          .cost_cents = columns.next<std::int64_t>(),
                      };
                      // finish hands back found only when both reads succeeded, and otherwise the
                      // read's error.
                      return columns.finish(found);
                  });
}

// ---- Lookups by key for reads ----

Result<std::optional<Product>> query_product(db::Connection& connection, std::int64_t product_id) {
    // none_when_missing turns the lookup's no-rows failure into none, so a missing product is an
    // empty optional while any other failure still passes on.
    return none_when_missing(
        lookup(connection, fmt::format("SELECT {} FROM products WHERE id = ?1", product_columns), {product_id},
               product_from_row));
}

}  // namespace shop::repositories
