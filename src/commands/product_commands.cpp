// The product list and editor and the stock screens: creating a product with
// its opening stock, editing it, adjusting the store quantity, moving stock
// between store and warehouse, and a product's stock history. Every journal
// entry and stock movement records the signed-in user as its author.
#include <cstdint>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/product_service.hpp"

namespace shop::commands {

// Builds the product command table. Every command in it is open to Staff.
std::vector<CommandRow> product_command_rows() {
    return {
        state_command<>("list_products", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) { return state.products->list_products(); }),
        state_command<PageRequest>("get_product_page", {"request"}, Access::Staff,
                                   [](AppState& state, const CommandContext&, const PageRequest& request) {
                                       // Returns one page of products chosen by the request,
                                       // through the product service; list_products reads every
                                       // product from the repository.
                                       return product_service::get_product_page(*state.products, request);
                                   }),
        state_command<NewProductInput>(
            "create_product", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const NewProductInput& input) -> Result<std::int64_t> {
                // The author is resolved before any write. Without a signed-in user, neither the
                // product nor its opening stock is recorded.
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                // The inventory account and the opening-stock offset account are passed apart from
                // the product built by product_from_input, for the opening stock's journal entry.
                return product_service::create_product(*state.products, product_from_input(input),
                                                       input.inventory_account_id,
                                                       input.opening_stock_offset_account_id, *author);
            }),
        state_command<UpdateProductInput>("update_product", {"product"}, Access::Staff,
                                          [](AppState& state, const CommandContext&, const UpdateProductInput& edit) {
                                              // An edit goes straight to the repository, with no
                                              // author and no service step.
                                              return state.products->update_product(edit);
                                          }),
        state_command<AdjustStockInput>(
            "adjust_stock", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const AdjustStockInput& input) -> Result<void> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                // The signed-in user is written into the copy's created_by and is also passed as
                // its own argument, so both carry the same id whatever the request sent.
                AdjustStockInput adjustment = input;
                adjustment.created_by = *author;
                return product_service::adjust_stock(*state.products, adjustment, *author);
            }),
        state_command<TransferStockInput>(
            "transfer_stock", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const TransferStockInput& input) -> Result<void> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                TransferStockInput transfer = input;
                // For a transfer, the author travels only in created_by on the copied request.
                transfer.created_by = *author;
                return product_service::transfer_stock(*state.products, transfer);
            }),
        state_command<std::int64_t>("get_stock_movements", {"productId"}, Access::Staff,
                                    [](AppState& state, const CommandContext&, std::int64_t product_id) {
                                        // A product's stock history is returned for the id the
                                        // window sends.
                                        return product_service::get_stock_movements(*state.products, product_id);
                                    }),
    };
}

}  // namespace shop::commands
