// The product lookups against a small shop on a fresh database: stock at
// each location, cost and price, the product by key, a stored currency
// outside its set, and the row reader's strict column order.
#include "repositories/product_lookups.hpp"

#include <gtest/gtest.h>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using ProductLookupTest = LookupTest;

TEST_F(ProductLookupTest, LookupsOfARowThatMustExist) {
    expect_must_exist(connection_, {
        {"store stock", [](auto& c) { return shown(query_product_stock(c, 1, FulfillmentLocation::Store)); }, "12",
         [](auto& c) { return shown(query_product_stock(c, 404, FulfillmentLocation::Store)); }},
        {"warehouse stock",
         [](auto& c) { return shown(query_product_stock(c, 1, FulfillmentLocation::Warehouse)); }, "30",
         [](auto& c) { return shown(query_product_stock(c, 404, FulfillmentLocation::Warehouse)); }},
        {"product cost", [](auto& c) { return shown(query_product_cost(c, 1)); }, "90",
         [](auto& c) { return shown(query_product_cost(c, 404)); }},
        {"product price and cost", [](auto& c) { return shown(query_product_price_cost(c, 2)); },
         "price 900 cost 700", [](auto& c) { return shown(query_product_price_cost(c, 404)); }},
    });
}

TEST_F(ProductLookupTest, ProductsReadByKey) {
    EXPECT_EQ(found(query_product(connection_, 1)),
              std::optional(Product{1, "SOAP-1", "Soap", 150, 90, Currency::USD, 12, 30, true, false}));
    EXPECT_EQ(found(query_product(connection_, 2)),
              std::optional(Product{2, {}, "Rice", 900, 700, Currency::SOS, 0, 5, false, true}));
    EXPECT_EQ(presence(query_product(connection_, 404)), "none");
}

TEST(ProductLookupStoredTextTest, AStoredCurrencyOutsideItsSetFailsTheRead) {
    expect_stored_text_failures({
        {"product currency", "UPDATE products SET currency = 'EUR' WHERE id = 2;",
         [](auto& c) { return presence(query_product(c, 2)); }, "error: unknown currency in database: EUR"},
    });
}

TEST_F(ProductLookupTest, RowReaderStopsAtTheFirstColumnThatFails) {
    // The name (index 2) is NULL and the currency (index 5) an integer: the
    // name is reported, and no product is built from the rest.
    auto result = db::query_single_row_sql(connection_, "SELECT 1, NULL, NULL AS name, 150, 90, 7, 0, 0, 1, 1", {},
                                           product_from_row);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Invalid column type Null at index: 2, name: name");
}

}  // namespace
}  // namespace shop::repositories
