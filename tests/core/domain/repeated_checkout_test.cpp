// A checkout sent again under a key that already recorded a sale: only the
// same order is answered with that sale. Each change a cashier can make
// between the lost answer and the second press is refused, naming the sale.
#include "domain/repeated_checkout.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace shop {
namespace {

constexpr auto kStore = FulfillmentLocation::Store;
constexpr auto kWarehouse = FulfillmentLocation::Warehouse;

// The order as recorded under sale 12: no customer and no reference, two lines at different
// locations, cash, and a 50-cent discount.
RecordedOrder lamp_and_oil() {
    return {.sale_id = 12,
            .customer_id = std::nullopt,
            .items = {{4, 1, kStore}, {9, 2, kWarehouse}},
            .payment_method = PaymentMethod::Cash,
            .reference_number = std::nullopt,
            .discount_cents = 50};
}

// The same order as a second press would send it. The entry date and key travel with it, but the
// cases show the date is not compared.
NewSaleInput sent_again() {
    NewSaleInput sale;
    sale.entry_date = "2026-12-16";
    sale.items = {{4, 1, kStore}, {9, 2, kWarehouse}};
    sale.payment_method = PaymentMethod::Cash;
    sale.discount_cents = 50;
    sale.idempotency_key = "4f1c";
    return sale;
}

TEST(RepeatedCheckout, NothingRecordedUnderTheKeyIsANewSale) {
    // No sale under the key gives a success holding an empty id, which is distinct from both a
    // matching sale id and a refusal.
    const auto answered = answer_repeated_checkout(std::nullopt, sent_again());
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, std::nullopt);
}

TEST(RepeatedCheckout, OnlyTheSameOrderIsAnsweredWithTheRecordedSale) {
    struct Case {
        const char* name;
        std::function<void(NewSaleInput&)> change;
        bool same_order;
    };
    // Line order does not matter, and a missing reference equals an empty one. Lines are still
    // compared with their counts, so a duplicated line, or a changed quantity, location or
    // product, makes a different order.
    const Case cases[] = {
        {"sent as it was", [](NewSaleInput&) {}, true},
        {"its lines in another order", [](NewSaleInput& s) { std::swap(s.items[0], s.items[1]); }, true},
        {"no reference sent as an empty one", [](NewSaleInput& s) { s.reference_number = ""; }, true},
        // What is priced again or the signed-in user decides is not the order.
        {"another date", [](NewSaleInput& s) { s.entry_date = "2026-12-17"; }, true},
        {"another cashier", [](NewSaleInput& s) { s.cashier_id = 3; }, true},

        {"a line added", [](NewSaleInput& s) { s.items.push_back({5, 1, kStore}); }, false},
        {"a line removed", [](NewSaleInput& s) { s.items.pop_back(); }, false},
        {"a line sent twice", [](NewSaleInput& s) { s.items.push_back(s.items[0]); }, false},
        {"a quantity raised", [](NewSaleInput& s) { s.items[1].qty = 3; }, false},
        {"a line from the other location", [](NewSaleInput& s) { s.items[0].fulfillment_location = kWarehouse; },
         false},
        {"another product", [](NewSaleInput& s) { s.items[0].product_id = 5; }, false},
        {"another discount", [](NewSaleInput& s) { s.discount_cents = 0; }, false},
        {"another payment method", [](NewSaleInput& s) { s.payment_method = PaymentMethod::MobileMoney; }, false},
        {"a customer chosen", [](NewSaleInput& s) { s.customer_id = 2; }, false},
        {"a reference typed", [](NewSaleInput& s) { s.reference_number = "061 555"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sale = sent_again();
        c.change(sale);
        // The predicate and the answer are checked side by side, so they cannot disagree on any
        // case.
        EXPECT_EQ(same_order(lamp_and_oil(), sale), c.same_order);
        // Every changed order gets the same refusal naming sale 12, whatever was changed.
        const auto answered = answer_repeated_checkout(lamp_and_oil(), sale);
        if (c.same_order) {
            ASSERT_TRUE(answered.has_value()) << answered.error().display();
            EXPECT_EQ(*answered, std::optional<std::int64_t>(12));
        } else {
            ASSERT_FALSE(answered.has_value());
            EXPECT_EQ(answered.error().display(),
                      "invalid input: this checkout was already recorded as sale 12; the order has changed since");
        }
    }
}

}  // namespace
}  // namespace shop
