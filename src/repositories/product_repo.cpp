// ProductRepo: every stock change re-reads the product inside its own
// transaction and applies the shared stock rules to what it read, so a sale
// on another terminal between the service's look and this write cannot drive
// stock below zero.
#include "repositories/product_repo.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domain/money.hpp"
#include "repositories/manual_entry.hpp"
#include "repositories/page_clause.hpp"
#include "repositories/page_window.hpp"
#include "repositories/product_lookups.hpp"

namespace shop {

namespace {

using repositories::product_columns;

// Columns id, qty_change, reason, created_at.
Result<StockMovement> movement_from_row(const db::Row& row) {
    // The columns are read in order, and the first failed read is returned as the movement's
    // failure.
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto qty_change = row.integer(1);
    if (!qty_change) return std::unexpected(qty_change.error());
    auto reason = row.text(2);
    if (!reason) return std::unexpected(reason.error());
    auto created_at = row.text(3);
    if (!created_at) return std::unexpected(created_at.error());
    return StockMovement{*id, *qty_change, std::move(*reason), std::move(*created_at)};
}

// The two columns adjust_stock reads back inside its transaction before planning.
struct StoreStockCost {
    std::int64_t stock_qty = 0;
    std::int64_t cost_cents = 0;
};

// The opening stock's value, or none when no entry is called for: both
// accounts, a cost and some stock are all needed.
Result<std::optional<std::int64_t>> opening_entry_amount(const Product& product,
                                                         std::optional<std::int64_t> inventory_account_id,
                                                         std::optional<std::int64_t> offset_account_id) {
    // A missing account, a cost of zero or less, or a quantity below 1 each mean no entry. With
    // cost 250 and quantity 4 the entry is 1000 cents, and a product whose cost times quantity
    // overflows 64 bits is refused by checked_mul.
    if (!inventory_account_id || !offset_account_id || product.cost_cents < 1) return std::nullopt;
    auto quantity = opening_stock_quantity(product);
    if (!quantity) return std::unexpected(quantity.error());
    if (*quantity < 1) return std::nullopt;
    auto amount = checked_mul(product.cost_cents, *quantity);
    if (!amount) return std::unexpected(amount.error());
    return std::optional(*amount);
}

}  // namespace

// The amount is worked out before the transaction opens, so an overflowing opening value fails the
// call before any row is written. The product row and its opening entry are then written in the
// same transaction.
Result<std::int64_t> ProductRepo::create_product(const Product& product,
                                                 std::optional<std::int64_t> inventory_account_id,
                                                 std::optional<std::int64_t> offset_account_id,
                                                 std::int64_t created_by) {
    auto amount = opening_entry_amount(product, inventory_account_id, offset_account_id);
    if (!amount) return std::unexpected(amount.error());
    return connection_.with_transaction([&](db::Connection& connection) -> Result<std::int64_t> {
        // The opening quantities write no movement row: nothing moved yet.
        auto inserted = connection.execute(
            "INSERT INTO products (sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, "
            "is_active, is_taxable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
            {product.sku, product.name, product.price_cents, product.cost_cents, to_text(product.currency),
             product.stock_qty, product.warehouse_qty, product.is_active, product.is_taxable});
        if (!inserted) return std::unexpected(inserted.error());
        // Read straight after the insert: the journal entry below inserts rows of its own, which
        // would move the last inserted rowid.
        const std::int64_t product_id = connection.last_insert_rowid();

        // Only an engaged amount posts. Its memo names the product, and two_lines is given both
        // accounts and the amount.
        if (*amount) {
            auto posted = repositories::insert_manual_entry(
                connection, *clock_, fmt::format("Opening stock for '{}'", product.name), created_by,
                two_lines(*inventory_account_id, *offset_account_id, **amount));
            if (!posted) return std::unexpected(posted.error());
        }
        // The caller gets back the product's id, not the entry's.
        return product_id;
    });
}

// Every product, sorted by name and read with the shared row reader; there is no paging here.
Result<std::vector<Product>> ProductRepo::list_products() {
    return connection_.with_connection([](db::Connection& connection) {
        return db::query_rows_sql(connection, fmt::format("SELECT {} FROM products ORDER BY name", product_columns),
                                  {}, repositories::product_from_row);
    });
}

Result<std::optional<Product>> ProductRepo::get_product(std::int64_t id) {
    return connection_.with_connection(
        [id](db::Connection& connection) { return repositories::query_product(connection, id); });
}

// Stock and cost are re-read inside the same transaction that writes. plan_stock_adjustment
// derives the new quantity, memo and journal lines from that fresh reading, not from what the
// service saw.
Result<void> ProductRepo::adjust_stock(const AdjustStockInput& input, std::int64_t acting_user_id) {
    return connection_.with_transaction([&](db::Connection& connection) -> Result<void> {
        auto current = db::query_single_row_sql(
            connection, "SELECT stock_qty, cost_cents FROM products WHERE id = ?1", {input.product_id},
            [](const db::Row& row) -> Result<StoreStockCost> {
                auto stock = row.integer(0);
                if (!stock) return std::unexpected(stock.error());
                auto cost = row.integer(1);
                if (!cost) return std::unexpected(cost.error());
                return StoreStockCost{*stock, *cost};
            });
        if (!current) return std::unexpected(current.error());
        auto plan = plan_stock_adjustment(current->stock_qty, current->cost_cents, input);
        if (!plan) return std::unexpected(plan.error());

        // The planned quantity is the one checked against zero and overflow.
        auto updated = connection.execute("UPDATE products SET stock_qty = ?1 WHERE id = ?2",
                                          {plan->new_stock_qty, input.product_id});
        if (!updated) return std::unexpected(updated.error());
        // The movement records the requested qty_change, not the new total, and refers to no
        // document.
        auto moved = connection.execute(
            "INSERT INTO stock_movements (product_id, qty_change, reason, reference_type, reference_id, "
            "created_by) VALUES (?1, ?2, ?3, NULL, NULL, ?4)",
            {input.product_id, input.qty_change, to_text(input.reason), acting_user_id});
        if (!moved) return std::unexpected(moved.error());

        // A product without a cost changes count but not value.
        if (plan->lines.empty()) return {};
        // The plan's memo and lines go into a manual entry inside this transaction, so the count
        // and the ledger change together.
        auto posted = repositories::insert_manual_entry(connection, *clock_, plan->memo, acting_user_id, plan->lines);
        if (!posted) return std::unexpected(posted.error());
        return {};
    });
}

// Newest first. id DESC orders rows with equal created_at, such as the two rows of one transfer,
// and the warehouse row then lists above the store row.
Result<std::vector<StockMovement>> ProductRepo::list_stock_movements(std::int64_t product_id) {
    return connection_.with_connection([product_id](db::Connection& connection) {
        return db::query_rows_sql(connection,
                                  "SELECT id, qty_change, reason, created_at FROM stock_movements "
                                  "WHERE product_id = ?1 ORDER BY created_at DESC, id DESC",
                                  {product_id}, movement_from_row);
    });
}

Result<void> ProductRepo::transfer_stock(const TransferStockInput& input) {
    return connection_.with_transaction([&](db::Connection& connection) -> Result<void> {
        auto found = repositories::query_product(connection, input.product_id);
        if (!found) return std::unexpected(found.error());
        // A missing product is turned back into the no-rows error, so the caller sees the same
        // text as from a lookup of a row that must exist.
        if (!*found) return repository_error(std::string(db::no_rows_message));
        // check_stock_transfer works from the row just read in this transaction and gives a change
        // for each location. The UPDATE below adds both changes in one statement.
        auto change = check_stock_transfer(**found, input);
        if (!change) return std::unexpected(change.error());

        auto updated = connection.execute(
            "UPDATE products SET stock_qty = stock_qty + ?1, warehouse_qty = warehouse_qty + ?2 WHERE id = ?3",
            {change->store_change, change->warehouse_change, input.product_id});
        if (!updated) return std::unexpected(updated.error());
        // The store movement first, so it has the lower id.
        auto store_moved = connection.execute(
            "INSERT INTO stock_movements (product_id, qty_change, reason, location, created_by) "
            "VALUES (?1, ?2, 'transfer', 'store', ?3)",
            {input.product_id, change->store_change, input.created_by});
        if (!store_moved) return std::unexpected(store_moved.error());
        auto warehouse_moved = connection.execute(
            "INSERT INTO stock_movements (product_id, qty_change, reason, location, created_by) "
            "VALUES (?1, ?2, 'transfer', 'warehouse', ?3)",
            {input.product_id, change->warehouse_change, input.created_by});
        if (!warehouse_moved) return std::unexpected(warehouse_moved.error());
        return {};
    });
}

// The window is checked before any connection is taken, so a bad page or size fails without a
// query. Without a search, the clause "WHERE 1=1" keeps one statement shape; with a search, both
// LIKEs share ?1 and the pattern is the same text search_pattern gives.
Result<Page<Product>> ProductRepo::get_product_page(const PageRequest& request) {
    auto window = repositories::page_window(request);
    if (!window) return std::unexpected(window.error());

    // The search text is only ever bound; the clause is one of two fixed texts.
    repositories::PageClause clause{"WHERE 1=1", {}};
    if (request.search) {
        clause.text = "WHERE name LIKE ?1 OR sku LIKE ?1";
        clause.values.emplace_back("%" + *request.search + "%");
    }
    return connection_.with_connection([&](db::Connection& connection) -> Result<Page<Product>> {
        // The total counts every matching product, not only those on this page, using the same
        // clause as the page statement.
        auto total = repositories::query_page_count(connection, "SELECT COUNT(*) FROM products", clause);
        if (!total) return std::unexpected(total.error());

        // With no search the statement gets LIMIT ?1 OFFSET ?2; with a search it gets LIMIT ?2
        // OFFSET ?3, after the pattern.
        const std::size_t limit_parameter = clause.next_parameter();
        const std::string statement =
            fmt::format("SELECT {} FROM products {} ORDER BY name LIMIT ?{} OFFSET ?{}", product_columns,
                        clause.text, limit_parameter, limit_parameter + 1);
        // A copy, so the clause keeps its own values; limit and offset are appended after them in
        // parameter order.
        std::vector<db::SqlValue> values = clause.values;
        values.emplace_back(window->limit);
        values.emplace_back(window->offset);
        auto items = db::query_rows_sql(connection, statement, values, repositories::product_from_row);
        if (!items) return std::unexpected(items.error());
        return Page<Product>{std::move(*items), *total};
    });
}

// Only sku, name, price, cost and, when given, is_taxable change; stock, currency and is_active
// stay as stored. The parameters are numbered, so is_taxable can be bound sixth while it is
// written before the WHERE's ?5.
Result<void> ProductRepo::update_product(const ProductUpdate& update) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<void> {
        // An absent is_taxable binds NULL, which keeps the stored flag.
        auto changed = connection.execute(
            "UPDATE products SET sku = ?1, name = ?2, price_cents = ?3, cost_cents = ?4, "
            "is_taxable = COALESCE(?6, is_taxable) WHERE id = ?5",
            {update.sku, update.name, update.price_cents, update.cost_cents, update.id, update.is_taxable});
        if (!changed) return std::unexpected(changed.error());
        // execute's result is taken as the count of changed rows, so zero means no product has
        // that id.
        if (*changed == 0) return invalid_input(fmt::format("no product with id {}", update.id));
        return {};
    });
}

}  // namespace shop
