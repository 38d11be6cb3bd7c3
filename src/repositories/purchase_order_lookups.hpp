// The single-row lookups of the purchase-order repository: an order's status
// and supplier before a receipt or return changes them, a line's quantities
// before a return, and the order and header that the detail reads before its
// lines. A lookup of a row that must exist passes "Query returned no rows" on;
// a lookup by key for a read returns none for a missing row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/purchase_order_records.hpp"

namespace shop::repositories {

struct PurchaseOrderItemQuantities {
    std::int64_t qty = 0;
    std::int64_t returned_qty = 0;
    bool operator==(const PurchaseOrderItemQuantities&) const = default;
};

// A purchase order joined with its supplier, the texts untested.
struct StoredPurchaseOrderHeader {
    std::int64_t id = 0;
    std::int64_t supplier_id = 0;
    std::string supplier_name;
    std::string order_date;
    std::int64_t total_cents = 0;
    std::string currency;
    std::string status;
    bool operator==(const StoredPurchaseOrderHeader&) const = default;
};

// Tests the currency, then the status.
Result<PurchaseOrderDetail> purchase_order_detail_from_stored(const StoredPurchaseOrderHeader& stored,
                                                              std::vector<PurchaseOrderItem> items,
                                                              std::vector<PurchaseOrderReturn> returns);

// ---- Lookups of a row that must exist ("Query returned no rows" otherwise) ----

Result<std::string> query_purchase_order_status(db::Connection& connection, std::int64_t purchase_order_id);
// A line id of another order finds no row.
Result<PurchaseOrderItemQuantities> query_purchase_order_item_quantities(db::Connection& connection,
                                                                         std::int64_t purchase_order_item_id,
                                                                         std::int64_t purchase_order_id);
Result<std::int64_t> query_purchase_order_supplier_id(db::Connection& connection, std::int64_t purchase_order_id);

// ---- Lookups by key for reads: none for a missing row ----

// Currency, then status tested.
Result<std::optional<PurchaseOrder>> query_purchase_order(db::Connection& connection,
                                                          std::int64_t purchase_order_id);
// Nothing tested, since the detail reads its lines and returns first.
Result<std::optional<StoredPurchaseOrderHeader>> query_purchase_order_header(db::Connection& connection,
                                                                             std::int64_t purchase_order_id);

}  // namespace shop::repositories
