// Product creation with opening stock, stock adjustments, transfers between
// store and warehouse, and the product lists.
#include "services/product_service.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_product_repository.hpp"

namespace shop {
namespace {

using testing::FakeProductRepository;

// The largest 64-bit value, used to push opening quantities and their value past what an int64 can
// hold.
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
// Account ids passed as the inventory and offsetting accounts, and the id of the user who acts in
// every call below.
constexpr std::int64_t inventory = 14;
constexpr std::int64_t offset = 31;
constexpr std::int64_t owner = 2;

// Builds an unsaved product with no id, varying only name, store quantity, warehouse quantity and
// cost; every other field is fixed, so a case differs from the next only in these four values.
Product product(std::string name, std::int64_t store, std::int64_t warehouse, std::int64_t cost) {
    return Product{std::nullopt, std::nullopt, std::move(name), 350, cost, Currency::USD, store, warehouse, true, true};
}

class ProductServiceTest : public ::testing::Test {
protected:
    // The fake records each call it receives (create, adjust, transfer, page and movement
    // requests, lookups), keeps rows by id, and returns fail_with or fail_writes_with instead of
    // succeeding when they are set.
    FakeProductRepository products;

    // A stored product with id 1.
    void stock(std::int64_t store, std::int64_t warehouse, std::int64_t cost = 150) {
        // Writing rows[1] directly replaces any earlier row, so calling stock again resets the
        // quantities rather than adding to them.
        Product stored = product("Soap", store, warehouse, cost);
        // product() leaves the id empty, so it is set here to match the key the row is stored
        // under.
        stored.id = 1;
        products.rows[1] = stored;
    }
};

// Each case breaks a later rule as well as its own, so the reported message shows which check runs
// first: name, then negative quantities, then accounts, then overflow.
TEST_F(ProductServiceTest, CreateRefusesInCheckOrder) {
    const std::string accounts_needed =
        "an inventory account and an offsetting account are required when creating a product with starting "
        "stock that has a cost";
    struct Case {
        const char* name;
        Product product;
        std::optional<std::int64_t> inventory_account;
        std::optional<std::int64_t> offset_account;
        std::string message;
    };
    // The blank-name case also has costed stock with no accounts yet still reports the name. The
    // warehouse case sums to 5 + -2 = 3 but is refused, so each quantity is checked alone. In the
    // last case max/2 * 3 is about 1.5 times the int64 limit.
    const Case cases[] = {
        {"empty_name", product("", 0, 0, 0), inventory, offset, "name must not be empty"},
        {"blank_name_before_stock_rule", product("   ", 10, 0, 500), std::nullopt, std::nullopt,
         "name must not be empty"},
        {"unicode_blank_name", product("\u3000\u00a0\t", 0, 0, 0), inventory, offset, "name must not be empty"},
        {"negative_store", product("Soap", -1, 0, 0), inventory, offset, "opening stock cannot be negative"},
        {"negative_warehouse_hiding_in_a_positive_sum", product("Soap", 5, -2, 100), inventory, offset,
         "opening stock cannot be negative"},
        {"costed_stock_without_offset", product("Soap", 10, 0, 500), inventory, std::nullopt, accounts_needed},
        {"costed_stock_without_inventory", product("Soap", 10, 0, 500), std::nullopt, offset, accounts_needed},
        {"costed_stock_without_accounts", product("Soap", 10, 0, 500), std::nullopt, std::nullopt,
         accounts_needed},
        {"costed_warehouse_stock_only", product("Soap", 0, 3, 100), inventory, std::nullopt, accounts_needed},
        {"quantities_overflow", product("Soap", max_i64, 1, 0), std::nullopt, std::nullopt,
         "amount is too large"},
        {"value_overflows", product("Soap", max_i64 / 2, 0, 3), inventory, offset, "amount is too large"},
    };
    // The repository is not reset between cases, because no case is expected to reach it.
    for (const auto& c : cases) {
        auto result = product_service::create_product(products, c.product, c.inventory_account, c.offset_account,
                                                      owner);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.message)) << c.name;
    }
    // No refused case may write anything, including before it reports its error.
    EXPECT_EQ(products.write_count(), 0u);
}

// Accounts are needed only when stock and cost are both nonzero; otherwise missing accounts pass
// and given ones are forwarded unchanged.
TEST_F(ProductServiceTest, CreatePassesTheProductAndAccountsThrough) {
    struct Case {
        const char* name;
        Product product;
        std::optional<std::int64_t> inventory_account;
        std::optional<std::int64_t> offset_account;
    };
    const Case cases[] = {
        {"stock_without_cost", product("Soap", 10, 0, 0), std::nullopt, std::nullopt},
        {"cost_without_stock", product("Soap", 0, 0, 500), std::nullopt, std::nullopt},
        {"accounts_given_though_not_needed", product("Soap", 0, 0, 500), inventory, offset},
        {"costed_stock_with_both_accounts", product("Soap", 5, 2, 200), inventory, offset},
        {"name_kept_untrimmed", product("  Soap  ", 1, 0, 100), inventory, offset},
    };
    for (const auto& c : cases) {
        // A fresh fake per case keeps create_calls at exactly one entry and gives each case its
        // own id space.
        products = FakeProductRepository{};
        auto id = product_service::create_product(products, c.product, c.inventory_account, c.offset_account,
                                                  owner);
        ASSERT_TRUE(id) << c.name << ": " << id.error().display();
        ASSERT_EQ(products.create_calls.size(), 1u) << c.name;
        const auto& call = products.create_calls[0];
        EXPECT_EQ(call.product, c.product) << c.name;
        EXPECT_EQ(call.inventory_account_id, c.inventory_account) << c.name;
        EXPECT_EQ(call.offset_account_id, c.offset_account) << c.name;
        EXPECT_EQ(call.created_by, owner) << c.name;
        // The returned id must be the key the fake stored the row under.
        EXPECT_EQ(products.rows.at(*id).name, c.product.name) << c.name;
    }
}

TEST_F(ProductServiceTest, CreateReturnsTheRepositoryFailure) {
    // A repository error must come back unchanged, not wrapped as invalid input.
    products.fail_with = CoreError::repository("UNIQUE constraint failed: products.sku");
    auto result = product_service::create_product(products, product("Soap", 0, 0, 0), std::nullopt, std::nullopt,
                                                  owner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *products.fail_with);
}

// A zero change is refused before any repository call, even though the product exists.
TEST_F(ProductServiceTest, AdjustRefusesZeroBeforeTheRepository) {
    stock(3, 0);
    auto result = product_service::adjust_stock(products, {1, 0, StockAdjustmentReason::Correction, offset, inventory,
                                                           owner},
                                                owner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::invalid_input("qty_change must not be zero"));
    EXPECT_EQ(products.write_count(), 0u);
}

TEST_F(ProductServiceTest, AdjustHandsTheInputAndActingUserToTheRepository) {
    stock(3, 7);
    // created_by is set to 99, not owner, so the test can tell which user the service passes as
    // the acting user.
    const AdjustStockInput input{1, -3, StockAdjustmentReason::Correction, offset, inventory, 99};
    ASSERT_TRUE(product_service::adjust_stock(products, input, owner));
    ASSERT_EQ(products.adjust_calls.size(), 1u);
    EXPECT_EQ(products.adjust_calls[0].input, input);
    // The request's own created_by is not who acted.
    EXPECT_EQ(products.adjust_calls[0].acting_user_id, owner);
    // The change applies to the store quantity only: 3 + -3 = 0, while the warehouse stays at 7.
    EXPECT_EQ(products.rows[1].stock_qty, 0);
    EXPECT_EQ(products.rows[1].warehouse_qty, 7);
}

TEST_F(ProductServiceTest, AdjustReturnsTheRepositoryRefusal) {
    // The 50 units in the warehouse do not count. Store 3 + -4 = -1 is refused, the row keeps 3,
    // and no movement is logged.
    stock(3, 50);
    auto result = product_service::adjust_stock(products, {1, -4, StockAdjustmentReason::Correction, offset,
                                                           inventory, owner},
                                                owner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::invalid_input("adjustment would take stock negative"));
    EXPECT_EQ(products.rows[1].stock_qty, 3);
    EXPECT_TRUE(products.movements.empty());
}

TEST_F(ProductServiceTest, TransferRefusesInCheckOrder) {
    stock(3, 2);
    struct Case {
        const char* name;
        TransferStockInput input;
        std::string message;
        // The number of product lookups the service should make before failing.
        std::size_t lookups;
    };
    // Quantity is checked before lookup: id 99 with quantity 0 reports the quantity and makes no
    // lookup, while id 99 with quantity 1 makes one lookup and reports not found. The shortage
    // message names the source side: store for ToWarehouse, warehouse for ToStore.
    const Case cases[] = {
        {"zero_before_lookup", {99, 0, StockTransferDirection::ToWarehouse, owner},
         "transfer quantity must be positive", 0},
        {"negative", {1, -5, StockTransferDirection::ToStore, owner}, "transfer quantity must be positive", 0},
        {"unknown_product", {99, 1, StockTransferDirection::ToWarehouse, owner}, "product 99 not found", 1},
        {"more_than_the_store_holds", {1, 5, StockTransferDirection::ToWarehouse, owner},
         "not enough stock to transfer for 'Soap': have 3, need 5", 1},
        {"more_than_the_warehouse_holds", {1, 3, StockTransferDirection::ToStore, owner},
         "not enough stock to transfer for 'Soap': have 2, need 3", 1},
    };
    for (const auto& c : cases) {
        // Lookups accumulate across calls, so each case clears them to count its own.
        products.lookups.clear();
        auto result = product_service::transfer_stock(products, c.input);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.message)) << c.name;
        EXPECT_EQ(products.lookups.size(), c.lookups) << c.name;
    }
    // No refused transfer may reach a repository write.
    EXPECT_EQ(products.write_count(), 0u);
}

TEST_F(ProductServiceTest, TransferMovesStockBothWays) {
    struct Case {
        const char* name;
        StockTransferDirection direction;
        std::int64_t qty;
        std::int64_t store_after;
        std::int64_t warehouse_after;
    };
    // Starting from store 8 and warehouse 2: 5 to the warehouse gives 3 and 7; 2 to the store
    // gives 10 and 0; moving all 8 gives 0 and 10, so a quantity equal to what is held is allowed.
    const Case cases[] = {
        {"to_warehouse", StockTransferDirection::ToWarehouse, 5, 3, 7},
        {"to_store", StockTransferDirection::ToStore, 2, 10, 0},
        {"whole_store", StockTransferDirection::ToWarehouse, 8, 0, 10},
    };
    for (const auto& c : cases) {
        // Each transfer changes the row, so the fake is replaced and restocked before every case.
        products = FakeProductRepository{};
        stock(8, 2);
        const TransferStockInput input{1, c.qty, c.direction, owner};
        ASSERT_TRUE(product_service::transfer_stock(products, input)) << c.name;
        ASSERT_EQ(products.transfer_calls.size(), 1u) << c.name;
        EXPECT_EQ(products.transfer_calls[0], input) << c.name;
        EXPECT_EQ(products.rows[1].stock_qty, c.store_after) << c.name;
        EXPECT_EQ(products.rows[1].warehouse_qty, c.warehouse_after) << c.name;
    }
}

TEST_F(ProductServiceTest, TransferReturnsFailuresOfEitherCall) {
    stock(8, 2);
    const CoreError disk = CoreError::repository("disk I/O error");

    // fail_with makes the lookup fail, and the transfer must stop there.
    products.fail_with = disk;
    EXPECT_EQ(product_service::transfer_stock(products, {1, 1, StockTransferDirection::ToWarehouse, owner}).error(),
              disk);
    EXPECT_TRUE(products.transfer_calls.empty()) << "a failed lookup must stop the transfer";

    // Clearing fail_with lets the lookup succeed, so the error must now come from the transfer
    // write.
    products.fail_with.reset();
    products.fail_writes_with = disk;
    EXPECT_EQ(product_service::transfer_stock(products, {1, 1, StockTransferDirection::ToWarehouse, owner}).error(),
              disk);
}

// Page must be at least 1 and page_size between 1 and 200 inclusive. Failures are checked before
// the repository is asked.
TEST_F(ProductServiceTest, PageRequestsAreBounded) {
    struct Case {
        const char* name;
        std::int64_t page;
        std::int64_t page_size;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"page_zero", 0, 50, "page must be 1 or greater"},
        {"page_negative", -1, 50, "page must be 1 or greater"},
        {"page_size_zero", 1, 0, "page_size must be between 1 and 200"},
        {"page_size_above_limit", 1, 201, "page_size must be between 1 and 200"},
        {"page_size_at_limit", 1, 200, std::nullopt},
        {"smallest", 1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        products.page_requests.clear();
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        // A non-default search term shows the whole request, filter included, is passed through
        // unchanged.
        request.search = "so";
        auto result = product_service::get_product_page(products, request);
        if (c.message) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), CoreError::invalid_input(*c.message)) << c.name;
            EXPECT_TRUE(products.page_requests.empty()) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            ASSERT_EQ(products.page_requests.size(), 1u) << c.name;
            EXPECT_EQ(products.page_requests[0], request) << c.name;
        }
    }
}

TEST_F(ProductServiceTest, StockMovementsComeFromTheRepositoryNewestFirst) {
    stock(8, 2);
    // The +4 purchase is written first; the transfer then adds a -5 store movement and a +5
    // warehouse movement, giving three in all.
    ASSERT_TRUE(product_service::adjust_stock(products, {1, 4, StockAdjustmentReason::Purchase, offset, inventory,
                                                         owner},
                                              owner));
    ASSERT_TRUE(product_service::transfer_stock(products, {1, 5, StockTransferDirection::ToWarehouse, owner}));

    auto movements = product_service::get_stock_movements(products, 1);
    ASSERT_TRUE(movements);
    ASSERT_EQ(movements->size(), 3u);
    // Of a transfer's pair the warehouse movement was written last.
    EXPECT_EQ((*movements)[0].qty_change, 5);
    EXPECT_EQ((*movements)[0].reason, "transfer");
    EXPECT_EQ((*movements)[1].qty_change, -5);
    EXPECT_EQ((*movements)[2].qty_change, 4);
    EXPECT_EQ((*movements)[2].reason, "purchase");
    // The service must ask the repository once, for the requested product id only.
    EXPECT_EQ(products.movement_requests, std::vector<std::int64_t>{1});

    // A product with no movements yields an empty list, not an error.
    auto none = product_service::get_stock_movements(products, 99);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // A read failure is returned as the repository gave it.
    products.fail_with = CoreError::repository("database is locked");
    EXPECT_EQ(product_service::get_stock_movements(products, 1).error(), *products.fail_with);
}

}  // namespace
}  // namespace shop
