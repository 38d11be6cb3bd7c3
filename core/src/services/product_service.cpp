// Product creation and the stock operations outside the trading documents.
#include "services/product_service.hpp"

#include <fmt/format.h>

#include "domain/device_records.hpp"

namespace shop::product_service {

// Refuses a blank name, then asks for the inventory and offsetting accounts only when the opening
// stock has value. When they are not needed, the accounts are passed on as given.
Result<std::int64_t> create_product(ProductRepository& products, const Product& product,
                                    std::optional<std::int64_t> inventory_account_id,
                                    std::optional<std::int64_t> offset_account_id, std::int64_t created_by) {
    if (is_blank_after_trim(product.name)) return invalid_input("name must not be empty");
    auto opening_quantity = opening_stock_quantity(product);
    // Working out the opening quantity can itself fail, and that error is returned unchanged.
    if (!opening_quantity) return std::unexpected(opening_quantity.error());
    // For example, 10 opening units at a cost of 0 need no accounts, while 10 units at 250 need
    // both.
    if (*opening_quantity > 0 && product.cost_cents > 0) {
        if (!inventory_account_id || !offset_account_id) {
            return invalid_input(
                "an inventory account and an offsetting account are required when creating a product with "
                "starting stock that has a cost");
        }
        // The opening entry is quantity times cost; refuse it before the repository would have to.
        if (auto value = opening_stock_value(product); !value) return std::unexpected(value.error());
    }
    return products.create_product(product, inventory_account_id, offset_account_id, created_by);
}

Result<void> adjust_stock(ProductRepository& products, const AdjustStockInput& input,
                          std::int64_t acting_user_id) {
    // The sign of qty_change gives the direction, and zero would record a movement that changes
    // nothing.
    if (input.qty_change == 0) return invalid_input("qty_change must not be zero");
    return products.adjust_stock(input, acting_user_id);
}

Result<void> transfer_stock(ProductRepository& products, const TransferStockInput& input) {
    // Quantities of zero or below are refused before the product is read.
    if (input.qty < 1) return invalid_input("transfer quantity must be positive");
    auto found = products.get_product(input.product_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("product {} not found", input.product_id));
    // The transfer is checked against the product as read here.
    if (auto change = check_stock_transfer(**found, input); !change) return std::unexpected(change.error());
    return products.transfer_stock(input);
}

Result<Page<Product>> get_product_page(ProductRepository& products, const PageRequest& request) {
    // Bounds are checked before the repository builds its query.
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    return products.get_product_page(request);
}

// Passed straight to the repository, with no check that the product exists.
Result<std::vector<StockMovement>> get_stock_movements(ProductRepository& products, std::int64_t product_id) {
    return products.list_stock_movements(product_id);
}

}  // namespace shop::product_service
