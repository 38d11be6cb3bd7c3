// Storage of purchase orders and supplier returns, as the services see it.
// Implemented over SQLite by purchase_order_repo. Every write runs in one
// transaction and re-reads, inside it, the facts the service's checks relied
// on, so a change made by another terminal in between is refused and nothing
// of the call is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/journal.hpp"
#include "domain/purchase_order_records.hpp"
#include "domain/stock_line.hpp"

namespace shop {

class PurchaseOrderRepository {
public:
    virtual ~PurchaseOrderRepository() = default;

    // Stores the order as "draft" with `total_cents` as given, and each line
    // with its line total. Returns the new order's id.
    virtual Result<std::int64_t> create_draft_purchase_order(const NewPurchaseOrderInput& input,
                                                             std::int64_t total_cents) = 0;

    // Replaces the header and all lines (the lines get new ids). Refuses a
    // stored status other than "draft" with "this purchase order is no longer
    // a draft — it may have been received since this page loaded".
    virtual Result<void> update_draft_purchase_order(std::int64_t po_id, const NewPurchaseOrderInput& input,
                                                     std::int64_t total_cents) = 0;

    // Removes the lines, then the order; the same status re-check as the update.
    virtual Result<void> delete_draft_purchase_order(std::int64_t po_id) = 0;

    // Every order, newest order date first.
    virtual Result<std::vector<PurchaseOrder>> list_purchase_orders() = 0;

    // None when no order has the id.
    virtual Result<std::optional<PurchaseOrder>> get_purchase_order(std::int64_t po_id) = 0;

    // `priced` is the order as the service read it; the entry posts its total.
    // Re-reads the order (id `priced.id`) and refuses, writing nothing:
    //   - a status other than "draft": "this purchase order is no longer a
    //     draft — it may have been received since this page loaded";
    //   - a header that differs from `priced` (edited in between, so the entry
    //     no longer matches what comes in): "this purchase order was edited
    //     since this page loaded — reload it before receiving".
    // Then every line goes to the location of the first entry of
    // `item_locations` naming it ("store" when none does), its quantity comes
    // into that stock with a "purchase" movement, the entry is stored, the
    // order becomes "received" with the entry's id, and the supplier's balance
    // rises by the total.
    virtual Result<void> receive_purchase_order(const PurchaseOrder& priced, const JournalEntry& entry,
                                                const std::vector<JournalLine>& lines,
                                                const std::vector<ReceiveLineLocationInput>& item_locations) = 0;

    // None when no order has the id (or its supplier row is gone).
    virtual Result<std::optional<PurchaseOrderDetail>> get_purchase_order_details(std::int64_t po_id) = 0;

    // `stock_lines` has one entry per item of `input.items`, in the same order.
    // Refuses, writing nothing:
    //   - a stored status other than "received": "this purchase order is no
    //     longer received — it may have changed since this page loaded";
    //   - an item above its line's qty − returned_qty, counting earlier items
    //     of this call: "cannot return {} of purchase order item {} — only {}
    //     remaining" (the qty, the line id, what remains);
    //   - a location holding less than its stock line: "insufficient {} to
    //     return — have {}, need {}" (stock_qty or warehouse_qty, on hand, qty).
    // Otherwise raises each line's returned_qty, takes the stock out with
    // "correction" movements, stores the entry and the return with it, and
    // lowers the supplier's balance by the entry's first non-zero debit.
    // Returns the new return's id.
    virtual Result<std::int64_t> record_purchase_order_return(const NewPurchaseOrderReturnInput& input,
                                                              const JournalEntry& entry,
                                                              const std::vector<JournalLine>& lines,
                                                              const std::vector<StockLine>& stock_lines) = 0;
};

}  // namespace shop
