// The purchase-order lookups: fixed statements and the header's reader.
#include "repositories/purchase_order_lookups.hpp"

#include <utility>

#include "db/stored_text.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

// Copies the stored fields as they are and moves the already-read items and returns into the
// detail. The first failed parse is returned, so a bad currency text hides a bad status text, and
// nothing is built unless both parse.
Result<PurchaseOrderDetail> purchase_order_detail_from_stored(const StoredPurchaseOrderHeader& stored,
                                                              std::vector<PurchaseOrderItem> items,
                                                              std::vector<PurchaseOrderReturn> returns) {
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_purchase_order_status(stored.status);
    if (!status) return std::unexpected(status.error());
    return PurchaseOrderDetail{
        .id = stored.id,
        .supplier_id = stored.supplier_id,
        .supplier_name = stored.supplier_name,
        .order_date = stored.order_date,
        .total_cents = stored.total_cents,
        .currency = *currency,
        .status = *status,
        .items = std::move(items),
        .returns = std::move(returns),
    };
}

// ---- Lookups of a row that must exist ----

Result<std::string> query_purchase_order_status(db::Connection& connection, std::int64_t purchase_order_id) {
    // The status comes back as the stored text without parsing; require_status in the repository
    // parses it and applies the action's rule.
    return lookup(connection, "SELECT status FROM purchase_orders WHERE id = ?1", {purchase_order_id},
                  text_column);
}

Result<PurchaseOrderItemQuantities> query_purchase_order_item_quantities(db::Connection& connection,
                                                                         std::int64_t purchase_order_item_id,
                                                                         std::int64_t purchase_order_id) {
    // The line id (?1) is only accepted together with its order id (?2), so a return cannot reach
    // a line of another order by naming its id.
    return lookup(connection,
                  "SELECT qty, returned_qty FROM purchase_order_items WHERE id = ?1 AND purchase_order_id = ?2",
                  {purchase_order_item_id, purchase_order_id}, [](const db::Row& row) {
                      Columns columns(row);
                      // A braced initializer evaluates its elements left to right, so the next<>
                      // calls read the columns in SELECT order: qty first, then returned_qty.
                      PurchaseOrderItemQuantities found{
                          .qty = columns.next<std::int64_t>(),
                          .returned_qty = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<std::int64_t> query_purchase_order_supplier_id(db::Connection& connection, std::int64_t purchase_order_id) {
    // Read on its own because the return's balance update needs the supplier id for its overflow
    // check.
    return lookup(connection, "SELECT supplier_id FROM purchase_orders WHERE id = ?1", {purchase_order_id},
                  integer_column);
}

// ---- Lookups by key for reads ----

Result<std::optional<PurchaseOrder>> query_purchase_order(db::Connection& connection,
                                                          std::int64_t purchase_order_id) {
    // The query does not join suppliers, so supplier_name is left empty. A missing row becomes an
    // empty optional rather than an error, which is what lets receive_purchase_order tell a
    // vanished order apart from a failed read.
    auto found = none_when_missing(lookup(
        connection, "SELECT id, supplier_id, order_date, total_cents, currency, status FROM purchase_orders "
                    "WHERE id = ?1",
        {purchase_order_id}, [](const db::Row& row) {
            Columns columns(row);
            StoredPurchaseOrderHeader header{
                .id = columns.next<std::int64_t>(),
                .supplier_id = columns.next<std::int64_t>(),
                .supplier_name = {},
                .order_date = columns.next<std::string>(),
                .total_cents = columns.next<std::int64_t>(),
                .currency = columns.next<std::string>(),
                .status = columns.next<std::string>(),
            };
            return columns.finish(std::move(header));
        }));
    if (!found) return std::unexpected(found.error());
    // A missing row is a normal outcome here; only a read failure is passed on as an error.
    if (!*found) return std::nullopt;
    const auto& stored = **found;
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_purchase_order_status(stored.status);
    if (!status) return std::unexpected(status.error());
    // Built positionally, so the argument order must follow PurchaseOrder's field order.
    // receive_purchase_order compares this value with the order the service priced.
    return PurchaseOrder{stored.id, stored.supplier_id, stored.order_date, stored.total_cents, *currency, *status};
}

Result<std::optional<StoredPurchaseOrderHeader>> query_purchase_order_header(db::Connection& connection,
                                                                             std::int64_t purchase_order_id) {
    // The header comes from an embedded script instead of an inline statement. The seven next<>
    // calls must follow that script's column order, with supplier_name third, right after
    // supplier_id.
    return none_when_missing(
        lookup_script(connection, "purchase_order_lookups_header", {purchase_order_id}, [](const db::Row& row) {
            Columns columns(row);
            StoredPurchaseOrderHeader header{
                .id = columns.next<std::int64_t>(),
                .supplier_id = columns.next<std::int64_t>(),
                .supplier_name = columns.next<std::string>(),
                .order_date = columns.next<std::string>(),
                .total_cents = columns.next<std::int64_t>(),
                .currency = columns.next<std::string>(),
                .status = columns.next<std::string>(),
            };
            return columns.finish(std::move(header));
        }));
}

}  // namespace shop::repositories
