// The product catalogue in the products table: opening stock valued into the
// ledger, edits, lists and pages, and the stock changes made outside the
// trading documents (adjustments and store-warehouse transfers) with their
// movement rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/product_repository.hpp"

namespace shop {

class ProductRepo final : public ProductRepository {
public:
    // Opening stock and stock adjustments are dated the clock's UTC today.
    ProductRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
        : connection_(std::move(connection)), clock_(std::move(clock)) {}

    Result<std::int64_t> create_product(const Product& product, std::optional<std::int64_t> inventory_account_id,
                                        std::optional<std::int64_t> offset_account_id,
                                        std::int64_t created_by) override;
    Result<std::vector<Product>> list_products() override;
    Result<std::optional<Product>> get_product(std::int64_t id) override;
    Result<void> adjust_stock(const AdjustStockInput& input, std::int64_t acting_user_id) override;
    Result<std::vector<StockMovement>> list_stock_movements(std::int64_t product_id) override;
    Result<void> transfer_stock(const TransferStockInput& input) override;
    Result<Page<Product>> get_product_page(const PageRequest& request) override;
    Result<void> update_product(const ProductUpdate& update) override;

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
