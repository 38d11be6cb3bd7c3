// Storage of products, as the services see it. Implemented over SQLite by product_repo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/product_records.hpp"
#include "domain/records.hpp"

namespace shop {

class ProductRepository {
public:
    virtual ~ProductRepository() = default;

    // Inserts the product and, when both accounts are given and the opening
    // stock has a value (opening_stock_value), the entry "Opening stock for
    // '{name}'" debiting inventory, in one transaction. Returns the new id.
    virtual Result<std::int64_t> create_product(const Product& product,
                                                std::optional<std::int64_t> inventory_account_id,
                                                std::optional<std::int64_t> offset_account_id,
                                                std::int64_t created_by) = 0;

    // Every product, active or not, by name.
    virtual Result<std::vector<Product>> list_products() = 0;

    virtual Result<std::optional<Product>> get_product(std::int64_t id) = 0;

    // Re-reads the store quantity and cost inside its transaction and applies
    // plan_stock_adjustment to them, so its refusal sees the current stock.
    // The movement and entry carry acting_user_id, not input.created_by.
    virtual Result<void> adjust_stock(const AdjustStockInput& input, std::int64_t acting_user_id) = 0;

    // Newest first: created_at, then id, both descending.
    virtual Result<std::vector<StockMovement>> list_stock_movements(std::int64_t product_id) = 0;

    // Re-reads the product inside its transaction and refuses with
    // check_stock_transfer, since stock may have gone since the service looked.
    virtual Result<void> transfer_stock(const TransferStockInput& input) = 0;

    // Search on name or sku, by name, with the count of every match.
    virtual Result<Page<Product>> get_product_page(const PageRequest& request) = 0;

    // An id with no product: InvalidInput "no product with id {}".
    virtual Result<void> update_product(const ProductUpdate& update) = 0;
};

}  // namespace shop
