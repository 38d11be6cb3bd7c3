// InvoiceRepo: drafts and the reads of the invoice screens, the aging and the
// payment candidates. The postings live in invoice_repo_posting.cpp; the
// longer statements of both sit beside them as invoice_repo_*.sql.
#include "repositories/invoice_repo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "db/stored_text.hpp"
#include "domain/money.hpp"
#include "repositories/invoice_repo_rows.hpp"
#include "repositories/invoice_lookups.hpp"
#include "repositories/money_totals.hpp"
#include "repositories/page_window.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

namespace {

using repositories::fill_mark;
using repositories::fits_in_cents;
using repositories::too_large_to_show;
using repositories::WideCents;

using db::Connection;
using db::Row;
using invoice_rows::read_columns;

// The columns are read in the order of invoice_repo_list's select list. Currency and status are
// read as text first and parsed afterwards. If the currency is bad, that error is returned and the
// status is never tested.
Result<Invoice> invoice_from_row(const Row& row) {
    Invoice invoice;
    std::string currency;
    std::string status;
    if (auto read = read_columns(row, invoice.id, invoice.customer_id, invoice.invoice_date, invoice.due_date,
                                 invoice.total_cents, currency, status, invoice.discount_cents, invoice.tax_cents,
                                 invoice.tax_rate_bps);
        !read) {
        return std::unexpected(read.error());
    }
    auto parsed_currency = db::parse_currency(currency);
    if (!parsed_currency) return std::unexpected(parsed_currency.error());
    auto parsed_status = db::parse_invoice_status(status);
    if (!parsed_status) return std::unexpected(parsed_status.error());
    invoice.currency = *parsed_currency;
    invoice.status = *parsed_status;
    return invoice;
}

// The same as invoice_from_row, but with created_at and the customer's name in place of the tax
// columns. The paid and credited totals are left for get_invoice_page to fill in.
Result<InvoiceSummary> summary_from_row(const Row& row) {
    InvoiceSummary summary;
    std::string currency;
    std::string status;
    if (auto read = read_columns(row, summary.id, summary.customer_id, summary.invoice_date, summary.due_date,
                                 summary.total_cents, currency, status, summary.created_at, summary.customer_name,
                                 summary.discount_cents);
        !read) {
        return std::unexpected(read.error());
    }
    auto parsed_currency = db::parse_currency(currency);
    if (!parsed_currency) return std::unexpected(parsed_currency.error());
    auto parsed_status = db::parse_invoice_status(status);
    if (!parsed_status) return std::unexpected(parsed_status.error());
    summary.currency = *parsed_currency;
    summary.status = *parsed_status;
    return summary;
}

Result<Payment> payment_from_row(const Row& row) {
    Payment payment;
    std::string method;
    // The columns are date, amount, method text and reference, in the order of
    // invoice_repo_payments.
    if (auto read = read_columns(row, payment.payment_date, payment.amount_cents, method, payment.reference_number);
        !read) {
        return std::unexpected(read.error());
    }
    // The table admits only the two texts, so anything but cash is mobile money.
    payment.method = method == "cash" ? PaymentMethod::Cash : PaymentMethod::MobileMoney;
    return payment;
}

Result<CreditNote> credit_note_from_row(const Row& row) {
    CreditNote note;
    // The items are left empty here; read_credit_notes fills them in with one query per note.
    if (auto read = read_columns(row, note.id, note.credit_date, note.reason, note.journal_entry_id); !read) {
        return std::unexpected(read.error());
    }
    return note;
}

Result<CreditNoteItem> credit_note_item_from_row(const Row& row) {
    CreditNoteItem item;
    if (auto read = read_columns(row, item.product_id, item.product_name, item.description, item.qty); !read) {
        return std::unexpected(read.error());
    }
    return item;
}

// The five ranges of days past due: current, 1-30, 31-60, 61-90 and over 90.
using AgingRanges = std::array<WideCents, 5>;

// A due date that is missing or cannot be read counts as current, and a
// fractional day difference goes to the range it lies in.
std::size_t aging_range(std::optional<double> days_late) {
    // A non-positive difference counts as current. The boundaries are inclusive above, so exactly
    // 30 days goes to range 1 and 30.5 days goes to range 2.
    if (!days_late || *days_late <= 0) return 0;
    if (*days_late <= 30) return 1;
    if (*days_late <= 60) return 2;
    if (*days_late <= 90) return 3;
    return 4;
}

// One amount of invoice_repo_ar_aging, signed: what settles an invoice is
// taken off.
struct AgingAmount {
    std::int64_t customer_id = 0;
    std::size_t range = 0;
    WideCents cents = 0;
};

// A settling row's cents are made negative. For example, an invoice of 10000 with a payment of
// 2500 gives rows +10000 and -2500 in the same range.
Result<AgingAmount> aging_amount_from_row(const Row& row) {
    AgingAmount amount;
    std::optional<double> days_late;
    std::int64_t cents = 0;
    bool settles = false;
    if (auto read = read_columns(row, amount.customer_id, days_late, cents, settles); !read) {
        return std::unexpected(read.error());
    }
    amount.range = aging_range(days_late);
    // The value is widened before it is negated, so negating the smallest 64-bit value cannot
    // overflow.
    amount.cents = settles ? -WideCents{cents} : WideCents{cents};
    return amount;
}

// A customer's row of the aging from the open amounts by range and the stored
// balance, or none when the customer owes nothing. What the balance holds
// beyond the open invoices (an imported opening balance, say) has no due date
// and is reported as current. Columns id, balance_cents, name; the name is
// read only for a customer who is listed.
Result<std::optional<ArAgingRow>> aging_row(const Row& row, const std::unordered_map<std::int64_t, AgingRanges>& owed) {
    std::int64_t id = 0;
    std::int64_t balance = 0;
    if (auto read = read_columns(row, id, balance); !read) return std::unexpected(read.error());
    AgingRanges ranges{};
    // A customer with no open amounts keeps all ranges at zero, so only the stored balance can
    // list them.
    if (const auto found = owed.find(id); found != owed.end()) ranges = found->second;
    const WideCents outstanding = std::accumulate(ranges.begin(), ranges.end(), WideCents{0});
    if (balance > outstanding) ranges[0] += balance - outstanding;
    const WideCents total = std::max(outstanding, WideCents{balance});
    // A customer who owes nothing, or whose settlements exceed their charges, is left out.
    if (total <= 0) return std::nullopt;

    auto name = row.text(2);
    if (!name) return std::unexpected(name.error());
    // Every range and the total must fit in 64 bits before the casts below. The message names the
    // customer whose amount does not fit.
    if (!fits_in_cents(total) || !std::ranges::all_of(ranges, fits_in_cents)) {
        return too_large_to_show(fmt::format("the amount owed by customer '{}'", *name));
    }
    return ArAgingRow{id,
                      std::move(*name),
                      static_cast<std::int64_t>(ranges[0]),
                      static_cast<std::int64_t>(ranges[1]),
                      static_cast<std::int64_t>(ranges[2]),
                      static_cast<std::int64_t>(ranges[3]),
                      static_cast<std::int64_t>(ranges[4]),
                      static_cast<std::int64_t>(total)};
}

Result<SmsPaymentNotification> candidate_from_row(const Row& row) {
    SmsPaymentNotification candidate;
    std::int64_t id = 0;
    std::string reason;
    // The columns are read in the order of invoice_repo_payment_candidates. id and reason pass
    // through locals before they are stored on the candidate.
    if (auto read = read_columns(row, id, candidate.amount_cents, candidate.sender_number, candidate.sms_timestamp,
                                 candidate.idempotency_key, candidate.matched_sale_id, candidate.received_at, reason);
        !read) {
        return std::unexpected(read.error());
    }
    candidate.id = id;
    candidate.match_reason = std::move(reason);
    return candidate;
}

Result<std::vector<CreditNote>> read_credit_notes(Connection& connection, std::int64_t invoice_id) {
    // A failure of the notes query is returned as it is. After that, each note gets its items with
    // a separate query, and the first failure stops the loop.
    auto notes =
        invoice_rows::query_script_rows(connection, "invoice_repo_credit_notes", {invoice_id}, credit_note_from_row);
    if (!notes) return notes;
    for (auto& note : *notes) {
        auto items = invoice_rows::query_script_rows(connection, "invoice_repo_credit_note_items", {note.id},
                                                     credit_note_item_from_row);
        if (!items) return std::unexpected(items.error());
        note.items = std::move(*items);
    }
    return notes;
}

Result<void> insert_draft_lines(Connection& connection, std::int64_t invoice_id, const NewInvoice& draft,
                                const InvoiceTotals& totals) {
    // The lines are inserted in draft order, and line n takes the tax at position n.
    // check_breakdown must have run first so that the index is in range.
    for (std::size_t n = 0; n < draft.lines.size(); ++n) {
        const auto& line = draft.lines[n];
        // The line total is the quantity times the unit price. If the multiplication fails, the
        // loop stops and the surrounding transaction receives the error.
        auto line_total = checked_mul(line.qty, line.unit_price_cents);
        if (!line_total) return std::unexpected(line_total.error());
        auto inserted = invoice_rows::execute_script(
            connection, "invoice_repo_insert_item",
            {invoice_id, line.description, line.qty, line.unit_price_cents, *line_total, line.product_id,
             to_text(line.fulfillment_location), totals.line_tax_cents[n]});
        if (!inserted) return std::unexpected(inserted.error());
    }
    return {};
}

// The lines take their tax by position, so a breakdown short of a line
// would leave that line without one.
Result<void> check_breakdown(const NewInvoice& draft, const InvoiceTotals& totals) {
    // Extra tax amounts beyond the line count are allowed and ignored; only a shortfall is
    // refused. For example, 3 lines with 2 amounts fails.
    if (totals.line_tax_cents.size() < draft.lines.size()) {
        return invalid_input("the tax breakdown has fewer amounts than the invoice has lines");
    }
    return {};
}

Result<void> require_draft(Connection& connection, std::int64_t invoice_id, InvoiceAction action) {
    // The status is read inside the caller's transaction, so the check and the writes that follow
    // see the same row. A missing invoice fails here with no rows.
    auto status = repositories::query_invoice_status(connection, invoice_id);
    if (!status) return std::unexpected(status.error());
    auto allowed = invoice_rows::recheck_status(*status, invoice_id, action);
    if (!allowed) return std::unexpected(allowed.error());
    return {};
}

}  // namespace

namespace invoice_rows {

Result<InvoiceStatus> recheck_status(std::string_view stored, std::int64_t invoice_id, InvoiceAction action) {
    // A stored status that does not parse fails before the action is checked.
    auto status = db::parse_invoice_status(stored);
    if (!status) return status;
    if (auto allowed = check_invoice_status(action, invoice_id, *status, RefusalWording::Recheck); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status;
}

Result<std::vector<InvoiceLine>> read_lines(Connection& connection, std::int64_t invoice_id) {
    return query_script_rows(connection, "invoice_repo_items", {invoice_id}, [](const Row& row) -> Result<InvoiceLine> {
        InvoiceLine line;
        std::int64_t id = 0;
        std::string location;
        if (auto read = read_columns(row, id, line.description, line.qty, line.unit_price_cents, line.product_id,
                                     line.product_name, location, line.cost_cents, line.credited_qty, line.tax_cents);
            !read) {
            return std::unexpected(read.error());
        }
        auto parsed = db::parse_fulfillment_location(location);
        if (!parsed) return std::unexpected(parsed.error());
        line.id = id;
        line.fulfillment_location = *parsed;
        return line;
    });
}

Result<InvoiceSettlement> read_settlement(Connection& connection, std::int64_t invoice_id) {
    InvoiceSettlement settled;
    auto paid = repositories::query_invoice_paid_total(connection, invoice_id);
    if (!paid) return std::unexpected(paid.error());
    // The payment count comes from its own query, separate from the summed total, so the count is
    // the number of rows, including any with amount 0.
    auto payment_count =
        db::query_single_row_sql(connection, "SELECT COUNT(*) FROM payments WHERE invoice_id = ?1", {invoice_id},
                                 [](const Row& row) { return row.integer(0); });
    if (!payment_count) return std::unexpected(payment_count.error());

    auto credits = repositories::query_invoice_credits(connection, invoice_id);
    if (!credits) return std::unexpected(credits.error());

    settled.amount_paid_cents = *paid;
    settled.amount_credited_cents = credits->credited_cents;
    settled.credit_note_count = credits->note_count;
    settled.payment_count = *payment_count;
    return settled;
}

}  // namespace invoice_rows

// ---- Drafts ----

Result<std::int64_t> InvoiceRepo::create_draft_invoice(const NewInvoice& draft, const InvoiceTotals& totals) {
    // The breakdown is checked before the transaction opens, so a short breakdown writes nothing.
    if (auto checked = check_breakdown(draft, totals); !checked) return std::unexpected(checked.error());
    return connection_.with_transaction([&](Connection& connection) -> Result<std::int64_t> {
        auto inserted = invoice_rows::execute_script(
            connection, "invoice_repo_insert_invoice",
            {draft.customer_id, draft.invoice_date, draft.due_date, totals.total_cents, draft.discount_cents,
             totals.tax_cents, totals.tax_rate_bps, to_text(draft.currency)});
        if (!inserted) return std::unexpected(inserted.error());
        // The id is read right after the invoice insert, before the line inserts, which would
        // otherwise change the last inserted row.
        const std::int64_t invoice_id = connection.last_insert_rowid();
        if (auto lines = insert_draft_lines(connection, invoice_id, draft, totals); !lines) {
            return std::unexpected(lines.error());
        }
        return invoice_id;
    });
}

Result<void> InvoiceRepo::update_draft_invoice(std::int64_t invoice_id, const NewInvoice& draft,
                                               const InvoiceTotals& totals) {
    if (auto checked = check_breakdown(draft, totals); !checked) return checked;
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        // Editing requires that the invoice is still a draft inside this transaction. A refusal
        // returns before any write.
        if (auto draft_still = require_draft(connection, invoice_id, InvoiceAction::Edit); !draft_still) {
            return draft_still;
        }
        auto updated = invoice_rows::execute_script(
            connection, "invoice_repo_update_invoice",
            {draft.customer_id, draft.invoice_date, draft.due_date, totals.total_cents, draft.discount_cents,
             totals.tax_cents, totals.tax_rate_bps, to_text(draft.currency), invoice_id});
        if (!updated) return std::unexpected(updated.error());
        // All the old lines are removed and the draft's lines inserted again, so the stored lines
        // end up exactly as the draft's, in its order.
        auto removed = connection.execute("DELETE FROM invoice_items WHERE invoice_id = ?1", {invoice_id});
        if (!removed) return std::unexpected(removed.error());
        return insert_draft_lines(connection, invoice_id, draft, totals);
    });
}

Result<void> InvoiceRepo::delete_draft_invoice(std::int64_t invoice_id) {
    return connection_.with_transaction([&](Connection& connection) -> Result<void> {
        // The status is rechecked inside this transaction; only a draft may be deleted.
        if (auto draft_still = require_draft(connection, invoice_id, InvoiceAction::Delete); !draft_still) {
            return draft_still;
        }
        // The lines are deleted before the invoice, so no line is left referring to an invoice row
        // that is gone.
        auto lines = connection.execute("DELETE FROM invoice_items WHERE invoice_id = ?1", {invoice_id});
        if (!lines) return std::unexpected(lines.error());
        auto invoice = connection.execute("DELETE FROM invoices WHERE id = ?1", {invoice_id});
        if (!invoice) return std::unexpected(invoice.error());
        return {};
    });
}

// ---- Reads ----

Result<std::vector<Invoice>> InvoiceRepo::list_invoices() {
    return connection_.with_connection([](Connection& connection) {
        return invoice_rows::query_script_rows(connection, "invoice_repo_list", {}, invoice_from_row);
    });
}

Result<std::optional<Invoice>> InvoiceRepo::get_invoice(std::int64_t id) {
    return connection_.with_connection(
        [id](Connection& connection) { return repositories::query_invoice_with_customer(connection, id); });
}

Result<std::vector<InvoiceLine>> InvoiceRepo::list_invoice_items(std::int64_t invoice_id) {
    return connection_.with_connection(
        [invoice_id](Connection& connection) { return invoice_rows::read_lines(connection, invoice_id); });
}

Result<InvoiceSettlement> InvoiceRepo::get_invoice_settlement(std::int64_t invoice_id) {
    return connection_.with_connection(
        [invoice_id](Connection& connection) { return invoice_rows::read_settlement(connection, invoice_id); });
}

Result<Page<InvoiceSummary>> InvoiceRepo::get_invoice_page(const PageRequest& request) {
    // Both refusals come before any statement runs.
    auto window = repositories::page_window(request);
    if (!window) return std::unexpected(window.error());
    auto clause = repositories::invoice_page_clause(request, repositories::invoice_page_filter_columns);
    if (!clause) return std::unexpected(clause.error());

    // The parameters are numbered in sequence: the clause's values first, then the limit and the
    // offset. For example, a status filter plus a search gives 3 clause values, then LIMIT ?4
    // OFFSET ?5.
    auto page_values = clause->values;
    page_values.emplace_back(window->limit);
    page_values.emplace_back(window->offset);
    const std::string limits =
        fmt::format("LIMIT ?{} OFFSET ?{}", clause->values.size() + 1, clause->values.size() + 2);

    return connection_.with_connection([&](Connection& connection) -> Result<Page<InvoiceSummary>> {
        // The count uses the clause's values only, so the total covers every matching invoice, not
        // just the current page.
        auto count = repositories::query_invoice_page_count(connection, *clause);
        if (!count) return std::unexpected(count.error());

        auto script = db::embedded_script("invoice_repo_page");
        if (!script) return std::unexpected(script.error());
        // "{where}" is filled first, then "{window}". If the first fill fails, the second is
        // skipped and the error is returned.
        auto sql = fill_mark(std::string(*script), "{where}", clause->text);
        if (sql) sql = fill_mark(std::move(*sql), "{window}", limits);
        if (!sql) return std::unexpected(sql.error());
        auto items = db::query_rows_sql(connection, *sql, page_values, summary_from_row);
        if (!items) return std::unexpected(items.error());
        // Each listed invoice gets its paid and credited totals through two more queries, under
        // the same lock as the page.
        for (auto& item : *items) {
            auto paid = repositories::query_invoice_paid_total(connection, item.id);
            if (!paid) return std::unexpected(paid.error());
            item.amount_paid_cents = *paid;
            auto credits = repositories::query_invoice_credits(connection, item.id);
            if (!credits) return std::unexpected(credits.error());
            item.amount_credited_cents = credits->credited_cents;
        }
        return Page<InvoiceSummary>{std::move(*items), *count};
    });
}

Result<std::optional<InvoiceDetail>> InvoiceRepo::get_invoice_detail(std::int64_t invoice_id) {
    // One hold of the lock: the header, lines, payments and notes are of one state.
    return connection_.with_connection([invoice_id](Connection& connection) -> Result<std::optional<InvoiceDetail>> {
        auto header = repositories::query_invoice_detail_header(connection, invoice_id);
        if (!header) return std::unexpected(header.error());
        // A missing invoice returns none before any lines, payments or notes are read.
        if (!*header) return std::nullopt;

        auto items = invoice_rows::read_lines(connection, invoice_id);
        if (!items) return std::unexpected(items.error());
        auto payments =
            invoice_rows::query_script_rows(connection, "invoice_repo_payments", {invoice_id}, payment_from_row);
        if (!payments) return std::unexpected(payments.error());
        auto notes = read_credit_notes(connection, invoice_id);
        if (!notes) return std::unexpected(notes.error());

        auto detail = repositories::invoice_detail_from_stored(**header, std::move(*items), std::move(*payments),
                                                               std::move(*notes));
        if (!detail) return std::unexpected(detail.error());
        return std::optional<InvoiceDetail>(std::move(*detail));
    });
}

Result<std::vector<ArAgingRow>> InvoiceRepo::get_ar_aging(std::string_view as_of_date) {
    return connection_.with_connection([as_of_date](Connection& connection) -> Result<std::vector<ArAgingRow>> {
        // The script's rows are signed amounts, each carrying its range for the given date.
        auto amounts = invoice_rows::query_script_rows(connection, "invoice_repo_ar_aging", {as_of_date},
                                                       aging_amount_from_row);
        if (!amounts) return std::unexpected(amounts.error());
        std::unordered_map<std::int64_t, AgingRanges> owed;
        // The amounts are summed per customer and range, with settlements already negative, so
        // each range holds what is still open.
        for (const auto& amount : *amounts) owed[amount.customer_id][amount.range] += amount.cents;

        // Customers are read in id order; those owing nothing come back as none and are dropped
        // below.
        auto customers = db::query_rows_sql(connection, "SELECT id, balance_cents, name FROM customers ORDER BY id", {},
                                            [&](const Row& row) { return aging_row(row, owed); });
        if (!customers) return std::unexpected(customers.error());
        std::vector<ArAgingRow> rows;
        for (auto& customer : *customers) {
            if (customer) rows.push_back(std::move(*customer));
        }
        // The largest total first; customers owing the same keep their id order.
        std::ranges::stable_sort(rows, std::ranges::greater{}, &ArAgingRow::total_cents);
        return rows;
    });
}

Result<std::vector<SmsPaymentNotification>> InvoiceRepo::get_invoice_payment_candidates(std::int64_t invoice_id,
                                                                                        std::int64_t balance_cents) {
    // The time is read once, before the lock is taken, and bound as the third parameter of the
    // candidates statement.
    const std::string now = clock_->now_utc_datetime();
    return connection_.with_connection([&](Connection& connection) {
        return invoice_rows::query_script_rows(connection, "invoice_repo_payment_candidates",
                                               {invoice_id, balance_cents, now}, candidate_from_row);
    });
}

}  // namespace shop
