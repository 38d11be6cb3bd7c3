// Purchase orders and supplier returns. Every check runs before the one
// writing repository call, so a refused request stores nothing; storage
// re-checks the order's state inside its own transaction.
#include "services/purchase_order_service.hpp"

#include <fmt/format.h>

#include "domain/document_rules.hpp"
#include "domain/journal.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"

namespace shop::purchase_order_service {

namespace {

// Quantities and costs come from the screen, so the products and their sum are checked.
Result<std::int64_t> order_total(const std::vector<PurchaseOrderLineItemInput>& items) {
    std::int64_t total = 0;
    for (const auto& item : items) {
        auto line_total = within_amount_limit(checked_mul(item.qty, item.unit_cost_cents));
        if (!line_total) return line_total;
        auto sum = within_amount_limit(checked_add(total, *line_total));
        if (!sum) return sum;
        total = *sum;
    }
    return total;
}

// The order as a draft operation needs it: present and still a draft.
Result<PurchaseOrder> draft_order(PurchaseOrderRepository& orders, std::int64_t po_id, PurchaseOrderAction action) {
    auto found = orders.get_purchase_order(po_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("no purchase order with id {}", po_id));
    if (auto draft = check_purchase_order_status(action, (*found)->status, RefusalWording::Request); !draft) {
        return std::unexpected(draft.error());
    }
    return **found;
}

JournalEntry purchase_order_entry(const std::string& entry_date, std::string memo, const PurchaseOrder& order,
                                  std::int64_t created_by) {
    JournalEntry entry;
    entry.entry_date = entry_date;
    entry.memo = std::move(memo);
    entry.currency = order.currency;
    entry.created_by = created_by;
    return journal_entry_with_source(entry, JournalSourceType::PurchaseOrder, order.id);
}

}  // namespace

Result<std::int64_t> create_draft_purchase_order(PurchaseOrderRepository& orders, const NewPurchaseOrderInput& input) {
    if (input.items.empty()) return invalid_input("a purchase order must have at least one line item");
    auto total = order_total(input.items);
    if (!total) return std::unexpected(total.error());
    return orders.create_draft_purchase_order(input, *total);
}

Result<void> update_draft_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id,
                                         const NewPurchaseOrderInput& input) {
    auto order = draft_order(orders, po_id, PurchaseOrderAction::Edit);
    if (!order) return std::unexpected(order.error());
    // An empty list is allowed here: the draft is kept without lines and a total of 0.
    auto total = order_total(input.items);
    if (!total) return std::unexpected(total.error());
    return orders.update_draft_purchase_order(po_id, input, *total);
}

Result<void> delete_draft_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id) {
    auto order = draft_order(orders, po_id, PurchaseOrderAction::Delete);
    if (!order) return std::unexpected(order.error());
    return orders.delete_draft_purchase_order(po_id);
}

Result<void> receive_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id,
                                    const std::string& entry_date, std::int64_t ap_account_id,
                                    std::int64_t inventory_account_id, std::int64_t created_by,
                                    const std::vector<ReceiveLineLocationInput>& item_locations) {
    auto found = orders.get_purchase_order(po_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("purchase order {} not found", po_id));
    const PurchaseOrder& order = **found;
    // A second receipt would bring the goods in and post the payable twice.
    if (auto draft = check_purchase_order_status(PurchaseOrderAction::Receive, order.status, RefusalWording::Request);
        !draft) {
        return std::unexpected(draft.error());
    }

    // Two lines even for a total of 0, so every receipt has the same shape.
    std::vector<JournalLine> lines{debit_line(inventory_account_id, order.total_cents),
                                   credit_line(ap_account_id, order.total_cents)};
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());

    const JournalEntry entry =
        purchase_order_entry(entry_date, fmt::format("Purchase order #{} received", order.id), order, created_by);
    return orders.receive_purchase_order(order, entry, lines, item_locations);
}

Result<std::optional<PurchaseOrderDetail>> get_purchase_order_details(PurchaseOrderRepository& orders,
                                                                      std::int64_t po_id) {
    return orders.get_purchase_order_details(po_id);
}

Result<std::int64_t> record_purchase_order_return(PurchaseOrderRepository& orders,
                                                  const NewPurchaseOrderReturnInput& input) {
    auto found = orders.get_purchase_order(input.purchase_order_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("no purchase order with id {}", input.purchase_order_id));
    const PurchaseOrder& order = **found;
    if (auto received = check_purchase_order_status(PurchaseOrderAction::Return, order.status, RefusalWording::Request);
        !received) {
        return std::unexpected(received.error());
    }
    if (input.items.empty()) return invalid_input("a return needs at least one item");

    auto detail = orders.get_purchase_order_details(input.purchase_order_id);
    if (!detail) return std::unexpected(detail.error());
    if (!*detail) return invalid_input("purchase order detail not found");
    const auto& lines_of_order = (*detail)->items;

    // Each item is compared with its line as stored; two items of one line
    // are summed by storage, which raises returned_qty as it goes.
    std::int64_t value = 0;
    std::vector<StockLine> stock_lines;
    stock_lines.reserve(input.items.size());
    for (const auto& item : input.items) {
        const PurchaseOrderItem* line = nullptr;
        for (const auto& candidate : lines_of_order) {
            if (candidate.id == item.purchase_order_item_id) {
                line = &candidate;
                break;
            }
        }
        if (line == nullptr) {
            return invalid_input(fmt::format("purchase order item {} does not belong to this purchase order",
                                             item.purchase_order_item_id));
        }
        if (auto returnable = check_returnable(item.purchase_order_item_id, item.qty, line->qty, line->returned_qty,
                                               RefusalWording::Request);
            !returnable) {
            return std::unexpected(returnable.error());
        }
        // At the order's unit costs, so a return reverses exactly what the receipt posted.
        auto item_value = checked_mul(line->unit_cost_cents, item.qty);
        if (!item_value) return std::unexpected(item_value.error());
        auto sum = checked_add(value, *item_value);
        if (!sum) return std::unexpected(sum.error());
        value = *sum;
        stock_lines.push_back({line->product_id, item.qty, line->fulfillment_location});
    }

    std::vector<JournalLine> lines{debit_line(input.ap_account_id, value), credit_line(input.inventory_account_id, value)};
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());

    const JournalEntry entry = purchase_order_entry(
        input.entry_date, fmt::format("Return against PO #{}", order.id), order, input.created_by);
    return orders.record_purchase_order_return(input, entry, lines, stock_lines);
}

}  // namespace shop::purchase_order_service
