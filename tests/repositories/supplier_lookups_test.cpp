// The supplier lookup against a small shop on a fresh database.
#include "repositories/supplier_lookups.hpp"

#include <gtest/gtest.h>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using SupplierLookupTest = LookupTest;

// The fixture's shop holds supplier 1 with no phone, 7500 owed in USD; key 404 matches no row and
// reads as absent rather than as an error.
TEST_F(SupplierLookupTest, SuppliersReadByKey) {
    EXPECT_EQ(found(query_supplier(connection_, 1)),
              std::optional(Supplier{1, "Hodan Traders", {}, 7500, Currency::USD}));
    EXPECT_EQ(presence(query_supplier(connection_, 404)), "none");
}

// The stored text must match a currency exactly, so 'USD ' is refused, not trimmed.
TEST(SupplierLookupStoredTextTest, AStoredCurrencyOutsideItsSetFailsTheRead) {
    expect_stored_text_failures({
        {"supplier currency with a trailing space", "UPDATE suppliers SET currency = 'USD ' WHERE id = 1;",
         [](auto& c) { return presence(query_supplier(c, 1)); }, "error: unknown currency: USD "},
    });
}

}  // namespace
}  // namespace shop::repositories
