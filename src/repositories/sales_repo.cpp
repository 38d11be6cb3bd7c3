// SalesRepo: sales and refunds with their stock movements and journal entries,
// each written in one transaction that first re-reads the stock or the
// refundable quantities it depends on. The longer statements live beside this
// file as sales_repo_*.sql.
#include "repositories/sales_repo.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <map>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "db/embedded_scripts.hpp"
#include "db/stored_text.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/repeated_checkout.hpp"
#include "domain/stock_rules.hpp"
#include "repositories/product_lookups.hpp"
#include "repositories/sale_lookups.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

namespace {

using repositories::execute_script;
using repositories::insert_linked_journal_entry;
using repositories::query_script_rows;
using repositories::read_columns;
using repositories::update_one_row;

using db::Connection;
using db::Row;
using db::SqlValue;

// Lines that repeat a product at one location draw on the same stock, so the
// re-check compares their sum.
Result<void> recheck_stock(Connection& connection, const std::vector<PricedSaleLine>& lines) {
    // For example, two lines of product 5 at the store with quantities 2 and 3 are checked as one
    // need of 5 against the store stock. Any error from adding a line is returned before stock is
    // read.
    StockNeeds needs;
    for (const auto& line : lines) {
        if (auto added = needs.add({line.product_id, line.qty, line.fulfillment_location}); !added) {
            return std::unexpected(added.error());
        }
    }
    for (const auto& need : needs.needs()) {
        // Stock is read within the caller's transaction, so it reflects the database as the sale
        // is about to be written, not the service's earlier check.
        auto on_hand = repositories::query_product_stock(connection, need.product_id, need.fulfillment_location);
        if (!on_hand) return std::unexpected(on_hand.error());
        if (auto covered = check_stock(need, *on_hand, StockWording::SaleRecheck); !covered) return covered;
    }
    return {};
}

// The location column is stored as text and must parse to a fulfillment location. Unknown text
// fails the row.
Result<SaleLineItemInput> read_recorded_line(const Row& row) {
    SaleLineItemInput item;
    std::string location;
    if (auto read = read_columns(row, item.product_id, item.qty, location); !read) return std::unexpected(read.error());
    auto parsed = db::parse_fulfillment_location(location);
    if (!parsed) return std::unexpected(parsed.error());
    item.fulfillment_location = *parsed;
    return item;
}

Result<std::optional<RecordedOrder>> recorded_order_by_key(Connection& connection,
                                                          const std::string& idempotency_key) {
    // No sale with this key means no recorded order. A key that finds a sale id whose header
    // lookup then comes back empty is a repository error.
    auto sale_id = db::query_optional_row_sql(connection, "SELECT id FROM sales WHERE idempotency_key = ?1",
                                              {idempotency_key}, repositories::integer_column);
    if (!sale_id) return std::unexpected(sale_id.error());
    if (!*sale_id) return std::nullopt;
    auto header = repositories::query_sale_header(connection, **sale_id);
    if (!header) return std::unexpected(header.error());
    if (!*header) return repository_error(fmt::format("sale {} not found", **sale_id));
    // The items are read ordered by sale_items id, which is the order record_sale stored them in,
    // so the result lines up with the checkout's own item order.
    auto items = db::query_rows_sql(
        connection, "SELECT product_id, qty, fulfillment_location FROM sale_items WHERE sale_id = ?1 ORDER BY id",
        {**sale_id}, read_recorded_line);
    if (!items) return std::unexpected(items.error());
    const SaleDetail& sale = **header;
    return RecordedOrder{.sale_id = sale.id,
                         .customer_id = sale.customer_id,
                         .items = std::move(*items),
                         .payment_method = sale.payment_method,
                         .reference_number = sale.reference_number,
                         .discount_cents = sale.discount_cents};
}

Result<void> store_sale_line(Connection& connection, std::int64_t sale_id, const PricedSaleLine& line) {
    // The line total is the unit price times the quantity with an overflow check, for example 350
    // × 4 = 1400. Overflow stops the sale before anything for this line is written.
    auto line_total = checked_mul(line.unit_price_cents, line.qty);
    if (!line_total) return std::unexpected(line_total.error());
    auto inserted = execute_script(connection, "sales_repo_insert_sale_item",
                                   {sale_id, line.product_id, line.qty, line.unit_price_cents, *line_total,
                                    line.cost_cents, line.tax_cents, to_text(line.fulfillment_location)});
    if (!inserted) return std::unexpected(inserted.error());

    // The column name comes only from the fixed store/warehouse pair.
    const std::string_view column = repositories::stock_column(line.fulfillment_location);
    // The stock column follows the line's location. A failure from update_one_row is returned
    // unchanged, before any movement is written.
    if (auto taken = update_one_row(connection, fmt::format("UPDATE products SET {0} = {0} - ?1 WHERE id = ?2", column),
                                    {line.qty, line.product_id});
        !taken) {
        return taken;
    }
    // The movement records the negative quantity, so a line of 4 logs -4 against its location and
    // the sale id.
    auto moved = connection.execute(
        "INSERT INTO stock_movements (product_id, qty_change, reason, location, reference_type, reference_id) "
        "VALUES (?1, ?2, 'sale', ?3, 'sale', ?4)",
        {line.product_id, -line.qty, to_text(line.fulfillment_location), sale_id});
    if (!moved) return std::unexpected(moved.error());
    return {};
}

// The refund's own amounts, read off its journal lines by account.
struct RefundAmounts {
    std::int64_t gross_cents = 0;
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t total_cents = 0;
};

// Gross is the sum of debits to the revenue account, discount the sum of credits to the discount
// account, and total the sum of credits to the payment account. Tax is then total − gross +
// discount. For example, revenue 1000, discount 100 and payment 1050 give tax 1050 − 1000 + 100 =
// 150. Any overflow returns amount_too_large.
Result<RefundAmounts> refund_amounts(const NewRefundInput& refund, const std::vector<JournalLine>& lines) {
    RefundAmounts amounts;
    for (const auto& line : lines) {
        bool fits = true;
        if (line.account_id == refund.revenue_account_id) {
            fits = fits && add_into(amounts.gross_cents, line.debit_cents);
        }
        // A discount account id below 1 means the refund has none, so no line counts toward the
        // discount.
        if (refund.discount_account_id >= 1 && line.account_id == refund.discount_account_id) {
            fits = fits && add_into(amounts.discount_cents, line.credit_cents);
        }
        if (line.account_id == refund.payment_account_id) {
            fits = fits && add_into(amounts.total_cents, line.credit_cents);
        }
        if (!fits) return amount_too_large();
    }
    auto net = checked_sub(amounts.total_cents, amounts.gross_cents);
    if (!net) return std::unexpected(net.error());
    auto tax = checked_add(*net, amounts.discount_cents);
    if (!tax) return std::unexpected(tax.error());
    amounts.tax_cents = *tax;
    return amounts;
}

// Each named sale line must still have the quantity open, summed when a
// line is named more than once, so two refunds racing for the last unit
// cannot both pass.
Result<void> recheck_refundable(Connection& connection, std::int64_t sale_id,
                                const std::vector<RefundedSaleLine>& refunded) {
    // Requested quantities are summed per sale_item_id. Two refund lines of 2 on one item are thus
    // checked together as 4.
    std::map<std::int64_t, std::int64_t> wanted;
    for (const auto& line : refunded) {
        auto sum = checked_add(wanted[line.sale_item_id], line.qty);
        if (!sum) return std::unexpected(sum.error());
        wanted[line.sale_item_id] = *sum;
    }
    auto script = db::embedded_script("sales_repo_refundable_line");
    if (!script) return std::unexpected(script.error());
    for (const auto& line : refunded) {
        struct Quantities {
            std::int64_t qty = 0;
            std::int64_t refunded_qty = 0;
        };
        // The row is looked up by sale item id, sale id and product id together. The named line
        // has to belong to this sale and carry this product.
        auto found = db::query_single_row_sql(connection, *script, {line.sale_item_id, sale_id, line.product_id},
                                              [](const Row& row) -> Result<Quantities> {
                                                  Quantities q;
                                                  if (auto read = read_columns(row, q.qty, q.refunded_qty); !read) {
                                                      return std::unexpected(read.error());
                                                  }
                                                  return q;
                                              });
        if (!found) return std::unexpected(found.error());
        // Open quantity is sold minus already refunded, for example 5 − 2 = 3. With that 3 open,
        // the summed 4 from above fails.
        auto open = checked_sub(found->qty, found->refunded_qty);
        if (!open) return std::unexpected(open.error());
        // A line quantity below 1 is checked on its own, so check_refundable sees the bad quantity
        // itself rather than a sum it was folded into. Every other line is checked against its
        // item's total.
        const std::int64_t want = line.qty < 1 ? line.qty : wanted[line.sale_item_id];
        if (auto refundable = check_refundable(line.product_id, want, *open); !refundable) return refundable;
    }
    return {};
}

// The refund item is written first. Then come the restock, the movement with no location, and the
// sale line's refunded count, each returning its own failure unchanged.
Result<void> store_refund_line(Connection& connection, std::int64_t refund_id, const RefundedSaleLine& line) {
    auto inserted = connection.execute("INSERT INTO refund_items (refund_id, product_id, qty) VALUES (?1, ?2, ?3)",
                                       {refund_id, line.product_id, line.qty});
    if (!inserted) return std::unexpected(inserted.error());
    // Refunded goods always go back to the store, wherever they were sold from.
    if (auto restocked = update_one_row(connection, "UPDATE products SET stock_qty = stock_qty + ?1 WHERE id = ?2",
                                        {line.qty, line.product_id});
        !restocked) {
        return restocked;
    }
    auto moved = connection.execute(
        "INSERT INTO stock_movements (product_id, qty_change, reason, reference_type, reference_id) "
        "VALUES (?1, ?2, 'refund', 'refund', ?3)",
        {line.product_id, line.qty, refund_id});
    if (!moved) return std::unexpected(moved.error());
    // Only the line the refund was allocated to, not every line of the product.
    return update_one_row(connection, "UPDATE sale_items SET refunded_qty = refunded_qty + ?1 WHERE id = ?2",
                          {line.qty, line.sale_item_id});
}

// These readers fill fields in the order passed to read_columns, so each must match its script's
// select list column for column.
Result<SaleDetailItem> read_sale_line(const Row& row) {
    SaleDetailItem item;
    auto read = read_columns(row, item.product_id, item.product_name, item.qty, item.unit_price_cents,
                             item.line_total_cents, item.cost_cents, item.refunded_qty, item.tax_cents, item.id);
    if (!read) return std::unexpected(read.error());
    return item;
}

Result<Refund> read_refund(const Row& row) {
    Refund refund;
    auto read = read_columns(row, refund.id, refund.refund_date, refund.reason, refund.journal_entry_id,
                             refund.gross_cents, refund.discount_cents, refund.tax_cents, refund.total_cents);
    if (!read) return std::unexpected(read.error());
    return refund;
}

Result<RefundItem> read_refund_item(const Row& row) {
    RefundItem item;
    auto read = read_columns(row, item.product_id, item.product_name, item.qty);
    if (!read) return std::unexpected(read.error());
    return item;
}

Result<SaleSummary> read_sale_summary(const Row& row) {
    SaleSummary summary;
    auto read = read_columns(row, summary.id, summary.entry_date, summary.total_cents, summary.customer_name);
    if (!read) return std::unexpected(read.error());
    return summary;
}

// Each refund's items are read with a separate query. An error on any one refund's items fails the
// whole list.
Result<std::vector<Refund>> read_refunds(Connection& connection, std::int64_t sale_id) {
    auto refunds = query_script_rows(connection, "sales_repo_refunds_of_sale", {sale_id}, read_refund);
    if (!refunds) return refunds;
    for (auto& refund : *refunds) {
        auto items = query_script_rows(connection, "sales_repo_refund_items", {refund.id}, read_refund_item);
        if (!items) return std::unexpected(items.error());
        refund.items = std::move(*items);
    }
    return refunds;
}

}  // namespace

Result<std::int64_t> SalesRepo::record_sale(const NewSaleInput& sale, const std::vector<PricedSaleLine>& lines,
                                            std::int64_t total_cents, const SaleTax& tax, const JournalEntry& entry,
                                            const std::vector<JournalLine>& journal_lines) {
    // The priced lines stand for the items one to one; anything else would
    // store a sale that disagrees with what the register showed.
    if (lines.empty()) return invalid_input("a sale must have at least one item");
    // Both checks run before any transaction is opened, so a rejected sale never takes the
    // connection.
    if (lines.size() != sale.items.size()) return invalid_input("the priced lines do not match the sale's items");
    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        // Two copies of one checkout may both pass the service's look-up;
        // the second finds the first's sale here.
        if (sale.idempotency_key) {
            // A recorded order for the key is passed to answer_repeated_checkout. An answer
            // returns the earlier sale's id, an error is returned as is, and no answer goes on to
            // record a new sale.
            auto recorded = recorded_order_by_key(connection, *sale.idempotency_key);
            if (!recorded) return std::unexpected(recorded.error());
            auto answered = answer_repeated_checkout(*recorded, sale);
            if (!answered) return std::unexpected(answered.error());
            if (*answered) return **answered;
        }
        // The stock recheck comes before the sale row is inserted, so a shortfall writes nothing.
        if (auto checked = recheck_stock(connection, lines); !checked) return std::unexpected(checked.error());

        auto inserted = execute_script(connection, "sales_repo_insert_sale",
                                       {entry.entry_date, sale.customer_id, sale.cashier_id, total_cents,
                                        to_text(sale.currency), to_text(sale.payment_method), sale.reference_number,
                                        sale.discount_cents, tax.tax_cents, tax.tax_rate_bps, sale.idempotency_key});
        if (!inserted) return std::unexpected(inserted.error());
        // The id is taken right after the sale insert, before the line inserts change the last
        // inserted row id.
        const std::int64_t sale_id = connection.last_insert_rowid();

        for (const auto& line : lines) {
            if (auto stored = store_sale_line(connection, sale_id, line); !stored) {
                return std::unexpected(stored.error());
            }
        }

        // The journal entry is tagged with the sale as its source. The given UPDATE then stores
        // the entry's id on the sale.
        if (auto posted = insert_linked_journal_entry(
                connection, journal_entry_with_source(entry, JournalSourceType::Sale, sale_id), journal_lines,
                "UPDATE sales SET journal_entry_id = ?1 WHERE id = ?2", sale_id);
            !posted) {
            return std::unexpected(posted.error());
        }
        return sale_id;
    });
}

Result<std::int64_t> SalesRepo::record_refund(const NewRefundInput& refund, const JournalEntry& entry,
                                              const std::vector<JournalLine>& journal_lines,
                                              const std::vector<RefundedSaleLine>& refunded) {
    if (refunded.empty()) return invalid_input("a refund must have at least one line");
    // The amounts come only from the journal lines and are computed before the transaction.
    // Overflow therefore fails without opening it.
    auto amounts = refund_amounts(refund, journal_lines);
    if (!amounts) return std::unexpected(amounts.error());

    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        // Open quantities are rechecked inside the transaction, before the refund row exists.
        if (auto checked = recheck_refundable(connection, refund.sale_id, refunded); !checked) {
            return std::unexpected(checked.error());
        }

        auto inserted = execute_script(connection, "sales_repo_insert_refund",
                                       {refund.sale_id, entry.entry_date, refund.reason, refund.created_by,
                                        amounts->gross_cents, amounts->discount_cents, amounts->tax_cents,
                                        amounts->total_cents});
        if (!inserted) return std::unexpected(inserted.error());
        // As with sales, the refund id is taken before the line inserts change the last inserted
        // row id.
        const std::int64_t refund_id = connection.last_insert_rowid();

        for (const auto& line : refunded) {
            if (auto stored = store_refund_line(connection, refund_id, line); !stored) {
                return std::unexpected(stored.error());
            }
        }

        // The refund's journal entry is linked to it the same way as a sale's.
        if (auto posted = insert_linked_journal_entry(
                connection, journal_entry_with_source(entry, JournalSourceType::Refund, refund_id), journal_lines,
                "UPDATE refunds SET journal_entry_id = ?1 WHERE id = ?2", refund_id);
            !posted) {
            return std::unexpected(posted.error());
        }
        return refund_id;
    });
}

Result<std::vector<Refund>> SalesRepo::list_refunds(std::int64_t sale_id) {
    return connection_.with_connection([sale_id](Connection& connection) { return read_refunds(connection, sale_id); });
}

// The key lookup here runs on a plain connection, outside any transaction.
Result<std::optional<RecordedOrder>> SalesRepo::find_sale_by_key(const std::string& idempotency_key) {
    return connection_.with_connection(
        [&](Connection& connection) { return recorded_order_by_key(connection, idempotency_key); });
}

Result<std::optional<SaleDetail>> SalesRepo::get_sale_detail(std::int64_t sale_id) {
    return connection_.with_connection([sale_id](Connection& connection) -> Result<std::optional<SaleDetail>> {
        auto header = repositories::query_sale_header(connection, sale_id);
        // An error or a missing sale is returned as is. Lines and refunds are read only for a sale
        // that exists.
        if (!header || !*header) return header;
        SaleDetail& detail = **header;

        auto items = query_script_rows(connection, "sales_repo_sale_lines", {sale_id}, read_sale_line);
        if (!items) return std::unexpected(items.error());
        detail.items = std::move(*items);

        auto refunds = read_refunds(connection, sale_id);
        if (!refunds) return std::unexpected(refunds.error());
        // The refunds member is assigned only when the sale has at least one refund.
        if (!refunds->empty()) detail.refunds = std::move(*refunds);
        return header;
    });
}

Result<std::vector<SaleSummary>> SalesRepo::search_sales(std::optional<std::int64_t> total_cents,
                                                         std::optional<std::string> start_date,
                                                         std::optional<std::string> end_date) {
    // Each placeholder is numbered by the value count right after its value is added. A total and
    // an end date thus give "s.total_cents = ?1" and an end condition on ?2.
    std::vector<std::string> conditions;
    std::vector<SqlValue> values;
    if (total_cents) {
        values.emplace_back(*total_cents);
        conditions.push_back(fmt::format("s.total_cents = ?{}", values.size()));
    }
    if (start_date) {
        values.emplace_back(*start_date);
        conditions.push_back(fmt::format("s.created_at >= ?{}", values.size()));
    }
    if (end_date) {
        // Compared on the bound's own length, so a bare date takes in every
        // time of that day instead of sorting before all of them.
        values.emplace_back(*end_date);
        // ?{0} binds the one end-date value twice, once as the length and once as the bound.
        conditions.push_back(fmt::format("substr(s.created_at, 1, length(?{0})) <= ?{0}", values.size()));
    }
    // No filters leave the where text empty, so the script runs without a WHERE clause.
    std::string where;
    for (const auto& condition : conditions) {
        where += where.empty() ? "WHERE " : " AND ";
        where += condition;
    }

    return connection_.with_connection([&](Connection& connection) -> Result<std::vector<SaleSummary>> {
        auto script = db::embedded_script("sales_repo_search");
        if (!script) return std::unexpected(script.error());
        std::string sql(*script);
        // Only the first {where} mark in the script is replaced. A script without the mark fails
        // as a repository error before any query runs.
        const auto mark = sql.find("{where}");
        if (mark == std::string::npos) return repository_error("statement mark {where} is missing");
        sql.replace(mark, std::string_view("{where}").size(), where);
        return db::query_rows_sql(connection, sql, values, read_sale_summary);
    });
}

}  // namespace shop
