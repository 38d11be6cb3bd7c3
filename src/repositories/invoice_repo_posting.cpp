// InvoiceRepo's postings: sending, voiding, payments and credit notes. Each is
// one transaction that re-reads the invoice the service priced (its status,
// amounts and lines) before anything is written, so an entry built from an
// out-of-date page is refused instead of disagreeing with the stock and the
// customer's balance.
#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>

#include "db/journal_insert.hpp"
#include "db/stored_text.hpp"
#include "domain/document_rules.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/stock_rules.hpp"
#include "repositories/invoice_repo.hpp"
#include "repositories/invoice_repo_rows.hpp"
#include "repositories/invoice_lookups.hpp"
#include "repositories/product_lookups.hpp"
#include "repositories/reconciliation_lookups.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

namespace {

using repositories::insert_linked_journal_entry;
using repositories::update_one_row;

using db::Connection;
using db::Row;
using db::SqlValue;
using invoice_rows::read_columns;

// The one refusal returned whenever the stored invoice no longer matches the priced one. It is
// returned as invalid input, so the caller is told to reload rather than shown a storage fault.
constexpr std::string_view changed_message = "this invoice's lines or amounts have changed since this page loaded";

// The customer's balance is set from a checked sum rather than by SQL
// arithmetic, which would turn an overflow into a REAL in an INTEGER column.
Result<void> change_balance(Connection& connection, std::int64_t customer_id, std::int64_t change) {
    // Read inside the caller's transaction, so the sum below starts from the balance this posting
    // sees. A customer id without a row fails here, before anything is written.
    auto balance = db::query_single_row_sql(connection, "SELECT balance_cents FROM customers WHERE id = ?1",
                                            {customer_id}, [](const Row& row) { return row.integer(0); });
    if (!balance) return std::unexpected(balance.error());
    // For example, a balance of 5000 with a change of -1200 gives 3800. A sum past 64 bits comes
    // back as an error and is returned unchanged.
    auto next = checked_add(*balance, change);
    if (!next) return std::unexpected(next.error());
    return update_one_row(connection, "UPDATE customers SET balance_cents = ?1 WHERE id = ?2", {*next, customer_id});
}

// Out is used when an invoice is sent. Back is used when it is voided or credited.
enum class Direction { Out, Back };

// Takes one stock line out (refused below what is held) or puts it back, and
// logs the movement against the invoice. Lines of one product see what the
// lines before them left.
Result<void> move_stock(Connection& connection, std::int64_t invoice_id, const StockLine& line, Direction direction) {
    // The column depends on the fulfillment location and is formatted into the UPDATE text,
    // because a column name cannot be a bound parameter.
    const std::string_view column = repositories::stock_column(line.fulfillment_location);
    // Re-read for every line. With 10 on hand, lines of 6 and 5 for one product leave 4 after the
    // first, so the second is refused by check_stock.
    auto on_hand = repositories::query_product_stock(connection, line.product_id, line.fulfillment_location);
    if (!on_hand) return std::unexpected(on_hand.error());
    if (direction == Direction::Out) {
        // Only taking stock out is checked against what is held; putting it back is never refused
        // for quantity.
        if (auto covered = check_stock(line, *on_hand, StockWording::InvoiceRecheck); !covered) return covered;
    }
    // The signed change: a line of 3 gives -3 out or +3 back. checked_sub keeps a negation that
    // would overflow from wrapping.
    auto change = direction == Direction::Out ? checked_sub(0, line.qty) : Result<std::int64_t>(line.qty);
    if (!change) return std::unexpected(change.error());
    // The new level, for example 10 + (-3) = 7. It is written as a checked value, not computed in
    // SQL.
    auto next = checked_add(*on_hand, *change);
    if (!next) return std::unexpected(next.error());
    if (auto set = update_one_row(connection, fmt::format("UPDATE products SET {} = ?1 WHERE id = ?2", column),
                                  {*next, line.product_id});
        !set) {
        return set;
    }
    // The movement row stores the same signed change. Its reason is 'invoice' for goods out and
    // 'correction' for goods back; both reference the invoice.
    auto moved = connection.execute(
        direction == Direction::Out
            ? "INSERT INTO stock_movements (product_id, qty_change, reason, location, reference_type, reference_id) "
              "VALUES (?1, ?2, 'invoice', ?3, 'invoice', ?4)"
            : "INSERT INTO stock_movements (product_id, qty_change, reason, location, reference_type, reference_id) "
              "VALUES (?1, ?2, 'correction', ?3, 'invoice', ?4)",
        {line.product_id, *change, to_text(line.fulfillment_location), invoice_id});
    if (!moved) return std::unexpected(moved.error());
    return {};
}

// The product names are the products' current ones, not part of the price.
bool same_priced_line(InvoiceLine stored, const InvoiceLine& priced) {
    // stored is a copy, so overwriting its name only makes equality ignore the name. Every other
    // field, including credited_qty, must still match.
    stored.product_name = priced.product_name;
    return stored == priced;
}

// Chooses which differences recheck_priced tolerates. Only CreditNote relaxes the status and words
// a credited-line change separately.
enum class Posting { Send, Void, CreditNote };

// Re-reads the invoice and its lines and compares them with what the service
// priced. A credit note may follow a payment that moved the invoice to
// "paid", so there the status is left to its own check.
Result<void> recheck_priced(Connection& connection, const PricedInvoice& priced, Posting posting) {
    // Reads the invoice inside the transaction. An id with no row is a repository error, not an
    // invalid-input refusal.
    auto stored = repositories::query_invoice_with_customer(connection, priced.invoice.id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return repository_error(std::string(db::no_rows_message));
    Invoice expected = priced.invoice;
    // Copying the stored status means only the status may differ for a credit note. Totals,
    // customer and the other fields must still match exactly.
    if (posting == Posting::CreditNote) expected.status = (*stored)->status;
    if (**stored != expected) return invalid_input(std::string(changed_message));

    auto lines = invoice_rows::read_lines(connection, priced.invoice.id);
    if (!lines) return std::unexpected(lines.error());
    // Lines are compared by position, so a changed count is refused first. The order read_lines
    // returns must match the order of priced.lines.
    if (lines->size() != priced.lines.size()) return invalid_input(std::string(changed_message));
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const auto& now = (*lines)[i];
        const auto& then = priced.lines[i];
        if (same_priced_line(now, then)) continue;
        // Any line whose id is unchanged but whose credited_qty moved gets the message naming that
        // item, even if other fields changed too. A line without an id is named 0.
        if (posting == Posting::CreditNote && now.id == then.id && now.credited_qty != then.credited_qty) {
            return invalid_input(
                fmt::format("invoice item {} has been credited since this page loaded", now.id.value_or(0)));
        }
        return invalid_input(std::string(changed_message));
    }
    return {};
}

// Sending and voiding move every product line's full quantity, in line order.
std::vector<StockLine> stock_of_lines(const std::vector<InvoiceLine>& lines) {
    // For example, lines [product 7 × 2, no product, product 7 × 1] give two stock lines for
    // product 7, in that order. The line without a product is left out.
    std::vector<StockLine> stock;
    for (const auto& line : lines) {
        if (line.product_id) stock.push_back({*line.product_id, line.qty, line.fulfillment_location});
    }
    return stock;
}

// The stock a posting moves must be the goods of the lines it priced, or the
// stock and the entry's cost of goods would disagree.
Result<void> require_stock_of(const std::vector<StockLine>& given, const std::vector<StockLine>& expected) {
    // Vector equality is order-sensitive, so the same moves in a different order are also refused.
    if (given != expected) return invalid_input("the stock changes do not match the invoice's lines");
    return {};
}

// A credit note moves each credited item whose line names a product. An item
// naming no line of this invoice is the missing row it is.
Result<std::vector<StockLine>> stock_of_credit(const NewCreditNoteInput& credit_note,
                                               const std::vector<InvoiceLine>& lines) {
    std::vector<StockLine> stock;
    for (const auto& item : credit_note.items) {
        // A linear search per credited item. A note therefore costs items × lines comparisons.
        const auto* line = [&]() -> const InvoiceLine* {
            for (const auto& candidate : lines) {
                if (candidate.id == item.invoice_item_id) return &candidate;
            }
            return nullptr;
        }();
        // Refused before any row of the note is inserted.
        if (!line) return repository_error(std::string(db::no_rows_message));
        // Moves the credited quantity, not the line's full quantity. Items on lines without a
        // product move no stock.
        if (line->product_id) stock.push_back({*line->product_id, item.qty, line->fulfillment_location});
    }
    return stock;
}

// Once payments and credited amounts reach the total the invoice is settled.
Result<void> mark_paid_when_settled(Connection& connection, std::int64_t invoice_id, std::int64_t total_cents) {
    // Read after the caller has written its payment or credit note, so the settlement includes it.
    auto settled = invoice_rows::read_settlement(connection, invoice_id);
    if (!settled) return std::unexpected(settled.error());
    // For example, a total of 10000 with 6000 paid and 4000 credited covers 10000 and the invoice
    // becomes paid. An overpayment does too. This never moves a status back.
    auto covered = checked_add(settled->amount_paid_cents, settled->amount_credited_cents);
    if (!covered) return std::unexpected(covered.error());
    if (*covered < total_cents) return {};
    return update_one_row(connection, "UPDATE invoices SET status = 'paid' WHERE id = ?1", {invoice_id});
}

// The four stored columns a payment needs to decide whether it may post, in what currency, and
// against whose balance.
struct PayableInvoice {
    std::string status;
    std::string currency;
    std::int64_t customer_id = 0;
    std::int64_t total_cents = 0;
};

// Columns are read in the order the SELECT lists them. A missing invoice fails inside
// query_single_row_sql.
Result<PayableInvoice> query_payable_invoice(Connection& connection, std::int64_t invoice_id) {
    return db::query_single_row_sql(
        connection, "SELECT status, currency, customer_id, total_cents FROM invoices WHERE id = ?1", {invoice_id},
        [](const Row& row) -> Result<PayableInvoice> {
            PayableInvoice found;
            if (auto read = read_columns(row, found.status, found.currency, found.customer_id, found.total_cents);
                !read) {
                return std::unexpected(read.error());
            }
            return found;
        });
}

}  // namespace

// Every check comes before the first write: status, the priced invoice, then the stock list. Only
// after that are stock, costs, entry and balance changed.
Result<void> InvoiceRepo::send_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                                       const std::vector<JournalLine>& journal_lines,
                                       const std::vector<StockLine>& stock_out) {
    const std::int64_t invoice_id = priced.invoice.id;
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        auto status = repositories::query_invoice_status(connection, invoice_id);
        if (!status) return std::unexpected(status.error());
        // Refused unless the Send action allows the status just read inside this transaction.
        if (auto draft = invoice_rows::recheck_status(*status, invoice_id, InvoiceAction::Send); !draft) {
            return std::unexpected(draft.error());
        }
        if (auto same = recheck_priced(connection, priced, Posting::Send); !same) return same;
        // stock_out must be exactly the full quantity of every product line, in line order.
        if (auto stock = require_stock_of(stock_out, stock_of_lines(priced.lines)); !stock) return stock;

        // Customer and total come from the stored row, which recheck_priced has just found equal
        // to the priced invoice.
        auto header = repositories::query_invoice_customer_total(connection, invoice_id);
        if (!header) return std::unexpected(header.error());

        for (const auto& line : stock_out) {
            if (auto moved = move_stock(connection, invoice_id, line, Direction::Out); !moved) return moved;
            // The cost is captured at the moment of sending.
            auto cost = repositories::query_product_cost(connection, line.product_id);
            if (!cost) return std::unexpected(cost.error());
            // Keyed by invoice and product, so every line of that product on this invoice gets the
            // same cost. Repeated lines rewrite it, which is why execute is used rather than a
            // one-row update.
            auto captured =
                connection.execute("UPDATE invoice_items SET cost_cents = ?1 WHERE invoice_id = ?2 AND product_id = ?3",
                                   {*cost, invoice_id, line.product_id});
            if (!captured) return std::unexpected(captured.error());
        }

        // Inserts the entry, then sets the invoice's status to 'sent' and its entry link in one
        // statement.
        if (auto posted = insert_linked_journal_entry(
                connection, entry, journal_lines,
                "UPDATE invoices SET status = 'sent', journal_entry_id = ?1 WHERE id = ?2", invoice_id);
            !posted) {
            return posted;
        }
        // The receivable grows by the full stored total, for example +10000 for a 10000 invoice.
        return change_balance(connection, header->customer_id, header->total_cents);
    });
}

Result<void> InvoiceRepo::void_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                                       const std::vector<JournalLine>& journal_lines,
                                       const std::vector<StockLine>& stock_back) {
    const std::int64_t invoice_id = priced.invoice.id;
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        // Status, customer and total are read together, so the reversal below uses the same row
        // that was checked.
        auto header = repositories::query_invoice_status_customer_total(connection, invoice_id);
        if (!header) return std::unexpected(header.error());
        if (auto sent = invoice_rows::recheck_status(header->status, invoice_id, InvoiceAction::Void); !sent) {
            return std::unexpected(sent.error());
        }
        auto settled = invoice_rows::read_settlement(connection, invoice_id);
        if (!settled) return std::unexpected(settled.error());
        // Voiding is refused once anything has been paid or credited against the invoice.
        if (auto unsettled = check_nothing_settled(invoice_id, *settled, RefusalWording::Recheck); !unsettled) {
            return unsettled;
        }
        if (auto same = recheck_priced(connection, priced, Posting::Void); !same) return same;
        if (auto stock = require_stock_of(stock_back, stock_of_lines(priced.lines)); !stock) return stock;

        for (const auto& line : stock_back) {
            // Each line's full quantity goes back. Since Direction::Back is not checked, this
            // cannot fail for lack of stock.
            if (auto moved = move_stock(connection, invoice_id, line, Direction::Back); !moved) return moved;
        }
        // Not linked to the invoice: the reversal is found by its source.
        auto entry_id = db::insert_journal_entry(connection, entry, journal_lines);
        if (!entry_id) return std::unexpected(entry_id.error());
        if (auto voided = update_one_row(connection, "UPDATE invoices SET status = 'void' WHERE id = ?1", {invoice_id});
            !voided) {
            return voided;
        }
        // The negated total, for example 10000 becomes -10000, undoes what sending added to the
        // balance.
        auto reversed = checked_sub(0, header->total_cents);
        if (!reversed) return std::unexpected(reversed.error());
        return change_balance(connection, header->customer_id, *reversed);
    });
}

Result<std::int64_t> InvoiceRepo::record_payment(const NewPayment& payment, const JournalEntry& entry,
                                                 const std::vector<JournalLine>& journal_lines,
                                                 std::optional<std::int64_t> matched_notification_id) {
    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        // A notification already matched is refused before any payment row is written.
        if (matched_notification_id) {
            auto matched = repositories::query_notification_is_matched(connection, *matched_notification_id);
            if (!matched) return std::unexpected(matched.error());
            if (*matched) {
                return invalid_input(
                    fmt::format("notification {} has already been matched to something", *matched_notification_id));
            }
        }
        auto invoice = query_payable_invoice(connection, payment.invoice_id);
        if (!invoice) return std::unexpected(invoice.error());
        if (auto payable = invoice_rows::recheck_status(invoice->status, payment.invoice_id, InvoiceAction::Pay);
            !payable) {
            return std::unexpected(payable.error());
        }
        // Stored currency text that does not parse fails the payment.
        auto currency = db::parse_currency(invoice->currency);
        if (!currency) return std::unexpected(currency.error());
        // The receivable is held in the invoice's currency; cents of another
        // would be taken at face value.
        if (payment.currency != *currency) return std::unexpected(CoreError::currency_mismatch());

        auto inserted = connection.execute(
            "INSERT INTO payments (payment_date, amount_cents, currency, method, reference_number, invoice_id) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {payment.payment_date, payment.amount_cents, to_text(payment.currency), to_text(payment.method),
             payment.reference_number, payment.invoice_id});
        if (!inserted) return std::unexpected(inserted.error());
        // Taken right after the insert, on the same connection, so it is this payment's id.
        const std::int64_t payment_id = connection.last_insert_rowid();
        if (matched_notification_id) {
            // A payment is marked reconciled only when it is tied to a notification.
            if (auto reconciled =
                    update_one_row(connection, "UPDATE payments SET is_reconciled = 1 WHERE id = ?1", {payment_id});
                !reconciled) {
                return std::unexpected(reconciled.error());
            }
        }

        if (auto posted = insert_linked_journal_entry(
                connection, journal_entry_with_source(entry, JournalSourceType::Payment, payment_id), journal_lines,
                "UPDATE payments SET journal_entry_id = ?1 WHERE id = ?2", payment_id);
            !posted) {
            return std::unexpected(posted.error());
        }
        // A payment of 2500 lowers the customer's balance by 2500.
        auto lowered = checked_sub(0, payment.amount_cents);
        if (!lowered) return std::unexpected(lowered.error());
        if (auto balance = change_balance(connection, invoice->customer_id, *lowered); !balance) {
            return std::unexpected(balance.error());
        }
        // Compared against the stored total, not a figure passed in by the caller.
        if (auto settled = mark_paid_when_settled(connection, payment.invoice_id, invoice->total_cents); !settled) {
            return std::unexpected(settled.error());
        }
        if (matched_notification_id) {
            // Marked last, once the payment id exists, linking the notification to this payment.
            if (auto matched = update_one_row(connection,
                                              "UPDATE sms_payment_notifications SET matched_type = 'invoice_payment', "
                                              "matched_id = ?1 WHERE id = ?2",
                                              {payment_id, *matched_notification_id});
                !matched) {
                return std::unexpected(matched.error());
            }
        }
        return payment_id;
    });
}

Result<std::int64_t> InvoiceRepo::record_credit_note(const NewCreditNoteInput& credit_note, std::int64_t credited_cents,
                                                     const PricedInvoice& priced, const JournalEntry& entry,
                                                     const std::vector<JournalLine>& journal_lines,
                                                     const std::vector<StockLine>& stock_back) {
    // The settled amounts read a credit note's first entry line as what it
    // took off the receivable, and the balance moves by the same amount.
    if (journal_lines.empty() || journal_lines.front().account_id != credit_note.ar_account_id ||
        journal_lines.front().debit_cents != 0 || journal_lines.front().credit_cents != credited_cents) {
        // These checks run before the transaction opens, so a malformed entry never takes the
        // lock. For example, credited_cents 1500 needs a first line of debit 0, credit 1500 on the
        // receivable account.
        return invalid_input("a credit note's entry must open with its credit to the receivable account");
    }
    // The note and the priced invoice must name the same invoice.
    if (priced.invoice.id != credit_note.invoice_id) return invalid_input(std::string(changed_message));
    const std::int64_t invoice_id = credit_note.invoice_id;

    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        auto stored_status = repositories::query_invoice_status(connection, invoice_id);
        if (!stored_status) return std::unexpected(stored_status.error());
        // The status read here also decides, at the end, whether the invoice may be marked paid.
        auto status = invoice_rows::recheck_status(*stored_status, invoice_id, InvoiceAction::Credit);
        if (!status) return std::unexpected(status.error());
        if (auto same = recheck_priced(connection, priced, Posting::CreditNote); !same) {
            return std::unexpected(same.error());
        }
        // Built from the priced lines, which recheck_priced has just found equal to the stored
        // ones.
        auto expected_stock = stock_of_credit(credit_note, priced.lines);
        if (!expected_stock) return std::unexpected(expected_stock.error());
        if (auto stock = require_stock_of(stock_back, *expected_stock); !stock) return std::unexpected(stock.error());

        auto inserted = connection.execute(
            "INSERT INTO credit_notes (invoice_id, credit_date, reason, created_by) VALUES (?1, ?2, ?3, ?4)",
            {invoice_id, credit_note.entry_date, credit_note.reason, credit_note.created_by});
        if (!inserted) return std::unexpected(inserted.error());
        const std::int64_t credit_note_id = connection.last_insert_rowid();

        for (const auto& item : credit_note.items) {
            // Looked up by both item id and invoice id, so an item of another invoice is not
            // credited through this one.
            auto quantities = repositories::query_invoice_item_quantities(connection, item.invoice_item_id, invoice_id);
            if (!quantities) return std::unexpected(quantities.error());
            // Items earlier in this note are already counted in credited_qty.
            if (auto creditable = check_creditable(item.invoice_item_id, item.qty, quantities->qty,
                                                   quantities->credited_qty, RefusalWording::Recheck);
                !creditable) {
                return std::unexpected(creditable.error());
            }
            auto stored = connection.execute(
                "INSERT INTO credit_note_items (credit_note_id, invoice_item_id, qty) VALUES (?1, ?2, ?3)",
                {credit_note_id, item.invoice_item_id, item.qty});
            if (!stored) return std::unexpected(stored.error());
            // The new credited quantity is written back, for example 2 already credited plus 3
            // stores 5.
            auto credited = checked_add(quantities->credited_qty, item.qty);
            if (!credited) return std::unexpected(credited.error());
            if (auto raised = update_one_row(connection, "UPDATE invoice_items SET credited_qty = ?1 WHERE id = ?2",
                                             {*credited, item.invoice_item_id});
                !raised) {
                return std::unexpected(raised.error());
            }
        }
        // Stock returns only after every item has passed its creditable check and been recorded.
        for (const auto& line : stock_back) {
            if (auto moved = move_stock(connection, invoice_id, line, Direction::Back); !moved) {
                return std::unexpected(moved.error());
            }
        }

        if (auto posted = insert_linked_journal_entry(
                connection, entry, journal_lines,
                "UPDATE credit_notes SET journal_entry_id = ?1 WHERE id = ?2", credit_note_id);
            !posted) {
            return std::unexpected(posted.error());
        }
        // The customer is re-read from the invoice so the balance change lands on the invoice's
        // own customer.
        auto customer_id = repositories::query_invoice_customer_id(connection, invoice_id);
        if (!customer_id) return std::unexpected(customer_id.error());
        // For example, credited_cents 1500 lowers the balance by 1500, the same amount the first
        // entry line credits to the receivable.
        auto lowered = checked_sub(0, credited_cents);
        if (!lowered) return std::unexpected(lowered.error());
        if (auto balance = change_balance(connection, *customer_id, *lowered); !balance) {
            return std::unexpected(balance.error());
        }
        // The settlement check runs only when open_for_payment holds for the status re-checked
        // above.
        if (open_for_payment(*status)) {
            // Uses the priced total, which recheck_priced has held equal to the stored total.
            if (auto settled = mark_paid_when_settled(connection, invoice_id, priced.invoice.total_cents); !settled) {
                return std::unexpected(settled.error());
            }
        }
        return credit_note_id;
    });
}

}  // namespace shop
