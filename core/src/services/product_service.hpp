// The checks on creating products, adjusting and transferring stock, and the
// product lists. Each operation refuses with the first failed check and
// otherwise makes one writing repository call.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/product_records.hpp"
#include "domain/records.hpp"
#include "repositories/product_repository.hpp"

namespace shop::product_service {

// The product's stock_qty and warehouse_qty are its opening stock.
Result<std::int64_t> create_product(ProductRepository& products, const Product& product,
                                    std::optional<std::int64_t> inventory_account_id,
                                    std::optional<std::int64_t> offset_account_id, std::int64_t created_by);

// The repository refuses an adjustment that would take the store below zero.
Result<void> adjust_stock(ProductRepository& products, const AdjustStockInput& input,
                          std::int64_t acting_user_id);

Result<void> transfer_stock(ProductRepository& products, const TransferStockInput& input);

Result<Page<Product>> get_product_page(ProductRepository& products, const PageRequest& request);

// Newest first.
Result<std::vector<StockMovement>> get_stock_movements(ProductRepository& products, std::int64_t product_id);

}  // namespace shop::product_service
