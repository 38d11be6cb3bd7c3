// The product repository against a fresh database: the catalogue, opening
// stock with its entry, stock adjustments and transfers with their movements,
// and that a refused or failing write leaves every table as it was.
#include "repositories/product_repo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "repositories/trading_repo_test_support.hpp"

namespace shop {
namespace {

using testing::owner_id;
using testing::outcome_text;
using testing::TradingDatabase;

Product soap(std::int64_t stock = 0, std::int64_t cost = 0) {
    return Product{.id = std::nullopt,
                   .sku = "SOAP-1",
                   .name = "Soap",
                   .price_cents = 350,
                   .cost_cents = cost,
                   .currency = Currency::USD,
                   .stock_qty = stock,
                   .warehouse_qty = 0,
                   .is_active = true,
                   .is_taxable = true};
}

class ProductRepoTest : public ::testing::Test {
protected:
    std::int64_t create(Product product) {
        auto id = repo_.create_product(product, std::nullopt, std::nullopt, owner_id);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    // A product with the given quantities and cost, stored without an entry.
    std::int64_t stocked(std::int64_t store, std::int64_t warehouse, std::int64_t cost,
                         const std::string& name = "Soap") {
        Product product = soap(store, cost);
        product.sku = std::nullopt;
        product.name = name;
        product.warehouse_qty = warehouse;
        return create(product);
    }
    std::string quantities(std::int64_t id) {
        return db_.rows("SELECT stock_qty, warehouse_qty FROM products WHERE id = " + std::to_string(id)).at(0);
    }
    std::vector<std::string> movements() {
        return db_.rows(
            "SELECT product_id, qty_change, reason, location, reference_type, reference_id, created_by "
            "FROM stock_movements ORDER BY id");
    }
    std::vector<std::string> names(const Result<Page<Product>>& page) {
        std::vector<std::string> found;
        for (const auto& product : page.value().items) found.push_back(product.name);
        return found;
    }

    TradingDatabase db_;
    ProductRepo repo_{db_.shared, db_.clock};
    const std::int64_t inventory_ = db_.add_account("Inventory");
    const std::int64_t offset_ = db_.add_account("Opening Balance Equity", "equity");
};

TEST_F(ProductRepoTest, CreatesAProductWithItsOpeningStockEntryWhenOneIsCalledFor) {
    struct Case {
        const char* label;
        std::int64_t store, warehouse, cost;
        Currency currency;
        bool with_inventory, with_offset;
        std::optional<std::int64_t> entry_amount;
    };
    const std::vector<Case> cases = {
        {"store stock with a cost", 5, 0, 200, Currency::USD, true, true, 1000},
        {"warehouse stock only", 0, 3, 100, Currency::USD, true, true, 300},
        {"priced in SOS, entry still in USD", 5, 0, 200, Currency::SOS, true, true, 1000},
        {"no cost", 5, 0, 0, Currency::USD, true, true, std::nullopt},
        {"no stock", 0, 0, 200, Currency::USD, true, true, std::nullopt},
        {"no inventory account", 5, 0, 200, Currency::USD, false, true, std::nullopt},
        {"no offset account", 5, 0, 200, Currency::USD, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        const auto inventory = db.add_account("Inventory");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        Product product = soap(c.store, c.cost);
        product.warehouse_qty = c.warehouse;
        product.currency = c.currency;
        product.is_taxable = false;

        auto id = repo.create_product(product, c.with_inventory ? std::optional(inventory) : std::nullopt,
                                      c.with_offset ? std::optional(offset) : std::nullopt, owner_id);
        ASSERT_TRUE(id) << id.error().message;
        Product expected = product;
        expected.id = *id;
        EXPECT_EQ(repo.get_product(*id).value(), expected);
        // Opening quantities are not movements.
        EXPECT_EQ(db.int_of("SELECT COUNT(*) FROM stock_movements"), 0);
        if (c.entry_amount) {
            const auto amount = std::to_string(*c.entry_amount);
            EXPECT_EQ(db.entries(), std::vector<std::string>{db.today() + "|Opening stock for 'Soap'|USD|manual|NULL|1"});
            EXPECT_EQ(db.lines(), (std::vector<std::string>{std::to_string(inventory) + "|" + amount + "|0",
                                                            std::to_string(offset) + "|0|" + amount}));
        } else {
            EXPECT_TRUE(db.entries().empty());
            EXPECT_TRUE(db.lines().empty());
        }
    }
}

TEST_F(ProductRepoTest, TheNameIsStoredAndQuotedExactlyAsGiven) {
    Product product = soap(2, 100);
    product.name = "  Soap bar ";
    auto id = repo_.create_product(product, inventory_, offset_, owner_id);
    ASSERT_TRUE(id);
    EXPECT_EQ(repo_.get_product(*id).value()->name, "  Soap bar ");
    EXPECT_EQ(db_.entries(), std::vector<std::string>{db_.today() + "|Opening stock for '  Soap bar '|USD|manual|NULL|1"});
}

TEST_F(ProductRepoTest, ProductsWithoutASkuMayBeMany) {
    Product first = soap();
    first.sku = std::nullopt;
    Product second = first;
    second.name = "Soap refill";
    create(first);
    create(second);
    EXPECT_EQ(db_.rows("SELECT name, sku FROM products ORDER BY id"),
              (std::vector<std::string>{"Soap|NULL", "Soap refill|NULL"}));
}

// A failed create, wherever it fails, leaves no product and no entry.
TEST_F(ProductRepoTest, AFailedCreateLeavesEveryTableUnchanged) {
    struct Case {
        const char* label;
        std::function<void(TradingDatabase&, ProductRepo&)> arrange;
        Product product;
        std::optional<std::int64_t> inventory_account;
        std::int64_t created_by;
        std::string expected;
    };
    Product huge = soap(std::numeric_limits<std::int64_t>::max() / 2, 3);
    Product negative = soap(-5, 100);
    negative.warehouse_qty = 10;
    const std::vector<Case> cases = {
        {"duplicate sku",
         [](TradingDatabase&, ProductRepo& repo) { (void)repo.create_product(soap(), {}, {}, owner_id); }, soap(5, 200),
         1, owner_id, "repository: UNIQUE constraint failed: products.sku"},
        {"unknown inventory account", {}, soap(5, 200), 999, owner_id, "repository: FOREIGN KEY constraint failed"},
        {"unknown creating user", {}, soap(5, 200), 1, 999, "repository: FOREIGN KEY constraint failed"},
        {"second line fails", [](TradingDatabase& db, ProductRepo&) { db.fail_on("INSERT ON journal_lines", "NEW.credit_cents > 0"); },
         soap(5, 200), 1, owner_id, "repository: injected failure"},
        {"negative price", {}, [] { Product p = soap(); p.price_cents = -1; return p; }(), 1, owner_id,
         "repository: CHECK constraint failed: price_cents >= 0"},
        {"opening value overflows", {}, huge, 1, owner_id, "invalid input: amount is too large"},
        {"negative opening quantity", {}, negative, 1, owner_id, "invalid input: opening stock cannot be negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        const auto inventory = db.add_account("Inventory");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        ASSERT_EQ(inventory, 1);
        if (c.arrange) c.arrange(db, repo);
        const auto before = db.snapshot();
        EXPECT_EQ(outcome_text(repo.create_product(c.product, c.inventory_account, offset, c.created_by)), c.expected);
        db.clear_failure();
        EXPECT_EQ(db.snapshot(), before);
    }
}

TEST_F(ProductRepoTest, UpdateChangesOnlyTheEditedFields) {
    struct Case {
        const char* label;
        ProductUpdate update;
        std::string expected_row;  // sku|name|price|cost|currency|stock|warehouse|active|taxable
    };
    const std::vector<Case> cases = {
        {"all fields", {0, "SOAP-2", "Soap XL", 500, 250, false}, "SOAP-2|Soap XL|500|250|SOS|4|6|1|0"},
        {"without is_taxable keeps the flag", {0, "SOAP-1", "Soap", 350, 120, std::nullopt},
         "SOAP-1|Soap|350|120|SOS|4|6|1|1"},
        {"without a sku clears it", {0, std::nullopt, "Soap", 350, 120, true}, "NULL|Soap|350|120|SOS|4|6|1|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        Product product = soap(4, 120);
        product.warehouse_qty = 6;
        product.currency = Currency::SOS;
        const auto id = repo.create_product(product, {}, {}, owner_id).value();
        ProductUpdate update = c.update;
        update.id = id;
        ASSERT_EQ(outcome_text(repo.update_product(update)), "ok");
        EXPECT_EQ(db.rows("SELECT sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, "
                          "is_active, is_taxable FROM products")
                      .at(0),
                  c.expected_row);
        // A changed cost posts nothing.
        EXPECT_TRUE(db.entries().empty());
    }
}

TEST_F(ProductRepoTest, RefusedUpdatesChangeNothing) {
    const auto id = create(soap(4, 120));
    create([] { Product p = soap(); p.sku = "OTHER"; p.name = "Other"; return p; }());
    struct Case {
        const char* label;
        ProductUpdate update;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing id", {99, "X", "Soap", 1, 1, std::nullopt}, "invalid input: no product with id 99"},
        {"negative cost", {id, "SOAP-1", "Soap", 350, -1, std::nullopt},
         "repository: CHECK constraint failed: cost_cents >= 0"},
        {"sku of another product", {id, "OTHER", "Soap", 350, 120, std::nullopt},
         "repository: UNIQUE constraint failed: products.sku"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = db_.snapshot();
        EXPECT_EQ(outcome_text(repo_.update_product(c.update)), c.expected);
        EXPECT_EQ(db_.snapshot(), before);
    }
}

TEST_F(ProductRepoTest, ListsEveryProductInByteOrderOfName) {
    for (const char* name : {"soap", "Towel", "Brush", "apple"}) {
        Product product = soap();
        product.sku = std::nullopt;
        product.name = name;
        create(product);
    }
    db_.exec("UPDATE products SET is_active = 0 WHERE name = 'Brush'");
    std::vector<std::string> listed;
    const auto all = repo_.list_products().value();
    for (const auto& product : all) listed.push_back(product.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Brush", "Towel", "apple", "soap"}));
    EXPECT_EQ(repo_.get_product(99).value(), std::nullopt);
}

TEST_F(ProductRepoTest, AStoredCurrencyOutsideTheSetFailsEveryRead) {
    const auto id = create(soap());
    db_.exec_unchecked("UPDATE products SET currency = 'EUR'");
    const std::string expected = "repository: unknown currency in database: EUR";
    EXPECT_EQ(outcome_text(repo_.list_products()), expected);
    EXPECT_EQ(outcome_text(repo_.get_product(id)), expected);
    EXPECT_EQ(outcome_text(repo_.get_product_page(PageRequest{})), expected);
}

TEST_F(ProductRepoTest, APageSearchesNameAndSkuAndCountsEveryMatch) {
    for (const auto& [name, sku] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"Soap", std::nullopt}, {"Solo", "A-1"}, {"Kettle", "ISO-9"}, {"Towel", std::nullopt},
             {"Bread", "B_2"}, {"Brush", "B12"}}) {
        Product product = soap();
        product.name = name;
        product.sku = sku;
        create(product);
    }
    struct Case {
        const char* label;
        std::optional<std::string> search;
        std::vector<std::string> names;
        std::int64_t total;
    };
    const std::vector<Case> cases = {
        {"no search", std::nullopt, {"Bread", "Brush", "Kettle", "Soap", "Solo", "Towel"}, 6},
        {"name or sku, any case", "so", {"Kettle", "Soap", "Solo"}, 3},
        {"empty search counts as given", "", {"Bread", "Brush", "Kettle", "Soap", "Solo", "Towel"}, 6},
        {"underscore is a wildcard", "B_", {"Bread", "Brush"}, 2},
        {"a quote is only text", "'; DROP TABLE products; --", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageRequest request;
        request.search = c.search;
        // Sort and filter fields are ignored, so nothing of theirs reaches SQL.
        request.sort_by = "name; DROP TABLE products";
        request.filters = std::vector<FilterPair>{{"1=1; --", "x"}};
        auto page = repo_.get_product_page(request);
        ASSERT_TRUE(page) << page.error().message;
        EXPECT_EQ(names(page), c.names);
        EXPECT_EQ(page->total_count, c.total);
    }
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM products"), 6);
}

TEST_F(ProductRepoTest, PagesAreCutByPageAndPageSize) {
    for (int i = 1; i <= 45; ++i) {
        Product product = soap();
        product.sku = std::nullopt;
        product.name = fmt::format("Item {:02}", i);
        create(product);
    }
    PageRequest request;
    request.page = 2;
    request.page_size = 20;
    auto second = repo_.get_product_page(request);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->items.size(), 20u);
    EXPECT_EQ(second->items.front().name, "Item 21");
    EXPECT_EQ(second->total_count, 45);
    request.page = 4;
    auto past_end = repo_.get_product_page(request);
    ASSERT_TRUE(past_end);
    EXPECT_TRUE(past_end->items.empty());
    EXPECT_EQ(past_end->total_count, 45);
}

TEST_F(ProductRepoTest, PageBoundsAreRefusedBeforeAnythingIsRead) {
    struct Case {
        const char* label;
        std::int64_t page, page_size;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"page 0", 0, 20, "invalid input: page must be 1 or greater"},
        {"negative page", -3, 20, "invalid input: page must be 1 or greater"},
        {"page_size 0", 1, 0, "invalid input: page_size must be between 1 and 200"},
        {"page_size 201", 1, 201, "invalid input: page_size must be between 1 and 200"},
        {"offset past 64 bits", std::numeric_limits<std::int64_t>::max(), 200, "invalid input: amount is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        EXPECT_EQ(outcome_text(repo_.get_product_page(request)), c.expected);
    }
}

TEST_F(ProductRepoTest, AnAdjustmentMovesStoreStockAndPostsItsValue) {
    struct Case {
        const char* label;
        std::int64_t store, cost, qty_change;
        StockAdjustmentReason reason;
        std::string quantities_after;
        std::vector<std::string> entries;  // memo
        bool inventory_debited;
        std::int64_t amount;
    };
    const std::vector<Case> cases = {
        {"received stock", 3, 150, 10, StockAdjustmentReason::Purchase, "13|7", {"Stock adjustment: purchase"}, true,
         1500},
        {"lost stock", 3, 150, -3, StockAdjustmentReason::Correction, "0|7", {"Stock adjustment: correction"}, false,
         450},
        {"no cost, no entry", 3, 0, -1, StockAdjustmentReason::ManualAdjustment, "2|7", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        const auto inventory = db.add_account("Inventory");
        const auto offset = db.add_account("Shrinkage", "expense");
        Product product = soap(c.store, c.cost);
        product.warehouse_qty = 7;
        const auto id = repo.create_product(product, {}, {}, owner_id).value();
        // The request's own creator is not trusted; the acting user is.
        const AdjustStockInput input{id, c.qty_change, c.reason, offset, inventory, 999};
        ASSERT_EQ(outcome_text(repo.adjust_stock(input, owner_id)), "ok");

        EXPECT_EQ(db.rows("SELECT stock_qty, warehouse_qty FROM products").at(0), c.quantities_after);
        EXPECT_EQ(db.rows("SELECT product_id, qty_change, reason, location, reference_type, reference_id, created_by "
                          "FROM stock_movements"),
                  std::vector<std::string>{fmt::format("{}|{}|{}|store|NULL|NULL|1", id, c.qty_change,
                                                       to_text(c.reason))});
        std::vector<std::string> expected_entries;
        for (const auto& memo : c.entries) expected_entries.push_back(db.today() + "|" + memo + "|USD|manual|NULL|1");
        EXPECT_EQ(db.entries(), expected_entries);
        if (c.entries.empty()) {
            EXPECT_TRUE(db.lines().empty());
        } else {
            const auto debited = c.inventory_debited ? inventory : offset;
            const auto credited = c.inventory_debited ? offset : inventory;
            EXPECT_EQ(db.lines(), (std::vector<std::string>{fmt::format("{}|{}|0", debited, c.amount),
                                                            fmt::format("{}|0|{}", credited, c.amount)}));
        }
    }
}

TEST_F(ProductRepoTest, ARefusedOrFailingAdjustmentLeavesEveryTableUnchanged) {
    struct Case {
        const char* label;
        std::int64_t store, cost, qty_change;
        std::int64_t product_id_shift;  // added to the real id, to name a missing product
        std::int64_t offset_account;    // 0: the real one
        std::string failure_on;         // "": none injected
        std::string expected;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases = {
        {"below zero, though the warehouse holds stock", 3, 150, -4, 0, 0, "",
         "invalid input: adjustment would take stock negative"},
        {"missing product", 3, 150, 1, 100, 0, "", "repository: Query returned no rows"},
        {"unknown offset account", 3, 150, 1, 0, 999, "", "repository: FOREIGN KEY constraint failed"},
        {"quantity overflows", max - 1, 0, 5, 0, 0, "", "invalid input: amount is too large"},
        {"value overflows", 3, max / 2, 4, 0, 0, "", "invalid input: amount is too large"},
        {"second line fails", 3, 150, 2, 0, 0, "INSERT ON journal_lines", "repository: injected failure"},
        {"movement fails", 3, 150, 2, 0, 0, "INSERT ON stock_movements", "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        const auto inventory = db.add_account("Inventory");
        const auto offset = db.add_account("Shrinkage", "expense");
        Product product = soap(c.store, c.cost);
        product.warehouse_qty = 50;
        const auto id = repo.create_product(product, {}, {}, owner_id).value();
        // Each failure strikes after the write's first statements have run.
        if (!c.failure_on.empty()) db.fail_on(c.failure_on, c.failure_on == "INSERT ON journal_lines" ? "NEW.credit_cents > 0" : "1");
        const auto before = db.snapshot();
        const AdjustStockInput input{id + c.product_id_shift, c.qty_change, StockAdjustmentReason::Correction,
                                     c.offset_account ? c.offset_account : offset, inventory, owner_id};
        EXPECT_EQ(outcome_text(repo.adjust_stock(input, owner_id)), c.expected);
        db.clear_failure();
        EXPECT_EQ(db.snapshot(), before);
    }
}

TEST_F(ProductRepoTest, ATransferMovesStockBetweenLocationsWithTwoMovementsAndNoEntry) {
    struct Case {
        const char* label;
        StockTransferDirection direction;
        std::int64_t qty;
        std::string quantities_after;  // store|warehouse, from 8|2
        std::int64_t store_change;
    };
    const std::vector<Case> cases = {
        {"to the warehouse", StockTransferDirection::ToWarehouse, 5, "3|7", -5},
        {"to the store", StockTransferDirection::ToStore, 2, "10|0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        const auto inventory = db.add_account("Inventory");
        Product product = soap(8, 150);
        product.warehouse_qty = 2;
        const auto id = repo.create_product(product, inventory, db.add_account("Equity", "equity"), owner_id).value();
        const auto ledger_before = db.lines();

        ASSERT_EQ(outcome_text(repo.transfer_stock({id, c.qty, c.direction, owner_id})), "ok");
        EXPECT_EQ(db.rows("SELECT stock_qty, warehouse_qty FROM products").at(0), c.quantities_after);
        EXPECT_EQ(db.rows("SELECT qty_change, reason, location, reference_type, created_by FROM stock_movements "
                          "ORDER BY id"),
                  (std::vector<std::string>{fmt::format("{}|transfer|store|NULL|1", c.store_change),
                                            fmt::format("{}|transfer|warehouse|NULL|1", -c.store_change)}));
        // The stock stays the shop's: the ledger is untouched.
        EXPECT_EQ(db.lines(), ledger_before);
    }
}

TEST_F(ProductRepoTest, ATransferIsCheckedAgainstTheStockReadInsideItsTransaction) {
    struct Case {
        const char* label;
        StockTransferDirection direction;
        std::int64_t qty;
        std::int64_t product_id_shift;
        std::int64_t created_by;
        std::string failure_on;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"more than the store holds", StockTransferDirection::ToWarehouse, 9, 0, owner_id, "",
         "invalid input: not enough stock to transfer for 'Soap': have 8, need 9"},
        {"more than the warehouse holds", StockTransferDirection::ToStore, 3, 0, owner_id, "",
         "invalid input: not enough stock to transfer for 'Soap': have 2, need 3"},
        {"not positive", StockTransferDirection::ToStore, 0, 0, owner_id, "",
         "invalid input: transfer quantity must be positive"},
        {"missing product", StockTransferDirection::ToWarehouse, 1, 100, owner_id, "",
         "repository: Query returned no rows"},
        {"unknown user", StockTransferDirection::ToWarehouse, 1, 0, 999, "",
         "repository: FOREIGN KEY constraint failed"},
        {"second movement fails", StockTransferDirection::ToWarehouse, 1, 0, owner_id,
         "INSERT ON stock_movements", "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        ProductRepo repo{db.shared, db.clock};
        Product product = soap(8, 150);
        product.warehouse_qty = 2;
        const auto id = repo.create_product(product, {}, {}, owner_id).value();
        if (!c.failure_on.empty()) db.fail_on(c.failure_on, "NEW.location = 'warehouse'");
        const auto before = db.snapshot();
        EXPECT_EQ(outcome_text(repo.transfer_stock({id + c.product_id_shift, c.qty, c.direction, c.created_by})),
                  c.expected);
        db.clear_failure();
        EXPECT_EQ(db.snapshot(), before);
    }
}

TEST_F(ProductRepoTest, MovementsAreListedNewestFirstAndLaterInsertedFirstWithinASecond) {
    const auto id = stocked(10, 0, 0);
    const auto other = stocked(10, 0, 0, "Towel");
    ASSERT_TRUE(repo_.adjust_stock({id, 2, StockAdjustmentReason::Purchase, offset_, inventory_, 1}, owner_id));
    ASSERT_TRUE(repo_.transfer_stock({id, 4, StockTransferDirection::ToWarehouse, owner_id}));
    ASSERT_TRUE(repo_.adjust_stock({other, 1, StockAdjustmentReason::Purchase, offset_, inventory_, 1}, owner_id));
    // Both in one second, and an older movement of another reason before them.
    db_.exec("UPDATE stock_movements SET created_at = '2026-03-01 10:00:00'");
    db_.exec("INSERT INTO stock_movements (product_id, qty_change, reason, created_at) "
             "VALUES (" + std::to_string(id) + ", -1, 'sale', '2026-02-28 09:00:00')");

    auto listed = repo_.list_stock_movements(id);
    ASSERT_TRUE(listed);
    std::vector<std::string> seen;
    for (const auto& movement : *listed) {
        seen.push_back(fmt::format("{}|{}|{}", movement.qty_change, movement.reason, movement.created_at));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"4|transfer|2026-03-01 10:00:00", "-4|transfer|2026-03-01 10:00:00",
                                              "2|purchase|2026-03-01 10:00:00", "-1|sale|2026-02-28 09:00:00"}));
    EXPECT_TRUE(repo_.list_stock_movements(999).value().empty());
}

// Each thread has its own repository object over the one connection, as the
// window and the network server do; whoever comes second finds the stock gone.
TEST_F(ProductRepoTest, TwoTransfersRacingForTheLastUnitsEndWithOneSuccess) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const auto id = stocked(5, 0, 0, fmt::format("Soap {}", round));
        std::latch start(2);
        std::atomic<int> successes = 0;
        std::vector<std::string> refusals(2);
        auto transfer = [&](int thread) {
            ProductRepo own{db_.shared, db_.clock};
            start.arrive_and_wait();
            auto done = own.transfer_stock({id, 5, StockTransferDirection::ToWarehouse, owner_id});
            if (done) ++successes;
            else refusals[thread] = outcome_text(done);
        };
        std::thread first(transfer, 0);
        std::thread second(transfer, 1);
        first.join();
        second.join();
        EXPECT_EQ(successes.load(), 1);
        EXPECT_EQ(refusals[0] + refusals[1],
                  fmt::format("invalid input: not enough stock to transfer for 'Soap {}': have 0, need 5", round));
        EXPECT_EQ(quantities(id), "0|5");
        EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM stock_movements WHERE product_id = " + std::to_string(id)), 2);
    }
}

}  // namespace
}  // namespace shop
