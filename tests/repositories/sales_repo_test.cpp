// The SQLite sales repository on a fresh database per case: what a sale or a
// refund stores, that a refused or failing one leaves every table as it was,
// the re-checks under two racing registers, and the detail and search reads.
#include "repositories/sales_repo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#ifndef DB_TEST_FIXTURES_DIR
// The macro is defined as empty when the build gives no value, before the test support header is
// included.
#define DB_TEST_FIXTURES_DIR ""
#endif
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "fakes/fake_product_repository.hpp"
#include "services/pos_service.hpp"

namespace shop {
namespace {

using Store = std::vector<std::string>;

// Short names for the two places a line can be fulfilled from.
constexpr auto kStore = FulfillmentLocation::Store;
constexpr auto kWarehouse = FulfillmentLocation::Warehouse;

// Everything a sale passes to the repository, built as the register's
// pricing would: the journal lines balance and follow the lines given.
struct SaleArgs {
    // The sale's items, which must line up one to one with the priced lines below.
    NewSaleInput sale;
    // The prices, costs and line taxes the register used. The repository stores these rather than
    // re-reading them from products.
    std::vector<PricedSaleLine> lines;
    std::int64_t total_cents = 0;
    SaleTax tax;
    JournalEntry entry;
    std::vector<JournalLine> journal_lines;

    // Passes every part unchanged to record_sale, so a test can alter any single part before
    // recording.
    Result<std::int64_t> record(SalesRepository& repo) const {
        return repo.record_sale(sale, lines, total_cents, tax, entry, journal_lines);
    }
};

// Everything a refund passes to the repository. The refunded lines name the sale lines they draw
// from.
struct RefundArgs {
    NewRefundInput refund;
    JournalEntry entry;
    std::vector<JournalLine> journal_lines;
    std::vector<RefundedSaleLine> refunded;

    Result<std::int64_t> record(SalesRepository& repo) const {
        return repo.record_refund(refund, entry, journal_lines, refunded);
    }
};

// Each test gets its own temporary database and its own accounts. A fake product repository
// mirrors the products inserted in SQL.
class SalesRepoTest : public ::testing::Test {
protected:
    // The six accounts are created fresh for each test. The cashier is the lowest-id user already
    // present in a fresh database.
    void SetUp() override {
        cash_ = account("Cash", "asset");
        revenue_ = account("Sales", "income");
        discounts_ = account("Discounts", "expense");
        tax_payable_ = account("Tax Payable", "liability");
        cogs_ = account("Cost of goods sold", "expense");
        inventory_ = account("Inventory", "asset");
        cashier_ = int_of("SELECT id FROM users ORDER BY id LIMIT 1");
    }

    // Every helper runs on the same shared connection the repository uses, so it sees the
    // repository's committed writes.
    void exec(const std::string& sql) {
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::int64_t int_of(const std::string& sql) {
        return shared_.with_connection([&](db::Connection& c) { return db::testing::int_of(c, sql); });
    }
    Store rows(const std::string& sql) {
        return shared_.with_connection([&](db::Connection& c) { return db::testing::texts_of(c, sql); });
    }
    // Returns the new account's id as max(id).
    std::int64_t account(const std::string& name, const std::string& type) {
        exec(fmt::format("INSERT INTO accounts (name, type) VALUES ('{}', '{}')", name, type));
        return int_of("SELECT max(id) FROM accounts");
    }
    // The product goes into SQL and, with the same id, prices and stock, into the fake repository.
    // The register's pricing reads products from that fake.
    std::int64_t product(const std::string& name, std::int64_t price, std::int64_t cost, std::int64_t store,
                         std::int64_t warehouse = 0) {
        exec(fmt::format("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
                         "VALUES ('{}', {}, {}, {}, {})",
                         name, price, cost, store, warehouse));
        const std::int64_t id = int_of("SELECT max(id) FROM products");
        products_.rows[id] = Product{id, std::nullopt, name, price, cost, Currency::USD, store, warehouse, true, true};
        return id;
    }
    // Reads stock_qty for the store or warehouse_qty for the warehouse.
    std::int64_t stock(std::int64_t product_id, FulfillmentLocation where = kStore) {
        return int_of(fmt::format("SELECT {} FROM products WHERE id = {}",
                                  where == kStore ? "stock_qty" : "warehouse_qty", product_id));
    }

    // Every table a sale or a refund writes, row by row, with the id counters.
    Store snapshot() {
        // Each row is prefixed with its table's name. The sqlite_sequence rows follow, so even an
        // insert that was undone but still advanced an AUTOINCREMENT counter would show as a
        // change.
        Store all;
        for (const char* table : {"products", "sales", "sale_items", "stock_movements", "journal_entries",
                                  "journal_lines", "refunds", "refund_items"}) {
            for (auto& row : rows(fmt::format("SELECT * FROM {} ORDER BY id", table))) {
                all.push_back(std::string(table) + ": " + row);
            }
        }
        for (auto& row : rows("SELECT name, seq FROM sqlite_sequence ORDER BY name")) all.push_back("seq: " + row);
        return all;
    }

    // Worked example: Pen 2 × 500 with tax 45 and Ink 4 × 250 with tax 50, discount 100, give
    // subtotal 2000, tax 95 and total 1995. Cost is 800. The debits, 1995 + 100 + 800, equal the
    // credits, 2000 + 95 + 800, both 2895.
    SaleArgs sale_of(std::vector<PricedSaleLine> lines, std::int64_t discount = 0) {
        SaleArgs args;
        args.sale.entry_date = "2024-05-02";
        args.sale.cashier_id = cashier_;
        args.sale.payment_account_id = cash_;
        args.sale.revenue_account_id = revenue_;
        args.sale.discount_cents = discount;
        std::int64_t subtotal = 0;
        std::int64_t cost = 0;
        for (const auto& line : lines) {
            args.sale.items.push_back({line.product_id, line.qty, line.fulfillment_location});
            subtotal += line.unit_price_cents * line.qty;
            cost += line.cost_cents * line.qty;
            args.tax.line_tax_cents.push_back(line.tax_cents);
            args.tax.tax_cents += line.tax_cents;
        }
        // 500 bps is only a label stored when some line has tax. The line taxes are not derived
        // from it.
        args.tax.tax_rate_bps = args.tax.tax_cents > 0 ? 500 : 0;
        args.lines = std::move(lines);
        args.total_cents = subtotal - discount + args.tax.tax_cents;
        args.entry.entry_date = args.sale.entry_date;
        args.entry.memo = "POS sale";
        args.entry.created_by = cashier_;
        // The lines are pushed in the order cash, revenue, discount, tax, cost of goods,
        // inventory. The first test expects exactly this order by id.
        args.journal_lines.push_back(debit_line(cash_, args.total_cents));
        args.journal_lines.push_back(credit_line(revenue_, subtotal));
        if (discount > 0) args.journal_lines.push_back(debit_line(discounts_, discount));
        if (args.tax.tax_cents > 0) args.journal_lines.push_back(credit_line(tax_payable_, args.tax.tax_cents));
        args.journal_lines.push_back(debit_line(cogs_, cost));
        args.journal_lines.push_back(credit_line(inventory_, cost));
        return args;
    }

    // A sale of one store line at the product's own price.
    SaleArgs simple_sale(std::int64_t product_id, std::int64_t qty) {
        // at() throws for an id not created through product().
        const auto& p = products_.rows.at(product_id);
        // One store line at the product's price and cost, with zero line tax.
        return sale_of({{product_id, qty, kStore, p.price_cents, p.cost_cents, 0}});
    }

    // Throws with the repository's message, so a failed setup stops the test visibly.
    std::int64_t recorded(const SaleArgs& args) {
        auto id = args.record(repo_);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    std::int64_t recorded_refund(const RefundArgs& args) {
        auto id = args.record(repo_);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    // Ids come back in ascending order, so [0] is the sale's first stored line.
    std::vector<std::int64_t> sale_item_ids(std::int64_t sale_id) {
        std::vector<std::int64_t> ids;
        for (const auto& id : rows(fmt::format("SELECT id FROM sale_items WHERE sale_id = {} ORDER BY id", sale_id))) {
            ids.push_back(std::stoll(id));
        }
        return ids;
    }

    // The refund's entry reverses the sale's. With gross 1000, discount 5, tax 50 and cost 400,
    // cash is credited 1045. The debits, 1000 + 50 + 400, equal the credits, 1045 + 5 + 400, both
    // 1450.
    RefundArgs refund_of(std::int64_t sale_id, std::vector<RefundedSaleLine> refunded, std::int64_t gross,
                         std::int64_t discount, std::int64_t tax, std::int64_t cost) {
        RefundArgs args;
        args.refund.sale_id = sale_id;
        // Every refund item is given the store location, whatever the line was sold from.
        for (const auto& line : refunded) args.refund.items.push_back({line.product_id, line.qty, kStore});
        args.refund.reason = "damaged";
        args.refund.entry_date = "2024-05-03";
        args.refund.payment_account_id = cash_;
        args.refund.revenue_account_id = revenue_;
        args.refund.discount_account_id = discounts_;
        args.refund.cogs_account_id = cogs_;
        args.refund.inventory_account_id = inventory_;
        args.refund.created_by = cashier_;
        args.entry.entry_date = args.refund.entry_date;
        args.entry.memo = fmt::format("Refund for sale #{}", sale_id);
        args.entry.created_by = cashier_;
        args.journal_lines.push_back(credit_line(cash_, gross - discount + tax));
        args.journal_lines.push_back(debit_line(revenue_, gross));
        if (discount > 0) args.journal_lines.push_back(credit_line(discounts_, discount));
        if (tax > 0) args.journal_lines.push_back(debit_line(tax_payable_, tax));
        args.journal_lines.push_back(credit_line(cogs_, cost));
        args.journal_lines.push_back(debit_line(inventory_, cost));
        args.refunded = std::move(refunded);
        return args;
    }

    // Members are built in declaration order: the folder first, then the fresh database in it,
    // then the repository over that connection.
    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    SalesRepo repo_{shared_};
    testing::FakeProductRepository products_;
    // These ids are filled in by SetUp.
    std::int64_t cash_ = 0, revenue_ = 0, discounts_ = 0, tax_payable_ = 0, cogs_ = 0, inventory_ = 0;
    std::int64_t cashier_ = 0;
};

// ---- Recording a sale ----

TEST_F(SalesRepoTest, SaleStoresItsRowLinesStockMovementsAndEntryTogether) {
    // Pen has store 10 and warehouse 4. Ink has store 3 and warehouse 9.
    const auto pen = product("Pen", 500, 200, 10, 4);
    const auto ink = product("Ink", 250, 100, 3, 9);
    exec("INSERT INTO customers (name, phone) VALUES ('Hodan', '0611')");
    // The lines carry the figures the service priced them with, even though
    // the stored price has moved since.
    exec(fmt::format("UPDATE products SET price_cents = 999, cost_cents = 888 WHERE id = {}", pen));
    // Pen 2 from the store, Ink 4 from the warehouse, discount 100. This is the worked example in
    // sale_of: total 1995, tax 95, cost 800.
    auto args = sale_of({{pen, 2, kStore, 500, 200, 45}, {ink, 4, kWarehouse, 250, 100, 50}}, 100);
    args.sale.customer_id = 1;
    args.sale.payment_method = PaymentMethod::MobileMoney;
    args.sale.currency = Currency::SOS;
    args.entry.currency = Currency::SOS;
    args.sale.reference_number = "MM-77";

    const auto id = recorded(args);

    // The sale row keeps the discount of 100, the tax of 95 at 500 bps, and an unreconciled flag
    // of 0.
    EXPECT_EQ(rows(fmt::format("SELECT sale_date, customer_id, cashier_id, total_cents, currency, payment_method, "
                               "status, reference_number, discount_cents, tax_cents, tax_rate_bps, is_reconciled "
                               "FROM sales WHERE id = {}",
                               id)),
              Store{fmt::format("2024-05-02|1|{}|1995|SOS|mobile_money|completed|MM-77|100|95|500|0", cashier_)});
    // The discount stays on the sale; the stored line totals are undiscounted.
    EXPECT_EQ(rows("SELECT sale_id, product_id, qty, unit_price_cents, line_total_cents, cost_cents, tax_cents, "
                   "fulfillment_location, refunded_qty FROM sale_items ORDER BY id"),
              (Store{fmt::format("{}|{}|2|500|1000|200|45|store|0", id, pen),
                     fmt::format("{}|{}|4|250|1000|100|50|warehouse|0", id, ink)}));
    // Pen's store stock drops from 10 to 8. Ink's warehouse stock drops from 9 to 5.
    EXPECT_EQ(rows("SELECT id, stock_qty, warehouse_qty FROM products ORDER BY id"),
              (Store{fmt::format("{}|8|4", pen), fmt::format("{}|3|5", ink)}));
    // One movement per line, with negative quantities, at the line's location. The movements have
    // no creator.
    EXPECT_EQ(rows("SELECT product_id, qty_change, reason, location, reference_type, reference_id, created_by "
                   "FROM stock_movements ORDER BY id"),
              (Store{fmt::format("{}|-2|sale|store|sale|{}|NULL", pen, id),
                     fmt::format("{}|-4|sale|warehouse|sale|{}|NULL", ink, id)}));

    const auto entry = int_of(fmt::format("SELECT journal_entry_id FROM sales WHERE id = {}", id));
    EXPECT_EQ(rows(fmt::format("SELECT entry_date, memo, currency, source_type, source_id, created_by "
                               "FROM journal_entries WHERE id = {}",
                               entry)),
              Store{fmt::format("2024-05-02|POS sale|SOS|sale|{}|{}", id, cashier_)});
    // The journal lines are stored in the order they were given, six in all, balanced at 2895.
    EXPECT_EQ(rows(fmt::format("SELECT account_id, debit_cents, credit_cents FROM journal_lines "
                               "WHERE entry_id = {} ORDER BY id",
                               entry)),
              (Store{fmt::format("{}|1995|0", cash_), fmt::format("{}|0|2000", revenue_),
                     fmt::format("{}|100|0", discounts_), fmt::format("{}|0|95", tax_payable_),
                     fmt::format("{}|800|0", cogs_), fmt::format("{}|0|800", inventory_)}));
}

// A sale with no customer stores NULL. A reference is stored only when one is given.
TEST_F(SalesRepoTest, WalkInCashSaleStoresNullCustomerAndTheGivenReference) {
    const auto pen = product("Pen", 500, 200, 10);
    auto walk_in = simple_sale(pen, 1);
    auto with_reference = simple_sale(pen, 1);
    with_reference.sale.reference_number = "R-1";
    const auto first = recorded(walk_in);
    const auto second = recorded(with_reference);
    EXPECT_EQ(rows(fmt::format("SELECT customer_id, reference_number FROM sales WHERE id IN ({}, {}) ORDER BY id",
                               first, second)),
              (Store{"NULL|NULL", "NULL|R-1"}));
}

// One case of selling one product from its store and warehouse stock.
struct StockCase {
    const char* name;
    std::int64_t store;
    std::int64_t warehouse;
    std::vector<std::pair<std::int64_t, FulfillmentLocation>> lines;  // quantities of the one product
    // When set, the expected refusal, with the product id filled into {}.
    const char* refusal;  // nullptr when the sale passes; {} is the product id
    std::int64_t store_after;
    std::int64_t warehouse_after;
};

// Each case creates its own product, so earlier cases' stock cannot interfere.
TEST_F(SalesRepoTest, StockIsCheckedAgainPerProductAndLocation) {
    // Lines at one location are summed before the check: 2 + 3 = 5 needs 5, so 4 is refused and 5
    // passes. Store and warehouse are checked separately, so 2 + 3 across both locations passes
    // with exactly 2 and 3 on hand.
    const std::vector<StockCase> cases = {
        {"the whole store stock", 3, 7, {{3, kStore}}, nullptr, 0, 7},
        {"one more than the store has", 3, 0, {{4, kStore}}, "insufficient stock_qty for product {}: have 3, need 4",
         3, 0},
        {"the whole warehouse stock", 6, 5, {{5, kWarehouse}}, nullptr, 6, 0},
        {"a warehouse line beyond the warehouse", 9, 2, {{5, kWarehouse}},
         "insufficient warehouse_qty for product {}: have 2, need 5", 9, 2},
        {"repeated lines summed at one location", 4, 0, {{2, kStore}, {3, kStore}},
         "insufficient stock_qty for product {}: have 4, need 5", 4, 0},
        {"repeated lines within the stock", 5, 0, {{2, kStore}, {3, kStore}}, nullptr, 0, 0},
        {"one product from both locations", 2, 3, {{2, kStore}, {3, kWarehouse}}, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = product(c.name, 100, 10, c.store, c.warehouse);
        std::vector<PricedSaleLine> lines;
        // Every line is the same product at price 100 and cost 10, with no tax.
        for (const auto& [qty, where] : c.lines) lines.push_back({id, qty, where, 100, 10, 0});
        const auto before = snapshot();

        auto result = sale_of(lines).record(repo_);

        if (c.refusal == nullptr) {
            ASSERT_TRUE(result) << result.error().message;
            // Each line gets its own movement, even when two lines share a location.
            EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM stock_movements WHERE product_id = {}", id)),
                      static_cast<std::int64_t>(c.lines.size()));
        } else {
            ASSERT_FALSE(result);
            // fmt::runtime is needed because the format string is only known at run time.
            EXPECT_EQ(result.error(), CoreError::invalid_input(fmt::format(fmt::runtime(c.refusal), id)));
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_EQ(stock(id, kStore), c.store_after);
        EXPECT_EQ(stock(id, kWarehouse), c.warehouse_after);
    }
}

// Products A and B have enough stock, but C has 1 of the 2 asked. The refusal must leave no trace
// of A's or B's lines.
TEST_F(SalesRepoTest, ThirdLineShortOfStockStoresNothingOfTheFirstTwo) {
    const auto a = product("A", 100, 10, 5);
    const auto b = product("B", 100, 10, 5);
    const auto c = product("C", 100, 10, 1);
    const auto before = snapshot();
    auto result = sale_of({{a, 1, kStore, 100, 10, 0}, {b, 1, kStore, 100, 10, 0}, {c, 2, kStore, 100, 10, 0}})
                      .record(repo_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, fmt::format("insufficient stock_qty for product {}: have 1, need 2", c));
    EXPECT_EQ(snapshot(), before);
}

// One way a sale can fail partway through. Either a trigger is injected, or the args are altered
// before recording.
struct SaleFailureCase {
    const char* name;
    const char* setup;  // a fault to inject, or nullptr; {} is the second product's id
    std::function<void(SaleArgs&)> change;
    const char* message;
};

TEST_F(SalesRepoTest, SaleFailingHalfWayLeavesEveryTableUnchanged) {
    const auto pen = product("Pen", 500, 200, 10);
    const auto ink = product("Ink", 250, 100, 10);
    // One sale already stored, so "unchanged" covers existing rows too.
    recorded(simple_sale(pen, 1));
    // The triggers use all three SQLite kinds: ABORT undoes the failing statement, FAIL keeps what
    // that statement had already done, and ROLLBACK ends the whole transaction. Each must still
    // leave every table unchanged. The journal-line trigger fires on the first credit line, the
    // revenue line, so the entry and the cash debit are already written. The altered-args cases
    // fail in the database or in a lookup.
    const std::vector<SaleFailureCase> cases = {
        {"the second line's insert",
         "CREATE TRIGGER fault BEFORE INSERT ON sale_items WHEN NEW.product_id = {} "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, "injected failure"},
        {"a stock change, undone by the engine itself",
         "CREATE TRIGGER fault BEFORE UPDATE OF stock_qty ON products WHEN NEW.id = {} "
         "BEGIN SELECT RAISE(ROLLBACK, 'injected failure'); END",
         nullptr, "injected failure"},
        {"the second stock movement",
         "CREATE TRIGGER fault BEFORE INSERT ON stock_movements WHEN NEW.product_id = {} "
         "BEGIN SELECT RAISE(FAIL, 'injected failure'); END",
         nullptr, "injected failure"},
        {"a journal line after the entry",
         "CREATE TRIGGER fault BEFORE INSERT ON journal_lines WHEN NEW.credit_cents > 0 "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, "injected failure"},
        {"the link from the sale to its entry",
         "CREATE TRIGGER fault BEFORE UPDATE OF journal_entry_id ON sales "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, "injected failure"},
        {"a product that no longer exists", nullptr, [](SaleArgs& a) { a.lines[1].product_id = 999; },
         "Query returned no rows"},
        {"an unknown cashier", nullptr, [](SaleArgs& a) { a.sale.cashier_id = 999; },
         "FOREIGN KEY constraint failed"},
        {"a negative total", nullptr, [](SaleArgs& a) { a.total_cents = -1; },
         "CHECK constraint failed: total_cents >= 0"},
        {"a line of no units", nullptr, [](SaleArgs& a) { a.lines[1].qty = 0; },
         "CHECK constraint failed: qty > 0"},
        {"an account that does not exist", nullptr,
         [](SaleArgs& a) { a.journal_lines.back().account_id = 999; }, "FOREIGN KEY constraint failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The triggers single out Ink, the second line, so Pen's rows are already written when the
        // fault fires.
        if (c.setup) exec(fmt::format(fmt::runtime(c.setup), ink));
        auto args = sale_of({{pen, 2, kStore, 500, 200, 0}, {ink, 3, kStore, 250, 100, 0}});
        if (c.change) c.change(args);
        const auto before = snapshot();

        auto result = args.record(repo_);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), CoreError::repository(c.message));
        EXPECT_EQ(snapshot(), before);
        // IF EXISTS is needed because most cases create no trigger. Dropping it keeps each case
        // independent.
        exec("DROP TRIGGER IF EXISTS fault");
    }
    // The connection is left usable: no transaction stays open.
    EXPECT_TRUE(simple_sale(ink, 1).record(repo_));
}

// The sale lists two items but carries one priced line. The mismatch is refused as invalid input
// before anything is written.
TEST_F(SalesRepoTest, PricedLinesThatDoNotMatchTheItemsAreRefused) {
    const auto pen = product("Pen", 500, 200, 10);
    auto args = simple_sale(pen, 1);
    args.sale.items.push_back({pen, 1, kStore});
    const auto before = snapshot();
    auto result = args.record(repo_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::invalid_input("the priced lines do not match the sale's items"));
    EXPECT_EQ(snapshot(), before);
}

// ---- Refunds ----

TEST_F(SalesRepoTest, RefundStoresItsRowItemsStockMovementsEntryAndRaisesOnlyItsLine) {
    // Pen has 10 in the store and 10 in the warehouse.
    const auto pen = product("Pen", 500, 200, 10, 10);
    // The same product on two lines: the refund is allocated to the second.
    const auto sale = recorded(sale_of({{pen, 2, kStore, 500, 200, 50}, {pen, 3, kWarehouse, 500, 200, 75}}, 100));
    const auto lines = sale_item_ids(sale);

    // Refunding 2 from the warehouse line: 1000 - 5 + 50 gives a stored total of 1045.
    const auto id = recorded_refund(refund_of(sale, {{lines[1], pen, 2}}, 1000, 5, 50, 400));

    EXPECT_EQ(rows(fmt::format("SELECT sale_id, refund_date, reason, created_by, gross_cents, discount_cents, "
                               "tax_cents, total_cents FROM refunds WHERE id = {}",
                               id)),
              Store{fmt::format("{}|2024-05-03|damaged|{}|1000|5|50|1045", sale, cashier_)});
    EXPECT_EQ(rows("SELECT refund_id, product_id, qty FROM refund_items"), Store{fmt::format("{}|{}|2", id, pen)});
    // Only the second line's refunded quantity rises, even though both lines are the same product.
    EXPECT_EQ(rows("SELECT refunded_qty FROM sale_items ORDER BY id"), (Store{"0", "2"}));
    // Sold from the warehouse, returned to the store.
    EXPECT_EQ(stock(pen, kStore), 10);
    // The sale took 3 from the warehouse, leaving 7. The store's stock is back to 10 after the
    // sale's 2 and the refund's 2.
    EXPECT_EQ(stock(pen, kWarehouse), 7);
    EXPECT_EQ(rows("SELECT product_id, qty_change, reason, location, reference_type, reference_id FROM "
                   "stock_movements WHERE reason = 'refund'"),
              Store{fmt::format("{}|2|refund|store|refund|{}", pen, id)});
    const auto entry = int_of(fmt::format("SELECT journal_entry_id FROM refunds WHERE id = {}", id));
    EXPECT_EQ(rows(fmt::format("SELECT memo, source_type, source_id FROM journal_entries WHERE id = {}", entry)),
              Store{fmt::format("Refund for sale #{}|refund|{}", sale, id)});
    // The refund's entry holds the six lines refund_of builds.
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM journal_lines WHERE entry_id = {}", entry)), 6);
}

// One set of refund figures and the totals expected in the refunds row.
struct AmountCase {
    const char* name;
    std::int64_t gross, discount, tax;
    bool no_discount_account;
    const char* stored;  // gross|discount|tax|total
};

// Each case has its own product with cost 0, so the cost lines carry 0. The stored gross,
// discount, tax and total must agree with the journal lines built from the case's figures.
TEST_F(SalesRepoTest, RefundAmountsAreReadOffTheJournalLines) {
    const std::vector<AmountCase> cases = {
        {"neither discount nor tax", 1000, 0, 0, false, "1000|0|0|1000"},
        {"discount and tax", 1000, 5, 50, false, "1000|5|50|1045"},
        {"tax without a discount account", 1000, 0, 50, true, "1000|0|50|1050"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pen = product(c.name, 500, 0, 5);
        const auto sale = recorded(sale_of({{pen, 2, kStore, 500, 0, 0}}));
        auto args = refund_of(sale, {{sale_item_ids(sale)[0], pen, 2}}, c.gross, c.discount, c.tax, 0);
        // With no discount account and no discount, refund_of adds no discount line. The total is
        // 1000 + 50 = 1050.
        if (c.no_discount_account) args.refund.discount_account_id = 0;
        const auto id = recorded_refund(args);
        EXPECT_EQ(rows(fmt::format("SELECT gross_cents, discount_cents, tax_cents, total_cents FROM refunds "
                                   "WHERE id = {}",
                                   id)),
                  Store{c.stored});
    }
}

// Refunds of 1 and then 2 against a line of 3 add up to 3 on the line. The store's stock returns
// from 7 to 10.
TEST_F(SalesRepoTest, RefundsAddUpOnTheLineAndStopAtWhatItSold) {
    const auto pen = product("Pen", 500, 200, 10);
    const auto sale = recorded(simple_sale(pen, 3));
    const auto line = sale_item_ids(sale)[0];
    recorded_refund(refund_of(sale, {{line, pen, 1}}, 500, 0, 0, 200));
    recorded_refund(refund_of(sale, {{line, pen, 2}}, 1000, 0, 0, 400));
    EXPECT_EQ(int_of(fmt::format("SELECT refunded_qty FROM sale_items WHERE id = {}", line)), 3);
    EXPECT_EQ(stock(pen), 10);

    const auto before = snapshot();
    auto again = refund_of(sale, {{line, pen, 1}}, 500, 0, 0, 200).record(repo_);
    ASSERT_FALSE(again);
    // A third refund finds 0 left and is refused without writing anything.
    EXPECT_EQ(again.error(), CoreError::invalid_input(
                                 fmt::format("cannot refund 1 of product {} — only 0 remain refundable", pen)));
    EXPECT_EQ(snapshot(), before);
}

// One way a refund can be refused or fail.
struct RefundFailureCase {
    const char* name;
    const char* setup;  // a fault to inject, or nullptr; {} is the product id
    std::function<void(RefundArgs&, std::int64_t other_sale_line)> change;
    CoreError error;  // {} in the message is the product id
};

// Pen's sale of 4 already has 1 refunded, so 3 remain. A second sale of the same product supplies
// a line that belongs to another sale.
TEST_F(SalesRepoTest, RefusedOrFailingRefundLeavesEveryTableUnchanged) {
    const auto pen = product("Pen", 500, 200, 20);
    const auto sale = recorded(simple_sale(pen, 4));
    const auto line = sale_item_ids(sale)[0];
    const auto other_line = sale_item_ids(recorded(simple_sale(pen, 4)))[0];
    recorded_refund(refund_of(sale, {{line, pen, 1}}, 500, 0, 0, 200));
    // Quantities are summed per line before the check, so naming the line twice with 2 each asks
    // for 4 against 3. Zero units is refused with the same message form. A line of another sale,
    // or a line under a different product, finds no row. A creator of 0 fails the foreign key. The
    // injected triggers cover each write of the refund in turn.
    const std::vector<RefundFailureCase> cases = {
        {"more than remains on the line", nullptr, [](RefundArgs& a, std::int64_t) { a.refunded[0].qty = 4; },
         CoreError::invalid_input("cannot refund 4 of product {} — only 3 remain refundable")},
        {"the line named twice beyond what remains", nullptr,
         [](RefundArgs& a, std::int64_t) { a.refunded.push_back(a.refunded[0]); },
         CoreError::invalid_input("cannot refund 4 of product {} — only 3 remain refundable")},
        {"no units", nullptr, [](RefundArgs& a, std::int64_t) { a.refunded[0].qty = 0; },
         CoreError::invalid_input("cannot refund 0 of product {} — only 3 remain refundable")},
        {"a line of another sale", nullptr,
         [](RefundArgs& a, std::int64_t other) { a.refunded[0].sale_item_id = other; },
         CoreError::repository("Query returned no rows")},
        {"a line under another product", nullptr,
         [](RefundArgs& a, std::int64_t) { a.refunded[0].product_id += 1; },
         CoreError::repository("Query returned no rows")},
        {"an unknown user", nullptr, [](RefundArgs& a, std::int64_t) { a.refund.created_by = 0; },
         CoreError::repository("FOREIGN KEY constraint failed")},
        {"the item insert",
         "CREATE TRIGGER fault BEFORE INSERT ON refund_items WHEN NEW.product_id = {} "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, CoreError::repository("injected failure")},
        {"the restock, undone by the engine itself",
         "CREATE TRIGGER fault BEFORE UPDATE OF stock_qty ON products WHEN NEW.id = {} "
         "BEGIN SELECT RAISE(ROLLBACK, 'injected failure'); END",
         nullptr, CoreError::repository("injected failure")},
        {"the raised refunded quantity",
         "CREATE TRIGGER fault BEFORE UPDATE OF refunded_qty ON sale_items WHEN NEW.product_id = {} "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, CoreError::repository("injected failure")},
        {"a journal line after the entry",
         "CREATE TRIGGER fault BEFORE INSERT ON journal_lines WHEN NEW.debit_cents > 0 "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, CoreError::repository("injected failure")},
        {"the link from the refund to its entry",
         "CREATE TRIGGER fault BEFORE UPDATE OF journal_entry_id ON refunds "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
         nullptr, CoreError::repository("injected failure")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) exec(fmt::format(fmt::runtime(c.setup), pen));
        auto args = refund_of(sale, {{line, pen, 2}}, 1000, 0, 0, 400);
        if (c.change) c.change(args, other_line);
        const auto before = snapshot();

        auto result = args.record(repo_);

        ASSERT_FALSE(result);
        auto expected = c.error;
        // The product id fills {} in the expected message. Messages without {} are left unchanged.
        expected.message = fmt::format(fmt::runtime(expected.message), pen);
        EXPECT_EQ(result.error(), expected);
        EXPECT_EQ(snapshot(), before);
        exec("DROP TRIGGER IF EXISTS fault");
    }
    // After every failed case, all 3 remaining units can still be refunded, so nothing from those
    // cases was kept.
    EXPECT_TRUE(refund_of(sale, {{line, pen, 3}}, 1500, 0, 0, 600).record(repo_));
}

// ---- Two registers at once ----

TEST_F(SalesRepoTest, TwoRegistersRacingForTheLastUnitsSellThemOnce) {
    // Ten rounds give the two threads more than one chance to interleave. Each round uses a fresh
    // product with exactly 3 units.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const auto pen = product(fmt::format("Pen {}", round), 500, 200, 3);
        const auto args = simple_sale(pen, 3);
        // One slot per thread, each overwritten only by its own thread.
        std::vector<Result<std::int64_t>> results(2, Result<std::int64_t>(0));
        // The latch holds both threads until both are ready, so the two records start together.
        std::latch start(2);
        std::vector<std::thread> registers;
        for (std::size_t i = 0; i < 2; ++i) {
            registers.emplace_back([&, i] {
                SalesRepo own(shared_);  // each register has its own repository over the one connection
                start.arrive_and_wait();
                results[i] = args.record(own);
            });
        }
        for (auto& t : registers) t.join();

        // Exactly one of the two sales must succeed.
        const int sold = static_cast<int>(results[0].has_value()) + static_cast<int>(results[1].has_value());
        ASSERT_EQ(sold, 1);
        // Whichever result failed is the refused one.
        const auto& refused = results[0] ? results[1] : results[0];
        // The loser sees 0 left, so its stock check ran after the winner's sale was committed.
        EXPECT_EQ(refused.error(), CoreError::invalid_input(
                                       fmt::format("insufficient stock_qty for product {}: have 0, need 3", pen)));
        EXPECT_EQ(stock(pen), 0);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM sale_items WHERE product_id = {}", pen)), 1);
    }
}

// A checkout whose answer was lost is sent again while the first copy is
// still running: with stock enough for both, the key alone keeps it one sale.
TEST_F(SalesRepoTest, TwoCopiesOfOneCheckoutRacingRecordOneSale) {
    // With 6 units, stock would allow both sales, so only the shared idempotency key can keep this
    // to one sale.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const auto pen = product(fmt::format("Ink {}", round), 500, 200, 6);
        auto args = simple_sale(pen, 3);
        args.sale.idempotency_key = fmt::format("order-{}", round);
        std::vector<Result<std::int64_t>> results(2, Result<std::int64_t>(0));
        std::latch start(2);
        std::vector<std::thread> registers;
        for (std::size_t i = 0; i < 2; ++i) {
            registers.emplace_back([&, i] {
                SalesRepo own(shared_);
                start.arrive_and_wait();
                results[i] = args.record(own);
            });
        }
        for (auto& t : registers) t.join();

        ASSERT_TRUE(results[0].has_value() && results[1].has_value());
        // Both copies get the same sale id.
        EXPECT_EQ(*results[0], *results[1]);
        // 6 - 3 = 3: stock was taken once.
        EXPECT_EQ(stock(pen), 3);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM sale_items WHERE product_id = {}", pen)), 1);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM journal_entries WHERE source_type = 'sale' AND source_id = {}",
                                     *results[0])),
                  1);
        // A separate repository over the same connection reads the key back to the sale both
        // copies got.
        SalesRepo repo(shared_);
        const auto found = repo.find_sale_by_key(*args.sale.idempotency_key);
        ASSERT_TRUE(found.has_value() && found->has_value());
        EXPECT_EQ((*found)->sale_id, *results[0]);
    }
}

// What the key recorded is read back as stored, lines in the order they were
// written, so a copy can be compared with the order it came from.
TEST_F(SalesRepoTest, TheKeyFindsTheOrderItRecorded) {
    const auto lamp = product("Lamp", 1200, 700, 4, 2);
    const auto oil = product("Oil", 350, 100, 9);
    // The lines are Oil then Lamp, with a discount of 100, so the read-back must keep that order
    // and figure.
    auto args = sale_of({{oil, 2, kStore, 350, 100, 0}, {lamp, 1, kWarehouse, 1200, 700, 0}}, 100);
    args.sale.payment_method = PaymentMethod::MobileMoney;
    args.sale.reference_number = "061 555";
    args.sale.idempotency_key = "order-5a";
    const auto sale_id = recorded(args);

    const auto found = repo_.find_sale_by_key("order-5a");
    ASSERT_TRUE(found.has_value()) << found.error().message;
    // The recorded order holds the items as written, with location, the payment method, the
    // reference and the discount, so a resent copy can be compared field by field.
    EXPECT_EQ(*found, (RecordedOrder{.sale_id = sale_id,
                                     .customer_id = std::nullopt,
                                     .items = {{oil, 2, kStore}, {lamp, 1, kWarehouse}},
                                     .payment_method = PaymentMethod::MobileMoney,
                                     .reference_number = "061 555",
                                     .discount_cents = 100}));
    // An unknown key is a successful read with no result, not an error.
    const auto none = repo_.find_sale_by_key("order-5b");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, std::nullopt);
}

// The service's look-up may find nothing while another copy is being
// recorded; storage alone then stands between a changed order and the sale
// its key already holds, and refuses it with every table as it was.
TEST_F(SalesRepoTest, AChangedOrderUnderARecordedKeyIsRefusedInsideTheWrite) {
    const auto lamp = product("Lamp", 1200, 700, 5);
    const auto oil = product("Oil", 350, 100, 5);
    auto first = simple_sale(lamp, 1);
    first.sale.idempotency_key = "order-lost";
    const auto sale_id = recorded(first);

    // Same key, but an extra Oil line, so the order no longer matches what the key recorded.
    auto changed = sale_of({{lamp, 1, kStore, 1200, 700, 0}, {oil, 1, kStore, 350, 100, 0}});
    changed.sale.idempotency_key = "order-lost";
    const auto before = snapshot();
    const auto refused = changed.record(repo_);
    ASSERT_FALSE(refused.has_value());
    // display() puts the error kind's prefix before the message.
    EXPECT_EQ(refused.error().display(),
              fmt::format("invalid input: this checkout was already recorded as sale {}; the order has changed since",
                          sale_id));
    EXPECT_EQ(snapshot(), before);

    // The copy as it was sent still gets its sale.
    EXPECT_EQ(first.record(repo_), sale_id);
    // Sending the identical order again returns the existing sale id and writes nothing.
    EXPECT_EQ(snapshot(), before);
}

// Two refunds of the last refundable unit race. Only one may raise refunded_qty and restock.
TEST_F(SalesRepoTest, TwoRefundsRacingForTheLastUnitRefundItOnce) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const auto pen = product(fmt::format("Pen {}", round), 500, 200, 1);
        const auto sale = recorded(simple_sale(pen, 1));
        const auto args = refund_of(sale, {{sale_item_ids(sale)[0], pen, 1}}, 500, 0, 0, 200);
        std::vector<Result<std::int64_t>> results(2, Result<std::int64_t>(0));
        std::latch start(2);
        std::vector<std::thread> terminals;
        for (std::size_t i = 0; i < 2; ++i) {
            terminals.emplace_back([&, i] {
                SalesRepo own(shared_);
                start.arrive_and_wait();
                results[i] = args.record(own);
            });
        }
        for (auto& t : terminals) t.join();

        const int refunded = static_cast<int>(results[0].has_value()) + static_cast<int>(results[1].has_value());
        ASSERT_EQ(refunded, 1);
        const auto& refused = results[0] ? results[1] : results[0];
        // The loser finds 0 units left to refund, so its check ran after the winner committed.
        EXPECT_EQ(refused.error(), CoreError::invalid_input(
                                       fmt::format("cannot refund 1 of product {} — only 0 remain refundable", pen)));
        // The sale's 1 unit came back once, so stock is back to 1.
        EXPECT_EQ(stock(pen), 1);
        EXPECT_EQ(int_of(fmt::format("SELECT refunded_qty FROM sale_items WHERE sale_id = {}", sale)), 1);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM refunds WHERE sale_id = {}", sale)), 1);
    }
}

// ---- Reading sales back ----

TEST_F(SalesRepoTest, SaleDetailHasItsLinesInStoredOrderAndItsRefundsNewestFirst) {
    // Alpha sorts before Zeta by name, but the detail must list lines in stored order, Zeta first.
    const auto zeta = product("Zeta", 300, 100, 10);
    const auto alpha = product("Alpha", 200, 50, 10);
    const auto sale = recorded(sale_of({{zeta, 2, kStore, 300, 100, 30}, {alpha, 1, kStore, 200, 50, 10}}));
    const auto lines = sale_item_ids(sale);

    auto fresh = repo_.get_sale_detail(sale);
    // A sale with no refunds reports refunds as nullopt. list_refunds, by contrast, gives an empty
    // list.
    ASSERT_TRUE(fresh && *fresh);
    EXPECT_EQ((*fresh)->refunds, std::nullopt);

    // The first two refunds share refund_of's date of 2024-05-03. The third is dated 2024-05-09.
    const auto first = recorded_refund(refund_of(sale, {{lines[0], zeta, 1}}, 300, 0, 15, 100));
    const auto second = recorded_refund(refund_of(sale, {{lines[1], alpha, 1}}, 200, 0, 10, 50));
    auto later = refund_of(sale, {{lines[0], zeta, 1}}, 300, 0, 15, 100);
    later.entry.entry_date = "2024-05-09";
    const auto third = recorded_refund(later);
    // The rename comes after the sale, and the detail shows the new name, so names are read from
    // the current product rather than stored on the line.
    exec(fmt::format("UPDATE products SET name = 'Zeta renamed' WHERE id = {}", zeta));

    auto detail = repo_.get_sale_detail(sale);
    ASSERT_TRUE(detail) << detail.error().message;
    ASSERT_TRUE(*detail);
    const SaleDetail& d = **detail;
    EXPECT_EQ(d.id, sale);
    EXPECT_EQ(d.sale_date, "2024-05-02");
    EXPECT_EQ(d.cashier_id, cashier_);
    EXPECT_EQ(d.customer_id, std::nullopt);
    // 2 × 300 + 200 = 800, plus tax 30 + 10, gives 840.
    EXPECT_EQ(d.total_cents, 840);
    EXPECT_EQ(d.tax_cents, 40);
    EXPECT_EQ(d.tax_rate_bps, 500);
    // The seventh figure follows the refunds: Zeta's line had 2 refunded and Alpha's 1. The last
    // figure is each line's sale_items id.
    EXPECT_EQ(d.items, (std::vector<SaleDetailItem>{{zeta, "Zeta renamed", 2, 300, 600, 100, 2, 30, lines[0]},
                                                   {alpha, "Alpha", 1, 200, 200, 50, 1, 10, lines[1]}}));
    ASSERT_TRUE(d.refunds);
    std::vector<std::int64_t> order;
    for (const auto& r : *d.refunds) order.push_back(r.id);
    // Newest first: the 2024-05-09 refund leads. The two on 2024-05-03 follow with the
    // later-recorded one first.
    EXPECT_EQ(order, (std::vector<std::int64_t>{third, second, first}));
    const Refund& newest = d.refunds->front();
    EXPECT_EQ(newest.refund_date, "2024-05-09");
    EXPECT_EQ(newest.reason, "damaged");
    EXPECT_EQ(newest.items, (std::vector<RefundItem>{{zeta, "Zeta renamed", 1}}));
    // 300 gross plus 15 tax gives 315.
    EXPECT_EQ(newest.total_cents, 315);
    EXPECT_TRUE(newest.journal_entry_id);

    auto listed = repo_.list_refunds(sale);
    ASSERT_TRUE(listed);
    // list_refunds gives the same list, in the same order, as the detail.
    EXPECT_EQ(*listed, *d.refunds);
}

// A sale id that does not exist gives an empty result from both reads, not an error.
TEST_F(SalesRepoTest, ReadsOfAMissingSaleOrRefundlessSaleAreEmpty) {
    auto detail = repo_.get_sale_detail(42);
    ASSERT_TRUE(detail);
    EXPECT_EQ(*detail, std::nullopt);
    auto refunds = repo_.list_refunds(42);
    ASSERT_TRUE(refunds);
    EXPECT_TRUE(refunds->empty());
}

// Each case stores a value outside its column's allowed set.
TEST_F(SalesRepoTest, StoredTextOutsideItsSetFailsTheDetail) {
    const auto pen = product("Pen", 500, 200, 10);
    const struct {
        const char* column;
        const char* text;
        const char* message;
    } cases[] = {
        {"currency", "EUR", "unknown currency: EUR"},
        {"payment_method", "card", "unknown payment method: card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const auto sale = recorded(simple_sale(pen, 1));
        // Turning off CHECK enforcement lets the bad text be stored. The detail read then fails
        // with a repository error naming it.
        exec(fmt::format("PRAGMA ignore_check_constraints = ON; UPDATE sales SET {} = '{}' WHERE id = {}; "
                         "PRAGMA ignore_check_constraints = OFF",
                         c.column, c.text, sale));
        auto detail = repo_.get_sale_detail(sale);
        ASSERT_FALSE(detail);
        EXPECT_EQ(detail.error(), CoreError::repository(c.message));
    }
}

// A search by total and creation-time bounds, with the expected rows given by position.
struct SearchCase {
    const char* name;
    std::optional<std::int64_t> total;
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::vector<int> expected;  // positions in the stored list below
};

// The five creation times straddle the start and end of 2024-05-02. Sales 0, 2 and 4 belong to
// customer 1.
TEST_F(SalesRepoTest, SearchFiltersByTotalAndCreationTimeNewestFirst) {
    exec("INSERT INTO customers (name, phone) VALUES ('Hodan', '0611')");
    // total, creation time, customer
    const std::vector<std::tuple<std::int64_t, const char*, const char*>> stored = {
        {1045, "2024-05-01 09:00:00", "1"},    {1045, "2024-05-02 00:00:00", "NULL"},
        {999, "2024-05-02 13:30:00", "1"},     {1045, "2024-05-02 23:59:59", "NULL"},
        {1045, "2024-05-03 00:00:00", "1"},
    };
    std::vector<std::int64_t> ids;
    for (const auto& [total, created, customer] : stored) {
        exec(fmt::format("INSERT INTO sales (cashier_id, total_cents, payment_method, created_at, customer_id) "
                         "VALUES ({}, {}, 'cash', '{}', {})",
                         cashier_, total, created, customer));
        ids.push_back(int_of("SELECT max(id) FROM sales"));
    }
    // A bare end date includes the whole day up to 23:59:59 but not 05-03 00:00:00. An end with a
    // time of day cuts at that time, so 13:30 is excluded. Results come newest first by creation
    // time.
    const std::vector<SearchCase> cases = {
        {"no filter", {}, {}, {}, {4, 3, 2, 1, 0}},
        {"a total", 1045, {}, {}, {4, 3, 1, 0}},
        {"a bare end date takes in that whole day", {}, {}, "2024-05-02", {3, 2, 1, 0}},
        {"one day by both bounds", {}, "2024-05-02", "2024-05-02", {3, 2, 1}},
        {"an end time of day", {}, {}, "2024-05-02 13:00:00", {1, 0}},
        {"all three", 1045, "2024-05-02", "2024-05-02", {3, 1}},
        {"nothing matches", 5, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = repo_.search_sales(c.total, c.start, c.end);
        ASSERT_TRUE(found) << found.error().message;
        std::vector<SaleSummary> expected;
        for (int at : c.expected) {
            const auto& [total, created, customer] = stored[static_cast<std::size_t>(at)];
            // Customer 1's name, Hodan, is expected. Sales with no customer expect nullopt.
            expected.push_back({ids[static_cast<std::size_t>(at)], created, total,
                                std::string(customer) == "1" ? std::optional<std::string>("Hodan") : std::nullopt});
        }
        EXPECT_EQ(*found, expected);
    }
}

TEST_F(SalesRepoTest, SearchReturnsTheFiftyNewest) {
    // 55 sales one second apart, from 10:00:00 to 10:00:54.
    for (int i = 0; i < 55; ++i) {
        exec(fmt::format("INSERT INTO sales (cashier_id, total_cents, payment_method, created_at) "
                         "VALUES ({}, 100, 'cash', '2024-05-01 10:00:{:02}')",
                         cashier_, i));
    }
    auto found = repo_.search_sales(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(found);
    // Only the 50 newest come back, from second 54 down to second 05.
    ASSERT_EQ(found->size(), 50U);
    EXPECT_EQ(found->front().entry_date, "2024-05-01 10:00:54");
    EXPECT_EQ(found->back().entry_date, "2024-05-01 10:00:05");
}

TEST_F(SalesRepoTest, SearchTextIsBoundNotSpliced) {
    // Both bounds hold SQL-looking text. Bound as values, they match nothing, and the sales table
    // is still there afterwards.
    auto found = repo_.search_sales(std::nullopt, "' OR 1=1 --", "x'); DROP TABLE sales; --");
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_TRUE(found->empty());
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sales'"), 1);
}

// ---- Through the register's own pricing ----

TEST_F(SalesRepoTest, StoredLinesAddUpToTheSaleItsEntryAndItsRefunds) {
    // Prices of 333 and 199 with a discount of 101 do not split evenly across the lines. The sums
    // checked below must still tie up exactly.
    const auto pen = product("Pen", 333, 120, 10);
    const auto ink = product("Ink", 199, 80, 10, 10);
    NewSaleInput input;
    input.entry_date = "2024-05-02";
    input.cashier_id = cashier_;
    // Pen appears on two lines, 3 units and 1 unit. Ink comes from the warehouse.
    input.items = {{pen, 3, kStore}, {ink, 2, kWarehouse}, {pen, 1, kStore}};
    input.payment_account_id = cash_;
    input.revenue_account_id = revenue_;
    input.cogs_account_id = cogs_;
    input.inventory_account_id = inventory_;
    input.discount_account_id = discounts_;
    input.discount_cents = 101;
    auto sale = pos_service::record_sale(products_, repo_, input, 750, tax_payable_);
    ASSERT_TRUE(sale) << sale.error().message;

    // Runs a query with the new sale's id put into {}.
    const auto one = [&](const std::string& sql) { return rows(fmt::format(fmt::runtime(sql), *sale)); };
    // Undiscounted line totals add up to the subtotal, the line taxes to the tax.
    EXPECT_EQ(one("SELECT SUM(line_total_cents), SUM(tax_cents) FROM sale_items WHERE sale_id = {}"),
              one("SELECT total_cents + discount_cents - tax_cents, tax_cents FROM sales WHERE id = {}"));
    // The entry takes the total from the customer and the lines' cost out of inventory.
    EXPECT_EQ(one("SELECT jl.account_id, jl.debit_cents FROM journal_lines jl JOIN sales s "
                  "ON jl.entry_id = s.journal_entry_id WHERE s.id = {} AND jl.debit_cents > 0 ORDER BY jl.id"),
              (Store{fmt::format("{}|{}", cash_, int_of(fmt::format("SELECT total_cents FROM sales WHERE id = {}",
                                                                     *sale))),
                     fmt::format("{}|101", discounts_),
                     fmt::format("{}|{}", cogs_,
                                 int_of(fmt::format("SELECT SUM(cost_cents * qty) FROM sale_items WHERE sale_id = {}",
                                                    *sale)))}));

    NewRefundInput refund;
    refund.sale_id = *sale;
    refund.entry_date = "2024-05-03";
    refund.payment_account_id = cash_;
    refund.revenue_account_id = revenue_;
    refund.discount_account_id = discounts_;
    refund.cogs_account_id = cogs_;
    refund.inventory_account_id = inventory_;
    refund.created_by = cashier_;
    // Part, then the rest: together they give back exactly what the sale took.
    for (const auto& items : std::vector<std::vector<RefundLineItemInput>>{
             {{pen, 2, kStore}}, {{pen, 2, kStore}, {ink, 2, kStore}}}) {
        // The first refund takes 2 Pens. The second takes the other 2 Pens and both Inks,
        // returning everything sold. The 4 Pens are drawn 3 from the first Pen line and 1 from the
        // third.
        refund.items = items;
        auto done = pos_service::record_refund(repo_, refund, tax_payable_);
        ASSERT_TRUE(done) << done.error().message;
    }
    EXPECT_EQ(one("SELECT SUM(total_cents), SUM(tax_cents), SUM(discount_cents) FROM refunds WHERE sale_id = {}"),
              one("SELECT total_cents, tax_cents, discount_cents FROM sales WHERE id = {}"));
    // Every line ends fully refunded: 3 of 3, 2 of 2, 1 of 1.
    EXPECT_EQ(rows("SELECT qty, refunded_qty FROM sale_items ORDER BY id"), (Store{"3|3", "2|2", "1|1"}));
    EXPECT_EQ(stock(pen), 10);
    EXPECT_EQ(stock(ink), 12);
    // Ink was sold from the warehouse, 10 to 8, and refunded to the store, 10 to 12. Pen's store
    // stock is back to 10.
    EXPECT_EQ(stock(ink, kWarehouse), 8);
}

}  // namespace
}  // namespace shop
