// PurchaseOrderRepo: drafts are replaced wholesale while their stored status
// is "draft"; a receipt re-reads the order inside its transaction so a second
// receipt, or one of an order edited since it was priced, stores nothing; a
// return re-reads each line's returnable quantity and the stock it takes out.
// The longer statements live beside this file as purchase_order_repo_*.sql.
#include "repositories/purchase_order_repo.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "db/embedded_scripts.hpp"
#include "db/stored_text.hpp"
#include "domain/document_rules.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/stock_rules.hpp"
#include "repositories/product_lookups.hpp"
#include "repositories/purchase_order_lookups.hpp"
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

// Returned as invalid input by a receipt when the order stored now differs from the one the
// service priced.
constexpr std::string_view edited_since_priced_message =
    "this purchase order was edited since this page loaded — reload it before receiving";

// Reads the stored status text, parses it, then lets the domain rule decide whether the action is
// allowed. An unknown text fails at the parse, before the rule is checked, and a missing order
// fails at the lookup.
Result<void> require_status(Connection& connection, std::int64_t po_id, PurchaseOrderAction action) {
    auto stored = repositories::query_purchase_order_status(connection, po_id);
    if (!stored) return std::unexpected(stored.error());
    auto status = db::parse_purchase_order_status(*stored);
    if (!status) return std::unexpected(status.error());
    return check_purchase_order_status(action, *status, RefusalWording::Recheck);
}

// Each line total is qty times unit cost, computed with checked_mul. For example, qty 3 at 250
// cents stores 750. The first overflow or failed insert stops the loop; lines inserted before it
// stay in the caller's transaction.
Result<void> insert_lines(Connection& connection, std::int64_t po_id,
                          const std::vector<PurchaseOrderLineItemInput>& items) {
    for (const auto& item : items) {
        auto line_total = checked_mul(item.qty, item.unit_cost_cents);
        if (!line_total) return std::unexpected(line_total.error());
        auto inserted = execute_script(connection, "purchase_order_repo_insert_item",
                                       {po_id, item.product_id, item.qty, item.unit_cost_cents, *line_total});
        if (!inserted) return std::unexpected(inserted.error());
    }
    return {};
}

// The column order of read_columns must match the purchase_order_repo_list script: id,
// supplier_id, order_date, total_cents, currency, status. An unknown currency or status text fails
// the whole list.
Result<PurchaseOrder> order_from_row(const Row& row) {
    PurchaseOrder order;
    std::string currency;
    std::string status;
    if (auto read =
            read_columns(row, order.id, order.supplier_id, order.order_date, order.total_cents, currency, status);
        !read) {
        return std::unexpected(read.error());
    }
    auto parsed_currency = db::parse_currency(currency);
    if (!parsed_currency) return std::unexpected(parsed_currency.error());
    auto parsed_status = db::parse_purchase_order_status(status);
    if (!parsed_status) return std::unexpected(parsed_status.error());
    order.currency = *parsed_currency;
    order.status = *parsed_status;
    return order;
}

// SQLite turns an overflowing integer sum into a REAL, which would be stored
// in the column and fail every later read; the sum is checked here first.
Result<void> check_stock_change(Connection& connection, std::int64_t product_id, FulfillmentLocation location,
                                std::int64_t change) {
    // Only checks that the new quantity fits in 64 bits; nothing is written here.
    auto on_hand = repositories::query_product_stock(connection, product_id, location);
    if (!on_hand) return std::unexpected(on_hand.error());
    auto after = checked_add(*on_hand, change);
    if (!after) return std::unexpected(after.error());
    return {};
}

// The same guard for the balance a receipt raises or a return lowers.
Result<void> check_balance_change(Connection& connection, std::int64_t supplier_id, std::int64_t change) {
    // A missing supplier passes the query's error on, so the balance update never runs.
    auto balance = db::query_single_row_sql(connection, "SELECT balance_cents FROM suppliers WHERE id = ?1",
                                            {supplier_id}, [](const Row& row) { return row.integer(0); });
    if (!balance) return std::unexpected(balance.error());
    auto after = checked_add(*balance, change);
    if (!after) return std::unexpected(after.error());
    return {};
}

// Checks the stock sum first, then changes the column, then records a movement row carrying the
// signed change, the reason, the location text and the order id. A failure at any step returns
// before the later steps run.
Result<void> move_stock(Connection& connection, std::int64_t po_id, std::int64_t product_id,
                        FulfillmentLocation location, std::int64_t change, std::string_view reason) {
    if (auto fits = check_stock_change(connection, product_id, location, change); !fits) return fits;
    // The column name comes only from the fixed store/warehouse pair.
    const std::string_view column = repositories::stock_column(location);
    // fmt uses {0} twice, so the same column appears on both sides of the assignment. The change
    // and the product id are bound as parameters, so a change of -4 lowers that column by 4.
    if (auto moved = update_one_row(connection, fmt::format("UPDATE products SET {0} = {0} + ?1 WHERE id = ?2", column),
                                    {change, product_id});
        !moved) {
        return moved;
    }
    auto recorded = execute_script(connection, "purchase_order_repo_insert_movement",
                                   {product_id, change, reason, to_text(location), po_id});
    if (!recorded) return std::unexpected(recorded.error());
    return {};
}

// One received line, with its columns read in the order the purchase_order_repo_receive_lines
// script selects them.
struct ReceivedLine {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
};

// The first entry with a matching line id wins. A line with no entry is received into the store,
// so an empty list receives everything there.
FulfillmentLocation location_of(std::int64_t line_id, const std::vector<ReceiveLineLocationInput>& item_locations) {
    for (const auto& entry : item_locations) {
        if (entry.purchase_order_item_id == line_id) return entry.fulfillment_location;
    }
    return FulfillmentLocation::Store;
}

// A return lowers the payable by its entry's first real debit; 0 when there is none.
std::int64_t amount_owed_less(const std::vector<JournalLine>& lines) {
    // The test skips zero and negative debits. For example, lines with debits 0 and 1500 give
    // 1500.
    for (const auto& line : lines) {
        if (line.debit_cents >= 1) return line.debit_cents;
    }
    return 0;
}

// The detail's lines come from a script whose seven columns must match this order. A stored
// location text that does not parse fails the whole read.
Result<std::vector<PurchaseOrderItem>> read_detail_lines(Connection& connection, std::int64_t po_id) {
    return query_script_rows(
        connection, "purchase_order_repo_detail_lines", {po_id}, [](const Row& row) -> Result<PurchaseOrderItem> {
            PurchaseOrderItem item;
            std::string location;
            if (auto read = read_columns(row, item.id, item.product_id, item.product_name, item.qty,
                                         item.unit_cost_cents, location, item.returned_qty);
                !read) {
                return std::unexpected(read.error());
            }
            auto parsed = db::parse_fulfillment_location(location);
            if (!parsed) return std::unexpected(parsed.error());
            item.fulfillment_location = *parsed;
            return item;
        });
}

// Reads the return headers first, then runs one items query per return. The first failing query
// aborts the read and returns its error.
Result<std::vector<PurchaseOrderReturn>> read_returns(Connection& connection, std::int64_t po_id) {
    auto returns = query_script_rows(
        connection, "purchase_order_repo_returns", {po_id}, [](const Row& row) -> Result<PurchaseOrderReturn> {
            PurchaseOrderReturn found;
            if (auto read = read_columns(row, found.id, found.return_date, found.reason, found.journal_entry_id);
                !read) {
                return std::unexpected(read.error());
            }
            return found;
        });
    // The error can be returned as it is, because it has the same result type.
    if (!returns) return returns;
    for (auto& found : *returns) {
        auto items = query_script_rows(
            connection, "purchase_order_repo_return_items", {found.id},
            [](const Row& row) -> Result<PurchaseOrderReturnItem> {
                PurchaseOrderReturnItem item;
                if (auto read = read_columns(row, item.product_id, item.product_name, item.qty); !read) {
                    return std::unexpected(read.error());
                }
                return item;
            });
        if (!items) return std::unexpected(items.error());
        found.items = std::move(*items);
    }
    return returns;
}

}  // namespace

// The order id is taken right after the header insert, before any line insert changes the last
// inserted rowid. The total is taken from the caller and is not recomputed from the lines here.
Result<std::int64_t> PurchaseOrderRepo::create_draft_purchase_order(const NewPurchaseOrderInput& input,
                                                                    std::int64_t total_cents) {
    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        auto inserted = execute_script(connection, "purchase_order_repo_insert_order",
                                       {input.supplier_id, input.order_date, total_cents, to_text(input.currency)});
        if (!inserted) return std::unexpected(inserted.error());
        const std::int64_t po_id = connection.last_insert_rowid();
        if (auto stored = insert_lines(connection, po_id, input.items); !stored) {
            return std::unexpected(stored.error());
        }
        return po_id;
    });
}

// The status check comes first inside the transaction, so only an order the Edit rule accepts is
// changed. The header is then rewritten and every line is deleted and inserted again from the
// input.
Result<void> PurchaseOrderRepo::update_draft_purchase_order(std::int64_t po_id, const NewPurchaseOrderInput& input,
                                                            std::int64_t total_cents) {
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        if (auto draft = require_status(connection, po_id, PurchaseOrderAction::Edit); !draft) return draft;
        auto updated =
            execute_script(connection, "purchase_order_repo_update_order",
                           {input.supplier_id, input.order_date, total_cents, to_text(input.currency), po_id});
        if (!updated) return std::unexpected(updated.error());
        auto removed = connection.execute("DELETE FROM purchase_order_items WHERE purchase_order_id = ?1", {po_id});
        if (!removed) return std::unexpected(removed.error());
        return insert_lines(connection, po_id, input.items);
    });
}

// Lines are deleted before the order, so no item row is left pointing at a removed order.
Result<void> PurchaseOrderRepo::delete_draft_purchase_order(std::int64_t po_id) {
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        if (auto draft = require_status(connection, po_id, PurchaseOrderAction::Delete); !draft) return draft;
        auto lines = connection.execute("DELETE FROM purchase_order_items WHERE purchase_order_id = ?1", {po_id});
        if (!lines) return std::unexpected(lines.error());
        auto order = connection.execute("DELETE FROM purchase_orders WHERE id = ?1", {po_id});
        if (!order) return std::unexpected(order.error());
        return {};
    });
}

// A read that runs on the connection without opening a transaction.
Result<std::vector<PurchaseOrder>> PurchaseOrderRepo::list_purchase_orders() {
    return connection_.with_connection([](Connection& connection) {
        return query_script_rows(connection, "purchase_order_repo_list", {}, order_from_row);
    });
}

Result<std::optional<PurchaseOrder>> PurchaseOrderRepo::get_purchase_order(std::int64_t po_id) {
    return connection_.with_connection(
        [&](Connection& connection) { return repositories::query_purchase_order(connection, po_id); });
}

// Steps, in order: the status rule, the comparison with the priced order, moving stock for each
// line, the journal entry that marks the order received, and then the supplier balance. Because
// the status is set to 'received' inside the same transaction, a second receipt fails the status
// rule.
Result<void> PurchaseOrderRepo::receive_purchase_order(const PurchaseOrder& priced, const JournalEntry& entry,
                                                       const std::vector<JournalLine>& lines,
                                                       const std::vector<ReceiveLineLocationInput>& item_locations) {
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        const std::int64_t po_id = priced.id;
        if (auto draft = require_status(connection, po_id, PurchaseOrderAction::Receive); !draft) return draft;

        // The entry posts the total the service read; an edit in between would
        // bring in goods the ledger does not show.
        auto stored = repositories::query_purchase_order(connection, po_id);
        if (!stored) return std::unexpected(stored.error());
        // The status was found a moment earlier, so an order missing at this point is reported
        // with the same no-rows message the lookups use.
        if (!*stored) return repository_error(std::string(db::no_rows_message));
        // Any field difference, such as date, total, currency, status or supplier, refuses the
        // receipt.
        if (**stored != priced) return invalid_input(std::string(edited_since_priced_message));
        const std::int64_t supplier_id = (*stored)->supplier_id;

        auto received = query_script_rows(
            connection, "purchase_order_repo_receive_lines", {po_id}, [](const Row& row) -> Result<ReceivedLine> {
                ReceivedLine line;
                if (auto read = read_columns(row, line.id, line.product_id, line.qty); !read) {
                    return std::unexpected(read.error());
                }
                return line;
            });
        if (!received) return std::unexpected(received.error());

        for (const auto& line : *received) {
            const FulfillmentLocation location = location_of(line.id, item_locations);
            // Each line's full quantity is added at its chosen location with the reason
            // "purchase", and that location is then saved on the line.
            if (auto moved = move_stock(connection, po_id, line.product_id, location, line.qty, "purchase"); !moved) {
                return moved;
            }
            if (auto placed = update_one_row(connection,
                                             "UPDATE purchase_order_items SET fulfillment_location = ?1 WHERE id = ?2",
                                             {to_text(location), line.id});
                !placed) {
                return placed;
            }
        }

        // The journal entry is inserted and its id is linked to the order in the same statement
        // that sets the status.
        if (auto posted = insert_linked_journal_entry(
                connection, entry, lines,
                "UPDATE purchase_orders SET status = 'received', journal_entry_id = ?1 WHERE id = ?2", po_id);
            !posted) {
            return posted;
        }

        // The check uses the stored total. The update re-reads total_cents from the same row,
        // which matched the priced order a few steps earlier.
        if (auto fits = check_balance_change(connection, supplier_id, (*stored)->total_cents); !fits) return fits;
        return update_one_row(connection,
                              "UPDATE suppliers SET balance_cents = balance_cents + "
                              "(SELECT total_cents FROM purchase_orders WHERE id = ?1) WHERE id = ?2",
                              {po_id, supplier_id});
    });
}

// Returns an empty optional when the header is missing. Otherwise it reads the lines and the
// returns before the header's currency and status are parsed.
Result<std::optional<PurchaseOrderDetail>> PurchaseOrderRepo::get_purchase_order_details(std::int64_t po_id) {
    return connection_.with_connection([&](Connection& connection) -> Result<std::optional<PurchaseOrderDetail>> {
        auto header = repositories::query_purchase_order_header(connection, po_id);
        if (!header) return std::unexpected(header.error());
        if (!*header) return std::nullopt;
        auto items = read_detail_lines(connection, po_id);
        if (!items) return std::unexpected(items.error());
        auto returns = read_returns(connection, po_id);
        if (!returns) return std::unexpected(returns.error());
        // The header's texts are tested last, once everything else has been read.
        auto detail = repositories::purchase_order_detail_from_stored(**header, std::move(*items), std::move(*returns));
        if (!detail) return std::unexpected(detail.error());
        return std::move(*detail);
    });
}

// Returns the new return's id. The status is checked first, then the return row is inserted and
// its id is taken before any item insert changes the last inserted rowid.
Result<std::int64_t> PurchaseOrderRepo::record_purchase_order_return(const NewPurchaseOrderReturnInput& input,
                                                                     const JournalEntry& entry,
                                                                     const std::vector<JournalLine>& lines,
                                                                     const std::vector<StockLine>& stock_lines) {
    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        const std::int64_t po_id = input.purchase_order_id;
        if (auto received = require_status(connection, po_id, PurchaseOrderAction::Return); !received) {
            return std::unexpected(received.error());
        }

        auto inserted = execute_script(connection, "purchase_order_repo_insert_return",
                                       {po_id, input.entry_date, input.reason, input.created_by});
        if (!inserted) return std::unexpected(inserted.error());
        const std::int64_t return_id = connection.last_insert_rowid();

        // Each item is checked against its line as already raised by the items
        // before it, so two items of one line are held to their sum.
        for (const auto& item : input.items) {
            // The quantities are re-read on every pass, so returned_qty already includes the
            // raises made by earlier items of this return.
            auto quantities =
                repositories::query_purchase_order_item_quantities(connection, item.purchase_order_item_id, po_id);
            if (!quantities) return std::unexpected(quantities.error());
            if (auto returnable = check_returnable(item.purchase_order_item_id, item.qty, quantities->qty,
                                                   quantities->returned_qty, RefusalWording::Recheck);
                !returnable) {
                return std::unexpected(returnable.error());
            }
            auto recorded = connection.execute(
                "INSERT INTO purchase_order_return_items (return_id, purchase_order_item_id, qty) VALUES (?1, ?2, ?3)",
                {return_id, item.purchase_order_item_id, item.qty});
            if (!recorded) return std::unexpected(recorded.error());
            if (auto raised = update_one_row(connection,
                                             "UPDATE purchase_order_items SET returned_qty = returned_qty + ?1 "
                                             "WHERE id = ?2",
                                             {item.qty, item.purchase_order_item_id});
                !raised) {
                return std::unexpected(raised.error());
            }
        }

        // Stock lines are given separately from the return items. Each one is checked against the
        // quantity on hand at its location before anything is taken out.
        for (const auto& stock_line : stock_lines) {
            auto on_hand =
                repositories::query_product_stock(connection, stock_line.product_id, stock_line.fulfillment_location);
            if (!on_hand) return std::unexpected(on_hand.error());
            if (auto covered = check_stock(stock_line, *on_hand, StockWording::ReturnRecheck); !covered) {
                return std::unexpected(covered.error());
            }
            // The negation goes through checked_sub, because negating the lowest int64 would
            // overflow. A qty of 4 becomes a change of -4, recorded with the reason "correction".
            auto change = checked_sub(0, stock_line.qty);
            if (!change) return std::unexpected(change.error());
            if (auto moved = move_stock(connection, po_id, stock_line.product_id, stock_line.fulfillment_location,
                                        *change, "correction");
                !moved) {
                return std::unexpected(moved.error());
            }
        }

        // The journal entry's id is written onto the return row, not onto the order.
        if (auto posted = insert_linked_journal_entry(
                connection, entry, lines,
                "UPDATE purchase_order_returns SET journal_entry_id = ?1 WHERE id = ?2", return_id);
            !posted) {
            return std::unexpected(posted.error());
        }

        // The amount is the first positive debit of the entry's lines. Its negation is checked
        // against the supplier's current balance before the subtraction is stored.
        const std::int64_t amount = amount_owed_less(lines);
        auto supplier_id = repositories::query_purchase_order_supplier_id(connection, po_id);
        if (!supplier_id) return std::unexpected(supplier_id.error());
        auto lowered = checked_sub(0, amount);
        if (!lowered) return std::unexpected(lowered.error());
        if (auto fits = check_balance_change(connection, *supplier_id, *lowered); !fits) {
            return std::unexpected(fits.error());
        }
        // The supplier is found again through the order, which is the same supplier whose balance
        // was just checked.
        auto updated = connection.execute(
            "UPDATE suppliers SET balance_cents = balance_cents - ?1 "
            "WHERE id = (SELECT supplier_id FROM purchase_orders WHERE id = ?2)",
            {amount, po_id});
        if (!updated) return std::unexpected(updated.error());
        return return_id;
    });
}

}  // namespace shop
