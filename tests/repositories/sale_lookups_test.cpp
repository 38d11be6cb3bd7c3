// The sale header lookup against a small shop on a fresh database.
#include "repositories/sale_lookups.hpp"

#include <gtest/gtest.h>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using SaleLookupTest = LookupTest;

// Fields not set here are compared at SaleDetail's defaults. The walk-in sale expects no customer
// or discount, and the credit sale expects no reference or tax.
TEST_F(SaleLookupTest, SaleHeaderOfAWalkInAndOfACustomer) {
    SaleDetail walk_in;
    walk_in.id = 1;
    walk_in.sale_date = "2024-05-03";
    walk_in.cashier_id = 50;
    walk_in.total_cents = 1650;
    walk_in.payment_method = PaymentMethod::MobileMoney;
    walk_in.reference_number = "MP123";
    walk_in.tax_cents = 150;
    walk_in.tax_rate_bps = 1000;
    EXPECT_EQ(found(query_sale_header(connection_, 1)), std::optional(walk_in));

    SaleDetail credit_sale;
    credit_sale.id = 2;
    credit_sale.sale_date = "2024-05-04";
    credit_sale.customer_id = 1;
    credit_sale.cashier_id = 50;
    credit_sale.total_cents = 300;
    credit_sale.discount_cents = 50;
    EXPECT_EQ(found(query_sale_header(connection_, 2)), std::optional(credit_sale));

    // An id with no sale gives an empty result, shown as "none", rather than an error.
    EXPECT_EQ(presence(query_sale_header(connection_, 404)), "none");
}

// Each case stores a text outside its allowed set. When the currency and the payment method are
// both bad, the currency's error is the one reported, so the read checks currency first.
TEST(SaleLookupStoredTextTest, StoredTextsOutsideTheirSetsFailTheRead) {
    expect_stored_text_failures({
        {"sale payment method", "UPDATE sales SET payment_method = 'card' WHERE id = 2;",
         [](auto& c) { return presence(query_sale_header(c, 2)); }, "error: unknown payment method: card"},
        {"sale currency tested before its payment method",
         "UPDATE sales SET currency = 'sos', payment_method = 'card' WHERE id = 2;",
         [](auto& c) { return presence(query_sale_header(c, 2)); }, "error: unknown currency: sos"},
    });
}

}  // namespace
}  // namespace shop::repositories
