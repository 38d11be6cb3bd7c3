// Records of purchasing: the draft, receipt and return requests of the
// purchase-order screens, and the stored order as it is read back for the
// list and the detail page. Fields are in declared order, which is also the
// order of the request arrays and of the replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/stock_line.hpp"

namespace shop {

struct PurchaseOrder {
    std::int64_t id = 0;
    std::int64_t supplier_id = 0;
    std::string order_date;
    std::int64_t total_cents = 0;  // Σ qty × unit_cost_cents, as saved with the draft
    Currency currency = Currency::USD;
    PurchaseOrderStatus status = PurchaseOrderStatus::Draft;
    bool operator==(const PurchaseOrder&) const = default;
};

struct PurchaseOrderItem {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::string product_name;  // the product's current name
    std::int64_t qty = 0;
    std::int64_t unit_cost_cents = 0;
    std::int64_t returned_qty = 0;  // sent back by earlier returns
    // Where the goods went in on receipt; "store" until then.
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const PurchaseOrderItem&) const = default;
};

struct PurchaseOrderReturnItem {
    std::int64_t product_id = 0;
    std::string product_name;
    std::int64_t qty = 0;
    bool operator==(const PurchaseOrderReturnItem&) const = default;
};

struct PurchaseOrderReturn {
    std::int64_t id = 0;
    std::string return_date;
    std::optional<std::string> reason;
    std::optional<std::int64_t> journal_entry_id;
    std::vector<PurchaseOrderReturnItem> items;
    bool operator==(const PurchaseOrderReturn&) const = default;
};

struct PurchaseOrderDetail {
    std::int64_t id = 0;
    std::int64_t supplier_id = 0;
    std::string supplier_name;  // the supplier's current name
    std::string order_date;
    std::int64_t total_cents = 0;
    Currency currency = Currency::USD;
    PurchaseOrderStatus status = PurchaseOrderStatus::Draft;
    std::vector<PurchaseOrderItem> items;      // in the order they were stored
    std::vector<PurchaseOrderReturn> returns;  // newest return date first, then highest id
    bool operator==(const PurchaseOrderDetail&) const = default;
};

struct PurchaseOrderLineItemInput {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    std::int64_t unit_cost_cents = 0;
    bool operator==(const PurchaseOrderLineItemInput&) const = default;
};

struct NewPurchaseOrderInput {
    std::int64_t supplier_id = 0;
    std::string order_date;
    Currency currency = Currency::USD;
    std::vector<PurchaseOrderLineItemInput> items;
    std::int64_t created_by = 0;  // read but not stored: no order column holds it
    bool operator==(const NewPurchaseOrderInput&) const = default;
};

struct ReceiveLineLocationInput {
    std::int64_t purchase_order_item_id = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const ReceiveLineLocationInput&) const = default;
};

struct ReceivePurchaseOrderInput {
    std::int64_t po_id = 0;
    std::string entry_date;
    std::int64_t ap_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    std::vector<ReceiveLineLocationInput> item_locations;  // a line not named here goes to the store
    bool operator==(const ReceivePurchaseOrderInput&) const = default;
};

struct PurchaseOrderReturnLineItemInput {
    std::int64_t purchase_order_item_id = 0;
    std::int64_t qty = 0;
    bool operator==(const PurchaseOrderReturnLineItemInput&) const = default;
};

struct NewPurchaseOrderReturnInput {
    std::int64_t purchase_order_id = 0;
    std::vector<PurchaseOrderReturnLineItemInput> items;
    std::optional<std::string> reason;
    std::string entry_date;  // also the return's date
    std::int64_t ap_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewPurchaseOrderReturnInput&) const = default;
};

}  // namespace shop
