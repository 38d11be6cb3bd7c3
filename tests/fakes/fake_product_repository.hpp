// In-memory ProductRepository for service tests. Writes apply the same stock
// rules as the SQLite repository, inside what would be its transaction, and
// every write call is recorded with its arguments.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domain/money.hpp"
#include "fakes/fake_paging.hpp"
#include "repositories/product_repository.hpp"

namespace shop::testing {

// Each write records its call before any failure check, so refused writes are counted too.
// `fail_writes_with` lets reads succeed while every write fails.
class FakeProductRepository : public ProductRepository {
public:
    // Holds the arguments of one create_product call, including the two optional accounts that
    // decide whether an opening-stock entry is posted.
    struct CreateCall {
        Product product;
        std::optional<std::int64_t> inventory_account_id;
        std::optional<std::int64_t> offset_account_id;
        std::int64_t created_by = 0;
    };
    struct AdjustCall {
        AdjustStockInput input;
        std::int64_t acting_user_id = 0;
    };
    // One stored movement with the columns a test may want beyond the record.
    struct StoredMovement {
        // The product the movement belongs to; list_stock_movements filters on this field.
        std::int64_t product_id = 0;
        StockMovement movement;
        FulfillmentLocation location = FulfillmentLocation::Store;
        std::int64_t created_by = 0;
    };
    // An entry the repository would post itself.
    struct PostedEntry {
        std::string memo;
        std::int64_t created_by = 0;
        std::vector<JournalLine> lines;
    };

    // Keyed by product id. Because the map is ordered, new_id can take the highest id from rbegin,
    // and listings walk rows in id order before sorting by name.
    std::map<std::int64_t, Product> rows;
    std::vector<StoredMovement> movements;
    std::vector<PostedEntry> posted;
    std::optional<CoreError> fail_with;         // every call fails with this when set
    std::optional<CoreError> fail_writes_with;  // only the writing calls fail
    std::string now = "2026-01-02 10:00:00";    // created_at of new movements
    std::int64_t next_id = 1;
    std::int64_t next_movement_id = 1;

    std::vector<std::int64_t> lookups;  // ids asked of get_product
    std::vector<CreateCall> create_calls;
    std::vector<AdjustCall> adjust_calls;
    std::vector<TransferStockInput> transfer_calls;
    std::vector<ProductUpdate> update_calls;
    std::vector<PageRequest> page_requests;
    std::vector<std::int64_t> movement_requests;

    // Counts attempted writes, refused ones included, because each write records its call before
    // anything can fail.
    [[nodiscard]] std::size_t write_count() const {
        return create_calls.size() + adjust_calls.size() + transfer_calls.size() + update_calls.size();
    }

    // Checks run in this order: failure flags, SKU uniqueness, quantity overflow, then the entry
    // value. The row and the entry are stored only at the end, so a refusal leaves `rows` and
    // `posted` untouched. For example, stock 3, warehouse 2 and cost 150 give quantity 5 and value
    // 750, posted between the two accounts.
    Result<std::int64_t> create_product(const Product& product, std::optional<std::int64_t> inventory_account_id,
                                        std::optional<std::int64_t> offset_account_id,
                                        std::int64_t created_by) override {
        create_calls.push_back({product, inventory_account_id, offset_account_id, created_by});
        if (auto failed = write_failure()) return std::unexpected(*failed);
        // Passing no id to skip means any row with the same SKU counts as taken. A product without
        // a SKU is never checked.
        if (product.sku && sku_taken(*product.sku, std::nullopt)) {
            return repository_error("UNIQUE constraint failed: products.sku");
        }
        std::optional<PostedEntry> entry;
        auto quantity = checked_add(product.stock_qty, product.warehouse_qty);
        if (!quantity) return std::unexpected(quantity.error());
        // An opening entry needs both accounts, a cost of at least 1 and a quantity of at least 1;
        // otherwise the product is stored with no entry.
        if (inventory_account_id && offset_account_id && product.cost_cents >= 1 && *quantity >= 1) {
            auto value = checked_mul(*quantity, product.cost_cents);
            if (!value) return std::unexpected(value.error());
            entry = PostedEntry{fmt::format("Opening stock for '{}'", product.name), created_by,
                                two_lines(*inventory_account_id, *offset_account_id, *value)};
        }
        Product stored = product;
        stored.id = new_id();
        rows[*stored.id] = stored;
        if (entry) posted.push_back(*entry);
        return *stored.id;
    }

    // Listing is not recorded as a call. Rows are sorted by name, and equal names keep ascending
    // id order.
    Result<std::vector<Product>> list_products() override {
        if (fail_with) return std::unexpected(*fail_with);
        return sorted_rows([](const Product&) { return true; });
    }

    // The id is recorded even when the call fails or finds nothing.
    Result<std::optional<Product>> get_product(std::int64_t id) override {
        lookups.push_back(id);
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Product>{};
        return std::optional<Product>{it->second};
    }

    // The stock rules live in plan_stock_adjustment; this fake only applies the plan. Only the
    // store quantity changes. The movement's reason is the text of `input.reason`. A journal entry
    // is posted only when the plan has lines.
    Result<void> adjust_stock(const AdjustStockInput& input, std::int64_t acting_user_id) override {
        adjust_calls.push_back({input, acting_user_id});
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(input.product_id);
        if (it == rows.end()) return repository_error("Query returned no rows");
        auto plan = plan_stock_adjustment(it->second.stock_qty, it->second.cost_cents, input);
        if (!plan) return std::unexpected(plan.error());
        it->second.stock_qty = plan->new_stock_qty;
        record_movement(input.product_id, input.qty_change, std::string(to_text(input.reason)),
                        FulfillmentLocation::Store, acting_user_id);
        if (!plan->lines.empty()) posted.push_back({plan->memo, acting_user_id, plan->lines});
        return {};
    }

    // Newest first by created_at, with the higher id first on ties. Every movement takes the same
    // `now` unless a test changes it, so by default the order is reverse insertion: ids 1, 2, 3
    // come back as 3, 2, 1.
    Result<std::vector<StockMovement>> list_stock_movements(std::int64_t product_id) override {
        movement_requests.push_back(product_id);
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<const StoredMovement*> found;
        for (const auto& stored : movements) {
            if (stored.product_id == product_id) found.push_back(&stored);
        }
        std::sort(found.begin(), found.end(), [](const StoredMovement* a, const StoredMovement* b) {
            if (a->movement.created_at != b->movement.created_at) {
                return a->movement.created_at > b->movement.created_at;
            }
            return a->movement.id > b->movement.id;
        });
        std::vector<StockMovement> result;
        for (const auto* stored : found) result.push_back(stored->movement);
        return result;
    }

    // A missing product reports a foreign key error here, not the "no rows" of adjust_stock.
    // check_stock_transfer gives the change for each side. Both are applied, and two "transfer"
    // movements are recorded, the store one first.
    Result<void> transfer_stock(const TransferStockInput& input) override {
        transfer_calls.push_back(input);
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(input.product_id);
        if (it == rows.end()) return repository_error("FOREIGN KEY constraint failed");
        auto change = check_stock_transfer(it->second, input);
        if (!change) return std::unexpected(change.error());
        it->second.stock_qty += change->store_change;
        it->second.warehouse_qty += change->warehouse_change;
        record_movement(input.product_id, change->store_change, "transfer", FulfillmentLocation::Store,
                        input.created_by);
        record_movement(input.product_id, change->warehouse_change, "transfer", FulfillmentLocation::Warehouse,
                        input.created_by);
        return {};
    }

    // With no search every row matches. Otherwise a row matches when its name or SKU contains the
    // text, ignoring ASCII case. total_count is the number of matches before paging.
    Result<Page<Product>> get_product_page(const PageRequest& request) override {
        page_requests.push_back(request);
        if (fail_with) return std::unexpected(*fail_with);
        auto matching = sorted_rows([&](const Product& product) {
            if (!request.search) return true;
            return contains_ignoring_ascii_case(product.name, *request.search) ||
                   (product.sku && contains_ignoring_ascii_case(*product.sku, *request.search));
        });
        return page_of(matching, request);
    }

    // A missing id is refused as invalid input. SKU, name, price and cost are replaced outright,
    // so an update with no SKU clears it. is_taxable changes only when given, and quantities are
    // never touched.
    Result<void> update_product(const ProductUpdate& update) override {
        update_calls.push_back(update);
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(update.id);
        if (it == rows.end()) return invalid_input(fmt::format("no product with id {}", update.id));
        if (update.sku && sku_taken(*update.sku, update.id)) {
            return repository_error("UNIQUE constraint failed: products.sku");
        }
        Product& product = it->second;
        product.sku = update.sku;
        product.name = update.name;
        product.price_cents = update.price_cents;
        product.cost_cents = update.cost_cents;
        if (update.is_taxable) product.is_taxable = *update.is_taxable;
        return {};
    }

private:
    // Ids follow the highest stored one, so rows seeded by a test are never overwritten.
    std::int64_t new_id() {
        // For example, with seeded ids 1 and 5 and next_id 2, the new id is 6 and next_id becomes
        // 7.
        if (!rows.empty()) next_id = std::max(next_id, rows.rbegin()->first + 1);
        return next_id++;
    }

    // `fail_with` takes precedence over `fail_writes_with` when both are set.
    [[nodiscard]] std::optional<CoreError> write_failure() const {
        if (fail_with) return fail_with;
        return fail_writes_with;
    }

    [[nodiscard]] bool sku_taken(const std::string& sku, std::optional<std::int64_t> except_id) const {
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            // For the update path, the product's own row is skipped, so keeping its current SKU is
            // allowed.
            return row.second.sku == sku && row.first != except_id;
        });
    }

    template <typename Keep>
    std::vector<Product> sorted_rows(Keep keep) const {
        std::vector<Product> result;
        for (const auto& [id, product] : rows) {
            if (keep(product)) result.push_back(product);
        }
        sort_by_name(result);
        return result;
    }

    // Movement ids are sequential across all products, and each movement is stamped with the
    // current value of `now`.
    void record_movement(std::int64_t product_id, std::int64_t qty_change, std::string reason,
                         FulfillmentLocation location, std::int64_t created_by) {
        movements.push_back(
            {product_id, {next_movement_id++, qty_change, std::move(reason), now}, location, created_by});
    }
};

}  // namespace shop::testing
