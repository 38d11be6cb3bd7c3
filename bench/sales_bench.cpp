// Times recording sales through SalesRepo on a shop of 100,000 products, and
// beside it the same rows written by hand-rolled SQLite transactions with
// statements prepared once: the floor the repository is measured against.
// The two run interleaved, sale by sale, on two databases opened alike.
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "repositories/sales_repo.hpp"

namespace {

using namespace shop;
using Stopwatch = std::chrono::steady_clock;

// Ids run from 1 to product_count after seeding, and make_sales draws ids as next() %
// product_count + 1, so every drawn id names an existing product.
constexpr std::int64_t product_count = 100'000;
// With lines_per_sale this makes 60,000 sale lines per database.
constexpr int sale_count = 20'000;
constexpr int lines_per_sale = 3;

// std::exit skips main's removal of the temporary folder, so a failed run leaves both databases on
// disk.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "sales_bench: %s\n", what.c_str());
    std::exit(1);
}

// The if constexpr lets one template take Result<void> calls such as execute_batch, which give
// nothing back, as well as calls that give a value.
template <typename T>
T must(Result<T> result, const char* what) {
    if (!result) fail(fmt::format("{}: {}", what, result.error().message));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Row ids of the five seeded accounts, filled by seed and used to build every sale's journal
// lines.
struct Accounts {
    std::int64_t cash = 0, revenue = 0, tax_payable = 0, cogs = 0, inventory = 0;
};

// Accounts and products, one transaction; every product has stock enough in
// both places for the whole run.
Accounts seed(db::Connection& connection) {
    // One explicit transaction around all 100,005 inserts makes seeding a single commit instead of
    // one per row.
    must(connection.execute_batch("BEGIN"), "begin seed");
    Accounts accounts;
    // Each pair points at the Accounts field to fill and gives the account type. Their order fixes
    // the names "Account 1" to "Account 5". Cash and inventory are both assets.
    const std::array<std::pair<std::int64_t*, const char*>, 5> wanted = {{{&accounts.cash, "asset"},
                                                                          {&accounts.revenue, "income"},
                                                                          {&accounts.tax_payable, "liability"},
                                                                          {&accounts.cogs, "expense"},
                                                                          {&accounts.inventory, "asset"}}};
    int n = 0;
    for (const auto& [id, type] : wanted) {
        // last_insert_rowid is read straight after each insert, before anything else writes, so
        // each field gets its own account's id.
        must(connection.execute("INSERT INTO accounts (name, type) VALUES (?1, ?2)",
                                {fmt::format("Account {}", ++n), type}),
             "insert account");
        *id = connection.last_insert_rowid();
    }
    // The statement is prepared once and reused for every row. ?5 appears twice, so store and
    // warehouse stock get the same bound value.
    auto insert = must(db::Statement::prepare(connection,
                                              "INSERT INTO products (sku, name, price_cents, cost_cents, stock_qty, "
                                              "warehouse_qty) VALUES (?1, ?2, ?3, ?4, ?5, ?5)"),
                       "prepare product insert");
    for (std::int64_t i = 1; i <= product_count; ++i) {
        // Price is 100 to 999 cents and cost 50 to 449, the same formulas make_sales uses. For
        // example, i = 1234 gives price 434 and cost 84. A million units per place exceeds the
        // 180,000 units a run could take even if every line hit one product at quantity 3.
        must(insert.bind_all({fmt::format("SKU-{:06}", i), fmt::format("Product {}", i), 100 + i % 900,
                              50 + i % 400, std::int64_t{1'000'000}}),
             "bind product");
        must(insert.step(), "insert product");
        // The reset is needed before the next row's bind_all and step can reuse the statement.
        must(insert.reset(), "reset product insert");
    }
    must(connection.execute_batch("COMMIT"), "commit seed");
    return accounts;
}

// Everything one sale needs is built before timing starts, so pricing and tax arithmetic fall
// outside both measured spans. Both paths read the same struct.
struct SaleArgs {
    NewSaleInput sale;
    std::vector<PricedSaleLine> lines;
    std::int64_t total_cents = 0;
    SaleTax tax;
    JournalEntry entry;
    std::vector<JournalLine> journal_lines;
};

// Deterministic sales over spread-out products, a third of the lines from
// the warehouse, priced as the register would price them.
std::vector<SaleArgs> make_sales(const Accounts& accounts) {
    std::vector<SaleArgs> sales(sale_count);
    // A fixed nonzero xorshift64 seed gives the same sale sequence every run, so runs compare like
    // for like.
    std::uint64_t state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (auto& args : sales) {
        args.sale.entry_date = "2024-05-02";
        args.sale.cashier_id = 1;
        std::int64_t subtotal = 0, cost = 0;
        for (int l = 0; l < lines_per_sale; ++l) {
            // The product id lands in 1..product_count and the quantity in 1..3.
            const auto id = static_cast<std::int64_t>(next() % product_count) + 1;
            const auto qty = static_cast<std::int64_t>(next() % 3) + 1;
            // Only the third line of each sale comes from the warehouse, matching the seeded
            // warehouse stock.
            const auto where = l == 2 ? FulfillmentLocation::Warehouse : FulfillmentLocation::Store;
            // Tax is 5% truncated by integer division. Price 434 at quantity 3 gives 1302 × 5 /
            // 100 = 65.
            const std::int64_t price = 100 + id % 900, unit_cost = 50 + id % 400, tax = price * qty * 5 / 100;
            args.sale.items.push_back({id, qty, where});
            args.lines.push_back({id, qty, where, price, unit_cost, tax});
            args.tax.line_tax_cents.push_back(tax);
            args.tax.tax_cents += tax;
            subtotal += price * qty;
            cost += unit_cost * qty;
        }
        // 500 basis points is the same 5% used for the per-line tax above.
        args.tax.tax_rate_bps = 500;
        args.total_cents = subtotal + args.tax.tax_cents;
        args.entry.entry_date = args.sale.entry_date;
        args.entry.memo = "POS sale";
        args.entry.created_by = 1;
        // The entry balances: the debits are the total plus the cost, and the credits are the
        // subtotal, the tax and the cost, with total = subtotal + tax.
        args.journal_lines = {debit_line(accounts.cash, args.total_cents), credit_line(accounts.revenue, subtotal),
                              credit_line(accounts.tax_payable, args.tax.tax_cents),
                              debit_line(accounts.cogs, cost), credit_line(accounts.inventory, cost)};
    }
    return sales;
}

// The floor: the same reads and writes as one sale, on statements kept
// prepared for the whole run, with no checks beyond the engine's.
class PlainSqliteSale {
public:
    // Each texts[i] is prepared into statements_[i], so the list must stay in the order of Index.
    // BEGIN DEFERRED and COMMIT are prepared too, so no SQL is parsed per sale.
    explicit PlainSqliteSale(sqlite3* db) : db_(db) {
        const char* texts[] = {
            "SELECT stock_qty FROM products WHERE id = ?1",
            "SELECT warehouse_qty FROM products WHERE id = ?1",
            "INSERT INTO sales (sale_date, customer_id, cashier_id, total_cents, currency, payment_method, status, "
            "reference_number, discount_cents, tax_cents, tax_rate_bps) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'completed', ?7, ?8, ?9, ?10)",
            "INSERT INTO sale_items (sale_id, product_id, qty, unit_price_cents, line_total_cents, cost_cents, "
            "tax_cents, fulfillment_location) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            "UPDATE products SET stock_qty = stock_qty - ?1 WHERE id = ?2",
            "UPDATE products SET warehouse_qty = warehouse_qty - ?1 WHERE id = ?2",
            "INSERT INTO stock_movements (product_id, qty_change, reason, location, reference_type, reference_id) "
            "VALUES (?1, ?2, 'sale', ?3, 'sale', ?4)",
            "INSERT INTO journal_entries (entry_date, memo, currency, source_type, source_id, created_by) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (?1, ?2, ?3, ?4)",
            "UPDATE sales SET journal_entry_id = ?1 WHERE id = ?2",
            "BEGIN DEFERRED",
            "COMMIT",
        };
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            if (sqlite3_prepare_v2(db_, texts[i], -1, &statements_[i], nullptr) != SQLITE_OK) {
                fail(fmt::format("prepare: {}", sqlite3_errmsg(db_)));
            }
        }
    }
    // With copying deleted, no two objects can finalize the same statements.
    PlainSqliteSale(const PlainSqliteSale&) = delete;
    PlainSqliteSale& operator=(const PlainSqliteSale&) = delete;
    // statements_ starts all null, and sqlite3_finalize accepts null.
    ~PlainSqliteSale() {
        for (auto* statement : statements_) sqlite3_finalize(statement);
    }

    // Every stock read happens before any write, and the whole sale sits in one transaction.
    void record(const SaleArgs& args) {
        run(begin);
        for (const auto& line : args.lines) {
            auto* read = statements_[line.fulfillment_location == FulfillmentLocation::Store ? store_stock
                                                                                             : warehouse_stock];
            sqlite3_bind_int64(read, 1, line.product_id);
            // A missing product row yields no SQLITE_ROW and ends the run, as does too little
            // stock.
            if (sqlite3_step(read) != SQLITE_ROW) fail("stock read");
            if (sqlite3_column_int64(read, 0) < line.qty) fail("out of stock");
            // The reset lets the same statement be rebound for the next line. The new bind
            // replaces the old id.
            sqlite3_reset(read);
        }
        auto* sale = statements_[insert_sale];
        // SQLITE_STATIC needs the text to outlive the step. entry_date lives in the sales vector,
        // and run() steps before record returns.
        sqlite3_bind_text(sale, 1, args.entry.entry_date.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_null(sale, 2);
        sqlite3_bind_int64(sale, 3, args.sale.cashier_id);
        sqlite3_bind_int64(sale, 4, args.total_cents);
        sqlite3_bind_text(sale, 5, "USD", -1, SQLITE_STATIC);
        sqlite3_bind_text(sale, 6, "cash", -1, SQLITE_STATIC);
        sqlite3_bind_null(sale, 7);
        sqlite3_bind_int64(sale, 8, args.sale.discount_cents);
        sqlite3_bind_int64(sale, 9, args.tax.tax_cents);
        sqlite3_bind_int64(sale, 10, args.tax.tax_rate_bps);
        run(insert_sale);
        // This is read immediately after the sale insert, before the item inserts change the last
        // rowid.
        const auto sale_id = sqlite3_last_insert_rowid(db_);
        for (const auto& line : args.lines) {
            const bool store = line.fulfillment_location == FulfillmentLocation::Store;
            auto* item = statements_[insert_item];
            sqlite3_bind_int64(item, 1, sale_id);
            sqlite3_bind_int64(item, 2, line.product_id);
            sqlite3_bind_int64(item, 3, line.qty);
            sqlite3_bind_int64(item, 4, line.unit_price_cents);
            sqlite3_bind_int64(item, 5, line.unit_price_cents * line.qty);
            sqlite3_bind_int64(item, 6, line.cost_cents);
            sqlite3_bind_int64(item, 7, line.tax_cents);
            sqlite3_bind_text(item, 8, store ? "store" : "warehouse", -1, SQLITE_STATIC);
            run(insert_item);
            // The stock update and movement go to the same location the stock read checked.
            auto* take = statements_[store ? take_store : take_warehouse];
            sqlite3_bind_int64(take, 1, line.qty);
            sqlite3_bind_int64(take, 2, line.product_id);
            run(store ? take_store : take_warehouse);
            auto* movement = statements_[insert_movement];
            sqlite3_bind_int64(movement, 1, line.product_id);
            // The movement records the quantity as a negative change.
            sqlite3_bind_int64(movement, 2, -line.qty);
            sqlite3_bind_text(movement, 3, store ? "store" : "warehouse", -1, SQLITE_STATIC);
            sqlite3_bind_int64(movement, 4, sale_id);
            run(insert_movement);
        }
        auto* entry = statements_[insert_entry];
        sqlite3_bind_text(entry, 1, args.entry.entry_date.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(entry, 2, "POS sale", -1, SQLITE_STATIC);
        sqlite3_bind_text(entry, 3, "USD", -1, SQLITE_STATIC);
        sqlite3_bind_text(entry, 4, "sale", -1, SQLITE_STATIC);
        sqlite3_bind_int64(entry, 5, sale_id);
        sqlite3_bind_int64(entry, 6, args.entry.created_by);
        run(insert_entry);
        // The entry insert takes the sale id as source_id, so the sale must exist first. The
        // sale's journal_entry_id can then only be filled by the later update.
        const auto entry_id = sqlite3_last_insert_rowid(db_);
        for (const auto& journal_line : args.journal_lines) {
            auto* line = statements_[insert_line];
            sqlite3_bind_int64(line, 1, entry_id);
            sqlite3_bind_int64(line, 2, journal_line.account_id);
            sqlite3_bind_int64(line, 3, journal_line.debit_cents);
            sqlite3_bind_int64(line, 4, journal_line.credit_cents);
            run(insert_line);
        }
        auto* link = statements_[link_entry];
        sqlite3_bind_int64(link, 1, entry_id);
        sqlite3_bind_int64(link, 2, sale_id);
        run(link_entry);
        // A failed step exits through fail, without a rollback, before this commit.
        run(commit);
    }

private:
    // The order must match texts in the constructor. statement_total counts the entries, 12, and
    // sizes statements_.
    enum Index {
        store_stock,
        warehouse_stock,
        insert_sale,
        insert_item,
        take_store,
        take_warehouse,
        insert_movement,
        insert_entry,
        insert_line,
        link_entry,
        begin,
        commit,
        statement_total
    };

    // Only for statements that return no rows: anything other than SQLITE_DONE ends the run. The
    // reset makes the statement reusable.
    void run(Index index) {
        auto* statement = statements_[index];
        if (sqlite3_step(statement) != SQLITE_DONE) fail(fmt::format("step: {}", sqlite3_errmsg(db_)));
        sqlite3_reset(statement);
    }

    sqlite3* db_;
    std::array<sqlite3_stmt*, statement_total> statements_{};
};

// Nearest rank on a sorted copy: the index is fraction × (n − 1) rounded half up. For n = 20,000,
// p99 takes 19799.01 + 0.5 → index 19799, and p50 takes 9999.5 + 0.5 → index 10000.
double percentile_us(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[at];
}

double seconds(Stopwatch::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    // mkdtemp rewrites the XXXXXX in place inside the string's buffer, which std::string::data()
    // makes writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "sales-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
    const std::filesystem::path folder = pattern;

    db::SharedConnection repo_connection(must(db::open_database(folder / "repo.sqlite"), "open repo database"));
    auto floor_connection = must(db::open_database(folder / "floor.sqlite"), "open floor database");
    // Only the repo database's account ids are kept. Both files are new and seeded with the same
    // rows in the same order, so make_sales builds ids that both paths use.
    const Accounts accounts = repo_connection.with_connection([](db::Connection& c) { return seed(c); });
    seed(floor_connection);
    const auto sales = make_sales(accounts);

    SalesRepo repo(repo_connection);
    // floor_connection was declared earlier, so it is destroyed after floor, and the statements
    // are finalized before their connection closes.
    PlainSqliteSale floor(floor_connection.handle());
    std::vector<double> repo_us, floor_us;
    repo_us.reserve(sale_count);
    floor_us.reserve(sale_count);
    Stopwatch::duration repo_total{}, floor_total{};
    // Each sale runs through the repository and then by hand before the next one, so load changes
    // on the machine hit both timings alike.
    for (const auto& args : sales) {
        const auto t0 = Stopwatch::now();
        must(repo.record_sale(args.sale, args.lines, args.total_cents, args.tax, args.entry, args.journal_lines),
             "record_sale");
        const auto t1 = Stopwatch::now();
        floor.record(args);
        const auto t2 = Stopwatch::now();
        // The totals add up only the two timed spans, leaving out loop and vector work.
        repo_total += t1 - t0;
        floor_total += t2 - t1;
        repo_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        floor_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }

    const double repo_rate = sale_count / seconds(repo_total);
    const double floor_rate = sale_count / seconds(floor_total);
    fmt::print("sales_record_sale_p50: {:.1f} us\n", percentile_us(repo_us, 0.50));
    fmt::print("sales_record_sale_p99: {:.1f} us\n", percentile_us(repo_us, 0.99));
    fmt::print("sales_record_sale_throughput: {:.0f} sales/s\n", repo_rate);
    fmt::print("sales_plain_sqlite_p50: {:.1f} us\n", percentile_us(floor_us, 0.50));
    fmt::print("sales_plain_sqlite_p99: {:.1f} us\n", percentile_us(floor_us, 0.99));
    fmt::print("sales_plain_sqlite_throughput: {:.0f} sales/s\n", floor_rate);
    // The ratio is how many times slower the repository is than the floor. A floor of 20,000
    // sales/s against a repository of 10,000 prints 2.00.
    fmt::print("sales_record_sale_to_plain_ratio: {:.2f} x\n", floor_rate / repo_rate);

    // The error_code overload keeps a cleanup failure from throwing at exit.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
