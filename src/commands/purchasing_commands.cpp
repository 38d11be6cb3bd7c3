// The supplier and purchase-order screens: the supplier list and a new
// supplier, the order list and one order's detail, editing draft orders,
// receiving an order into stock and returning goods against it. The author
// of every posting is the signed-in user, whatever the request carries.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/purchase_order_service.hpp"
#include "services/supplier_service.hpp"

namespace shop::commands {
std::vector<CommandRow> purchasing_command_rows() {
    return {
        state_command<>("list_suppliers", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) { return state.suppliers->list_suppliers(); }),
        // The opening balance's journal entry records the signed-in user.
        state_command<NewSupplierInput>(
            "create_supplier", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const NewSupplierInput& input) -> Result<std::int64_t> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                return supplier_service::create_supplier(*state.suppliers, supplier_from_input(input),
                                                         input.ap_account_id, input.opening_balance_offset_account_id,
                                                         *author);
            }),
        state_command<>("list_purchase_orders", {}, Access::Manager, [](AppState& state, const CommandContext&) {
            return state.purchase_orders->list_purchase_orders();
        }),
        // The diagnostic line goes out before the read, so it shows even a
        // request for an id that names no order.
        state_command<std::int64_t>(
            "get_purchase_order_details", {"poId"}, Access::Manager,
            [](AppState& state, const CommandContext&, const std::int64_t& po_id) {
                fmt::print(stdout, "Fetching purchase order detail for ID: {}\n", po_id);
                std::fflush(stdout);
                return purchase_order_service::get_purchase_order_details(*state.purchase_orders, po_id);
            }),
        state_command<NewPurchaseOrderInput>(
            "create_draft_purchase_order", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context,
               const NewPurchaseOrderInput& input) -> Result<std::int64_t> {
                auto order = authored(context, input);
                if (!order) return std::unexpected(order.error());
                return purchase_order_service::create_draft_purchase_order(*state.purchase_orders, *order);
            }),
        state_command<std::int64_t, NewPurchaseOrderInput>(
            "update_draft_purchase_order", {"po_id", "input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::int64_t& po_id,
               const NewPurchaseOrderInput& input) {
                auto order = authored(context, input);
                if (!order) return Result<void>(std::unexpected(order.error()));
                return purchase_order_service::update_draft_purchase_order(*state.purchase_orders, po_id, *order);
            }),
        state_command<std::int64_t>("delete_draft_purchase_order", {"po_id"}, Access::Manager,
                                    [](AppState& state, const CommandContext&, const std::int64_t& po_id) {
                                        return purchase_order_service::delete_draft_purchase_order(
                                            *state.purchase_orders, po_id);
                                    }),
        // Only a draft is received: a second receipt would stock the goods in
        // and post the payable twice.
        state_command<ReceivePurchaseOrderInput>(
            "receive_purchase_order", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const ReceivePurchaseOrderInput& input) -> Result<void> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                return purchase_order_service::receive_purchase_order(*state.purchase_orders, input.po_id,
                                                                      input.entry_date, input.ap_account_id,
                                                                      input.inventory_account_id, *author,
                                                                      input.item_locations);
            }),
        state_command<NewPurchaseOrderReturnInput>(
            "record_purchase_order_return", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context,
               const NewPurchaseOrderReturnInput& input) -> Result<std::int64_t> {
                auto order_return = authored(context, input);
                if (!order_return) return std::unexpected(order_return.error());
                return purchase_order_service::record_purchase_order_return(*state.purchase_orders, *order_return);
            }),
    };
}

}  // namespace shop::commands
