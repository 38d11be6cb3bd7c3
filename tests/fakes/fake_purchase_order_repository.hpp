// In-memory PurchaseOrderRepository for service tests. It keeps orders as the
// detail the service reads back, moves stock in the product fake and balances
// in the supplier fake, and applies each write all or nothing, with the
// re-checks that storage makes inside its transaction. Every write call is
// recorded with its arguments, refused or not.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "domain/document_rules.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/stock_rules.hpp"
#include "fakes/fake_product_repository.hpp"
#include "fakes/fake_supplier_repository.hpp"
#include "repositories/purchase_order_repository.hpp"

namespace shop::testing {

// Every write records its call, then runs inside transact. A refusal there restores the orders,
// the journal, the movements, the counters and the product and supplier rows of the other fakes.
// Reads only check `fail_with`.
class FakePurchaseOrderRepository : public PurchaseOrderRepository {
public:
    // Holds the arguments of one create_draft_purchase_order call. The total is the one the
    // service computed, and store_draft checks it is not negative.
    struct CreateCall {
        NewPurchaseOrderInput input;
        std::int64_t total_cents = 0;
    };
    struct UpdateCall {
        std::int64_t po_id = 0;
        NewPurchaseOrderInput input;
        std::int64_t total_cents = 0;
    };
    // Holds everything one receive call was given: the order header as the service priced it, the
    // entry, its lines and each item's chosen location.
    struct ReceiveCall {
        PurchaseOrder priced;
        JournalEntry entry;
        std::vector<JournalLine> lines;
        std::vector<ReceiveLineLocationInput> item_locations;
    };
    // Holds the arguments of one return call. `stock_lines` is separate from the input items and
    // is what actually reduces stock.
    struct ReturnCall {
        NewPurchaseOrderReturnInput input;
        JournalEntry entry;
        std::vector<JournalLine> lines;
        std::vector<StockLine> stock_lines;
    };
    // Declared in this class, so inside it this name means this struct, not the domain
    // StockMovement. Its defaulted equality lets tests compare whole movement lists.
    struct StockMovement {
        std::int64_t product_id = 0;
        std::int64_t qty_change = 0;
        std::string reason;
        FulfillmentLocation location = FulfillmentLocation::Store;
        std::int64_t purchase_order_id = 0;
        bool operator==(const StockMovement&) const = default;
    };
    struct PostedEntry {
        JournalEntry entry;  // with its id
        std::vector<JournalLine> lines;
        bool operator==(const PostedEntry&) const = default;
    };

    // Holds references only, so both fakes must outlive this one. Receives and returns change
    // their `rows` directly.
    FakePurchaseOrderRepository(FakeProductRepository& products, FakeSupplierRepository& suppliers)
        : products_(products), suppliers_(suppliers) {}

    // Stored orders; product and supplier names are filled in when read.
    std::map<std::int64_t, PurchaseOrderDetail> orders;
    // Receipts add positive "purchase" movements and returns add negative "correction" movements,
    // each tagged with the order id.
    std::vector<StockMovement> movements;
    std::vector<PostedEntry> journal;

    std::vector<CreateCall> create_calls;
    std::vector<UpdateCall> update_calls;
    std::vector<std::int64_t> delete_calls;
    std::vector<ReceiveCall> receive_calls;
    std::vector<ReturnCall> return_calls;

    std::optional<CoreError> fail_with;  // every call fails with this when set
    // Runs at the start of each write, before its transaction: another
    // terminal's change between the service's reads and its write.
    std::function<void()> before_write;

    // These counters are part of the transact snapshot, so a refused write does not use up any
    // ids.
    std::int64_t next_order_id = 1;
    std::int64_t next_item_id = 1;
    std::int64_t next_return_id = 1;
    std::int64_t next_entry_id = 1;

    // Counts attempted writes of every kind, refused ones included.
    std::size_t write_calls() const {
        return create_calls.size() + update_calls.size() + delete_calls.size() + receive_calls.size() +
               return_calls.size();
    }

    // The order id is taken inside the transaction. If store_draft refuses, the rollback restores
    // `next_order_id` and `next_item_id` as well.
    Result<std::int64_t> create_draft_purchase_order(const NewPurchaseOrderInput& input,
                                                     std::int64_t total_cents) override {
        create_calls.push_back({input, total_cents});
        return transact([&]() -> Result<std::int64_t> {
            PurchaseOrderDetail order;
            order.id = next_order_id++;
            auto stored = store_draft(order, input, total_cents);
            if (!stored) return std::unexpected(stored.error());
            return order.id;
        });
    }

    // store_draft works on the stored order in place and clears its items before checking the new
    // ones. Only the rollback in transact undoes that partial change when a later item is refused.
    // Item ids are new on every edit.
    Result<void> update_draft_purchase_order(std::int64_t po_id, const NewPurchaseOrderInput& input,
                                             std::int64_t total_cents) override {
        update_calls.push_back({po_id, input, total_cents});
        return transact([&]() -> Result<void> {
            auto order = stored_order(po_id);
            if (!order) return std::unexpected(order.error());
            if (auto draft = recheck((*order)->status, PurchaseOrderAction::Edit); !draft) return draft;
            return store_draft(**order, input, total_cents);
        });
    }

    // Refused unless the status recheck for Delete allows it; a missing order reports no rows.
    Result<void> delete_draft_purchase_order(std::int64_t po_id) override {
        delete_calls.push_back(po_id);
        return transact([&]() -> Result<void> {
            auto order = stored_order(po_id);
            if (!order) return std::unexpected(order.error());
            if (auto draft = recheck((*order)->status, PurchaseOrderAction::Delete); !draft) return draft;
            orders.erase(po_id);
            return {};
        });
    }

    // Sorted newest order_date first by string comparison. Equal dates keep ascending id order
    // from the map.
    Result<std::vector<PurchaseOrder>> list_purchase_orders() override {
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<PurchaseOrder> list;
        for (const auto& [id, order] : orders) list.push_back(header(order));
        std::stable_sort(list.begin(), list.end(),
                         [](const PurchaseOrder& a, const PurchaseOrder& b) { return a.order_date > b.order_date; });
        return list;
    }

    Result<std::optional<PurchaseOrder>> get_purchase_order(std::int64_t po_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = orders.find(po_id);
        if (it == orders.end()) return std::optional<PurchaseOrder>{};
        return std::optional<PurchaseOrder>{header(it->second)};
    }

    // Refused when the stored header differs in any field from the one the service priced. Each
    // line's location defaults to Store unless `item_locations` names its id, and the first match
    // wins. Stock rises at that location. Then the entry is posted, the status becomes Received
    // and the supplier's balance grows by the order total: for example, 5000 plus a total of 12000
    // gives 17000. A missing supplier is skipped.
    Result<void> receive_purchase_order(const PurchaseOrder& priced, const JournalEntry& entry,
                                        const std::vector<JournalLine>& lines,
                                        const std::vector<ReceiveLineLocationInput>& item_locations) override {
        receive_calls.push_back({priced, entry, lines, item_locations});
        return transact([&]() -> Result<void> {
            auto order = stored_order(priced.id);
            if (!order) return std::unexpected(order.error());
            PurchaseOrderDetail& stored = **order;
            if (auto draft = recheck(stored.status, PurchaseOrderAction::Receive); !draft) return draft;
            if (header(stored) != priced) {
                return invalid_input(
                    "this purchase order was edited since this page loaded — reload it before receiving");
            }
            for (auto& line : stored.items) {
                line.fulfillment_location = FulfillmentLocation::Store;
                for (const auto& named : item_locations) {
                    if (named.purchase_order_item_id == line.id) {
                        line.fulfillment_location = named.fulfillment_location;
                        break;
                    }
                }
                auto product = products_.rows.find(line.product_id);
                // A line whose product no longer exists refuses the whole receipt, and stock
                // already added for earlier lines is rolled back.
                if (product == products_.rows.end()) return no_rows();
                stock_at(product->second, line.fulfillment_location) += line.qty;
                movements.push_back({line.product_id, line.qty, "purchase", line.fulfillment_location, stored.id});
            }
            post(entry, lines);
            stored.status = PurchaseOrderStatus::Received;
            auto supplier = suppliers_.rows.find(stored.supplier_id);
            if (supplier != suppliers_.rows.end()) supplier->second.balance_cents += stored.total_cents;
            return {};
        });
    }

    // Behaves like an inner join: an order whose supplier is gone reads as absent. A product that
    // is gone gives an empty name instead.
    Result<std::optional<PurchaseOrderDetail>> get_purchase_order_details(std::int64_t po_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = orders.find(po_id);
        if (it == orders.end()) return std::optional<PurchaseOrderDetail>{};
        // The header is read joined with its supplier.
        auto supplier = suppliers_.rows.find(it->second.supplier_id);
        if (supplier == suppliers_.rows.end()) return std::optional<PurchaseOrderDetail>{};
        PurchaseOrderDetail detail = it->second;
        detail.supplier_name = supplier->second.name;
        for (auto& line : detail.items) line.product_name = product_name(line.product_id);
        for (auto& stored_return : detail.returns) {
            for (auto& item : stored_return.items) item.product_name = product_name(item.product_id);
        }
        return std::optional<PurchaseOrderDetail>{detail};
    }

    // Items are checked against the line's returned_qty as it grows inside this loop, so two
    // entries for the same line are judged on their combined quantity. Stock lines must each be
    // covered at their own location. The return keeps the id of its posted entry.
    Result<std::int64_t> record_purchase_order_return(const NewPurchaseOrderReturnInput& input,
                                                      const JournalEntry& entry,
                                                      const std::vector<JournalLine>& lines,
                                                      const std::vector<StockLine>& stock_lines) override {
        return_calls.push_back({input, entry, lines, stock_lines});
        return transact([&]() -> Result<std::int64_t> {
            auto order = stored_order(input.purchase_order_id);
            if (!order) return std::unexpected(order.error());
            PurchaseOrderDetail& stored = **order;
            if (auto received = recheck(stored.status, PurchaseOrderAction::Return); !received) {
                return std::unexpected(received.error());
            }
            PurchaseOrderReturn recorded;
            recorded.id = next_return_id++;
            recorded.return_date = input.entry_date;
            recorded.reason = input.reason;
            for (const auto& item : input.items) {
                auto line = std::find_if(stored.items.begin(), stored.items.end(), [&](const PurchaseOrderItem& l) {
                    return l.id == item.purchase_order_item_id;
                });
                if (line == stored.items.end()) return no_rows();
                if (auto returnable = check_returnable(line->id, item.qty, line->qty, line->returned_qty,
                                                       RefusalWording::Recheck);
                    !returnable) {
                    return std::unexpected(returnable.error());
                }
                // This check runs after check_returnable, so the refusal for a quantity below 1
                // comes from that check when it catches it first.
                if (item.qty < 1) return repository_error("CHECK constraint failed: qty > 0");
                recorded.items.push_back({line->product_id, "", item.qty});
                line->returned_qty += item.qty;
            }
            for (const auto& stock_line : stock_lines) {
                auto product = products_.rows.find(stock_line.product_id);
                if (product == products_.rows.end()) return no_rows();
                std::int64_t& on_hand = stock_at(product->second, stock_line.fulfillment_location);
                if (auto covered = check_stock(stock_line, on_hand, StockWording::ReturnRecheck); !covered) {
                    return std::unexpected(covered.error());
                }
                on_hand -= stock_line.qty;
                movements.push_back(
                    {stock_line.product_id, -stock_line.qty, "correction", stock_line.fulfillment_location, stored.id});
            }
            recorded.journal_entry_id = post(entry, lines);
            // The supplier's balance drops by the debit of the first line with a positive debit,
            // or by nothing if there is none. For example, lines (debit 0, credit 4000) and (debit
            // 4000, credit 0) give 4000.
            std::int64_t owed_less = 0;
            for (const auto& line : lines) {
                if (line.debit_cents >= 1) {
                    owed_less = line.debit_cents;
                    break;
                }
            }
            auto supplier = suppliers_.rows.find(stored.supplier_id);
            if (supplier != suppliers_.rows.end()) supplier->second.balance_cents -= owed_less;
            stored.returns.push_back(recorded);
            // Keeps returns ordered newest return_date first, with the higher id first on equal
            // dates.
            std::sort(stored.returns.begin(), stored.returns.end(),
                      [](const PurchaseOrderReturn& a, const PurchaseOrderReturn& b) {
                          return std::tie(b.return_date, b.id) < std::tie(a.return_date, a.id);
                      });
            return recorded.id;
        });
    }

private:
    FakeProductRepository& products_;
    FakeSupplierRepository& suppliers_;

    // Only these six fields are compared in receive_purchase_order, so a change to the items alone
    // does not trip that check.
    static PurchaseOrder header(const PurchaseOrderDetail& order) {
        return {order.id, order.supplier_id, order.order_date, order.total_cents, order.currency, order.status};
    }

    static std::unexpected<CoreError> no_rows() { return repository_error("Query returned no rows"); }
    static Result<void> recheck(PurchaseOrderStatus status, PurchaseOrderAction action) {
        return check_purchase_order_status(action, status, RefusalWording::Recheck);
    }

    // Any location other than Warehouse reads and writes the store quantity.
    static std::int64_t& stock_at(Product& product, FulfillmentLocation location) {
        return location == FulfillmentLocation::Warehouse ? product.warehouse_qty : product.stock_qty;
    }

    std::string product_name(std::int64_t product_id) const {
        auto it = products_.rows.find(product_id);
        return it == products_.rows.end() ? std::string{} : it->second.name;
    }

    // The pointer stays valid only while `orders` is not changed; the callers use it within one
    // transaction body.
    Result<PurchaseOrderDetail*> stored_order(std::int64_t po_id) {
        auto it = orders.find(po_id);
        if (it == orders.end()) return no_rows();
        return &it->second;
    }

    // The foreign keys and CHECK constraints of the order tables.
    Result<void> store_draft(PurchaseOrderDetail& order, const NewPurchaseOrderInput& input, std::int64_t total_cents) {
        // The header fields are written before the items are checked, which is another reason
        // store_draft must run under transact. On update, the final assignment copies the order
        // onto itself.
        if (!suppliers_.rows.contains(input.supplier_id)) return repository_error("FOREIGN KEY constraint failed");
        if (total_cents < 0) return repository_error("CHECK constraint failed: total_cents >= 0");
        order.supplier_id = input.supplier_id;
        order.order_date = input.order_date;
        order.total_cents = total_cents;
        order.currency = input.currency;
        order.items.clear();
        for (const auto& item : input.items) {
            if (!products_.rows.contains(item.product_id)) return repository_error("FOREIGN KEY constraint failed");
            if (item.qty < 1) return repository_error("CHECK constraint failed: qty > 0");
            if (item.unit_cost_cents < 0) return repository_error("CHECK constraint failed: unit_cost_cents >= 0");
            // New items start with an empty name, nothing returned and the Store location.
            order.items.push_back({next_item_id++, item.product_id, "", item.qty, item.unit_cost_cents, 0,
                                   FulfillmentLocation::Store});
        }
        orders[order.id] = order;
        return {};
    }

    // The caller's entry id is replaced with this fake's next one, which is returned.
    std::int64_t post(const JournalEntry& entry, const std::vector<JournalLine>& lines) {
        PostedEntry posted{entry, lines};
        posted.entry.id = next_entry_id++;
        journal.push_back(posted);
        return *posted.entry.id;
    }

    // All or nothing, as storage's transaction: on any failure every table
    // this fake touches is put back as it was.
    template <typename Body>
    auto transact(Body body) -> decltype(body()) {
        // before_write runs before the failure check and before the snapshot, so its changes stay
        // even when the write is refused, and the body sees them.
        if (before_write) before_write();
        if (fail_with) return std::unexpected(*fail_with);
        // Only these values are saved. The product fake's own movements and posted entries, and
        // the other fakes' counters, are not restored.
        const auto saved = std::make_tuple(orders, movements, journal, products_.rows, suppliers_.rows, next_order_id,
                                           next_item_id, next_return_id, next_entry_id);
        auto result = body();
        if (!result) {
            // Any error result, including one from a domain recheck, puts every saved value back.
            std::tie(orders, movements, journal, products_.rows, suppliers_.rows, next_order_id, next_item_id,
                     next_return_id, next_entry_id) = saved;
        }
        return result;
    }
};

}  // namespace shop::testing
