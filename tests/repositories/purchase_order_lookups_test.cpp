// The purchase-order lookups against a small shop on a fresh database: what
// each finds, what a missing row gives, and stored texts outside their sets.
#include "repositories/purchase_order_lookups.hpp"

#include <gtest/gtest.h>

#include <string>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using PurchaseOrderLookupTest = LookupTest;

TEST_F(PurchaseOrderLookupTest, LookupsOfARowThatMustExist) {
    expect_must_exist(connection_, {
        {"purchase order status", [](auto& c) { return shown(query_purchase_order_status(c, 1)); }, "received",
         [](auto& c) { return shown(query_purchase_order_status(c, 404)); }},
        {"purchase order line of its own order",
         [](auto& c) { return shown(query_purchase_order_item_quantities(c, 1, 1)); }, "qty 50 returned 3",
         [](auto& c) { return shown(query_purchase_order_item_quantities(c, 1, 2)); }},
        {"purchase order supplier", [](auto& c) { return shown(query_purchase_order_supplier_id(c, 2)); }, "1",
         [](auto& c) { return shown(query_purchase_order_supplier_id(c, 404)); }},
    });
}

TEST_F(PurchaseOrderLookupTest, OrdersReadByKey) {
    EXPECT_EQ(found(query_purchase_order(connection_, 1)),
              std::optional(PurchaseOrder{1, 1, "2024-04-01", 4500, Currency::USD, PurchaseOrderStatus::Received}));
    const StoredPurchaseOrderHeader order{1, 1, "Hodan Traders", "2024-04-01", 4500, "USD", "received"};
    EXPECT_EQ(found(query_purchase_order_header(connection_, 1)), std::optional(order));
    auto order_detail = purchase_order_detail_from_stored(order, {}, {});
    ASSERT_TRUE(order_detail) << order_detail.error().message;
    EXPECT_EQ(*order_detail, (PurchaseOrderDetail{1, 1, "Hodan Traders", "2024-04-01", 4500, Currency::USD,
                                                  PurchaseOrderStatus::Received, {}, {}}));

    EXPECT_EQ(presence(query_purchase_order(connection_, 404)), "none");
    EXPECT_EQ(presence(query_purchase_order_header(connection_, 404)), "none");
}

TEST(PurchaseOrderLookupStoredTextTest, StoredTextsOutsideTheirSetsFailTheRead) {
    expect_stored_text_failures({
        {"purchase order status", "UPDATE purchase_orders SET status = 'cancelled' WHERE id = 1;",
         [](auto& c) { return presence(query_purchase_order(c, 1)); }, "error: unknown PO status: cancelled"},
        {"purchase order currency tested before its status",
         "UPDATE purchase_orders SET currency = 'KES', status = 'cancelled' WHERE id = 1;",
         [](auto& c) { return presence(query_purchase_order(c, 1)); }, "error: unknown currency: KES"},
        {"purchase order detail tested only when assembled",
         "UPDATE purchase_orders SET status = 'cancelled' WHERE id = 1;",
         [](auto& c) {
             auto header = query_purchase_order_header(c, 1);
             if (!header || !*header) return presence(header);
             auto detail = purchase_order_detail_from_stored(**header, {}, {});
             return detail ? std::string("assembled") : detail.error().message;
         },
         "unknown PO status: cancelled"},
    });
}

}  // namespace
}  // namespace shop::repositories
