// The invoice lookups: fixed statements, the header's row reader and the
// list's page clause.
#include "repositories/invoice_lookups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "db/stored_text.hpp"
#include "repositories/money_totals.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

namespace {

// The fields are filled in the order they are written, since a braced initializer evaluates left
// to right, so the statement's columns must come in exactly this order: id, customer id, name,
// invoice date, due date, total, currency, status, discount, tax, tax rate. The paid and credited
// totals are not columns here and stay 0.
Result<StoredInvoiceHeader> invoice_header_from_row(const db::Row& row) {
    Columns columns(row);
    StoredInvoiceHeader header{
        .id = columns.next<std::int64_t>(),
        .customer_id = columns.next<std::int64_t>(),
        .customer_name = columns.next<std::string>(),
        .invoice_date = columns.next<std::string>(),
        .due_date = columns.next<std::optional<std::string>>(),
        .total_cents = columns.next<std::int64_t>(),
        .currency = columns.next<std::string>(),
        .status = columns.next<std::string>(),
        .discount_cents = columns.next<std::int64_t>(),
        .tax_cents = columns.next<std::int64_t>(),
        .tax_rate_bps = columns.next<std::int64_t>(),
    };
    // finish takes the header only after all the reads above, so a failed column read surfaces
    // through it rather than as a half-filled header.
    return columns.finish(std::move(header));
}

}  // namespace

// Only the currency and the status are tested. The first that fails to parse is the error, so a
// row with both texts bad reports the currency. The customer's name and the paid and credited
// totals are dropped.
Result<Invoice> invoice_from_stored(const StoredInvoiceHeader& stored) {
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto status = db::parse_invoice_status(stored.status);
    if (!status) return std::unexpected(status.error());
    return Invoice{stored.id,      stored.customer_id,    stored.invoice_date, stored.due_date,
                   stored.total_cents, *currency,         *status,             stored.discount_cents,
                   stored.tax_cents,   stored.tax_rate_bps};
}

Result<InvoiceDetail> invoice_detail_from_stored(const StoredInvoiceHeader& stored, std::vector<InvoiceLine> items,
                                                 std::vector<Payment> payments,
                                                 std::vector<CreditNote> credit_notes) {
    // Converting the whole header is the way to get the parsed currency and status. Every other
    // field below comes straight from `stored`, so a header that has not been through
    // query_invoice_detail_header carries 0 for paid and credited.
    auto invoice = invoice_from_stored(stored);
    if (!invoice) return std::unexpected(invoice.error());
    return InvoiceDetail{
        .id = stored.id,
        .customer_id = stored.customer_id,
        .customer_name = stored.customer_name,
        .invoice_date = stored.invoice_date,
        .due_date = stored.due_date,
        .total_cents = stored.total_cents,
        .amount_paid_cents = stored.amount_paid_cents,
        .amount_credited_cents = stored.amount_credited_cents,
        .currency = invoice->currency,
        .status = invoice->status,
        .items = std::move(items),
        .payments = std::move(payments),
        .discount_cents = stored.discount_cents,
        .credit_notes = std::move(credit_notes),
        .tax_cents = stored.tax_cents,
        .tax_rate_bps = stored.tax_rate_bps,
    };
}

// ---- Lookups of a row that must exist ----

Result<std::string> query_invoice_status(db::Connection& connection, std::int64_t invoice_id) {
    // text_column reads the single status column as text, untested, so the caller can check it
    // after reading more.
    return lookup(connection, "SELECT status FROM invoices WHERE id = ?1", {invoice_id}, text_column);
}

Result<InvoiceStatusCustomerTotal> query_invoice_status_customer_total(db::Connection& connection,
                                                                       std::int64_t invoice_id) {
    // The three columns are read in the order of the SELECT list, which must match the field order
    // of the initializer.
    return lookup(connection, "SELECT status, customer_id, total_cents FROM invoices WHERE id = ?1", {invoice_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceStatusCustomerTotal found{
                          .status = columns.next<std::string>(),
                          .customer_id = columns.next<std::int64_t>(),
                          .total_cents = columns.next<std::int64_t>(),
                      };
                      return columns.finish(std::move(found));
                  });
}

Result<InvoiceCustomerTotal> query_invoice_customer_total(db::Connection& connection, std::int64_t invoice_id) {
    return lookup(connection, "SELECT customer_id, total_cents FROM invoices WHERE id = ?1", {invoice_id},
                  [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceCustomerTotal found{
                          .customer_id = columns.next<std::int64_t>(),
                          .total_cents = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<std::int64_t> query_invoice_customer_id(db::Connection& connection, std::int64_t invoice_id) {
    // The customer of an invoice that must exist; a missing id fails instead of giving none.
    return lookup(connection, "SELECT customer_id FROM invoices WHERE id = ?1", {invoice_id}, integer_column);
}

Result<InvoiceItemQuantities> query_invoice_item_quantities(db::Connection& connection, std::int64_t invoice_item_id,
                                                            std::int64_t invoice_id) {
    // Both ids are bound, so a line id that belongs to a different invoice matches no row and
    // fails like a missing line.
    return lookup(connection, "SELECT qty, credited_qty FROM invoice_items WHERE id = ?1 AND invoice_id = ?2",
                  {invoice_item_id, invoice_id}, [](const db::Row& row) {
                      Columns columns(row);
                      InvoiceItemQuantities found{
                          .qty = columns.next<std::int64_t>(),
                          .credited_qty = columns.next<std::int64_t>(),
                      };
                      return columns.finish(found);
                  });
}

Result<std::int64_t> query_invoice_paid_total(db::Connection& connection, std::int64_t invoice_id) {
    // One column is summed wide, and the single sum sits at index 0. With no payments the sum is
    // 0.
    auto paid = sum_columns<1>(connection, "SELECT amount_cents FROM payments WHERE invoice_id = ?1", {invoice_id});
    if (!paid) return std::unexpected(paid.error());
    // The wide sum is narrowed here, and the message names the invoice when it does not fit.
    return shown_cents((*paid)[0], fmt::format("the amount paid on invoice {}", invoice_id));
}

Result<InvoiceCredits> query_invoice_credits(db::Connection& connection, std::int64_t invoice_id) {
    // The statement comes from the embedded script, and a missing script fails before anything
    // runs.
    auto script = db::embedded_script("invoice_repo_settlement");
    if (!script) return std::unexpected(script.error());
    InvoiceCredits credits;
    WideCents credited = 0;
    // Each row is one credit note. A NULL amount still adds to the count but adds 0 to the sum.
    // For example, rows 500, NULL and 250 give note_count 3 and credited 750.
    auto notes = for_each_row_sql(connection, *script, {invoice_id}, [&](const db::Row& row) -> Result<void> {
        auto credit = row.optional_integer(0);
        if (!credit) return std::unexpected(credit.error());
        ++credits.note_count;
        credited += credit->value_or(0);
        return {};
    });
    if (!notes) return std::unexpected(notes.error());
    // The total is kept wide during the loop and narrowed only once, after all rows are read.
    auto shown = shown_cents(credited, fmt::format("the amount credited on invoice {}", invoice_id));
    if (!shown) return std::unexpected(shown.error());
    credits.credited_cents = *shown;
    return credits;
}

// ---- Lookups by key for reads ----

Result<std::optional<Invoice>> query_invoice_with_customer(db::Connection& connection, std::int64_t invoice_id) {
    // none_when_missing turns the no-row failure into none, and passes any other error through.
    auto found = none_when_missing(lookup_script(connection, "invoice_lookups_with_customer", {invoice_id},
                                                 [](const db::Row& row) {
                                                     return invoice_header_from_row(row);
                                                 }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    // The header is tested only after the row has been found, so a missing invoice returns none
    // rather than a parse error.
    auto invoice = invoice_from_stored(**found);
    if (!invoice) return std::unexpected(invoice.error());
    return std::move(*invoice);
}

Result<std::optional<StoredInvoiceHeader>> query_invoice_detail_header(db::Connection& connection,
                                                                       std::int64_t invoice_id) {
    // The same script and row reader as query_invoice_with_customer, but the texts are left
    // untested.
    auto header = none_when_missing(
        lookup_script(connection, "invoice_lookups_with_customer", {invoice_id}, invoice_header_from_row));
    // An error and a missing row both return the header result as it is, before the totals are
    // queried.
    if (!header || !*header) return header;
    // Both totals run on the same connection as the header, so under one hold of the lock they
    // describe the same state.
    auto paid = query_invoice_paid_total(connection, invoice_id);
    if (!paid) return std::unexpected(paid.error());
    (*header)->amount_paid_cents = *paid;
    auto credits = query_invoice_credits(connection, invoice_id);
    if (!credits) return std::unexpected(credits.error());
    (*header)->amount_credited_cents = credits->credited_cents;
    return header;
}

// ---- The invoice list's page ----

Result<PageClause> invoice_page_clause(const PageRequest& request,
                                       std::span<const std::string_view> filter_columns) {
    ClauseBuilder clause;
    if (request.filters) {
        for (const auto& filter : *request.filters) {
            // The match is exact, so a field not in the list, such as "journal_entry_id" when the
            // page list holds only "status", is refused.
            const auto column = std::ranges::find(filter_columns, filter.field);
            if (column == filter_columns.end()) {
                return invalid_input(fmt::format("unknown filter field: {}", filter.field));
            }
            // The name put into the statement is the list's, never the request's.
            clause.add(fmt::format("iv.{} = ?{{}}", *column), {filter.value});
        }
    }
    if (request.search) {
        // No ESCAPE: the search's own "%" and "_" act as wildcards.
        const auto pattern = search_pattern(*request.search);
        // The same pattern is bound twice, once for each LIKE.
        clause.add("(c.name LIKE ?{} OR c.phone LIKE ?{})", {pattern, pattern});
    }
    return std::move(clause).finish();
}

Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageClause& clause) {
    // The count's FROM and JOIN use the aliases iv and c that the clause's text refers to.
    return query_page_count(connection, "SELECT COUNT(*) FROM invoices iv JOIN customers c ON iv.customer_id = c.id",
                            clause);
}

Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageRequest& request) {
    // Built against the default list, which is every invoice column, unlike the page itself, which
    // allows only status.
    auto clause = invoice_page_clause(request);
    if (!clause) return std::unexpected(clause.error());
    return query_invoice_page_count(connection, *clause);
}

}  // namespace shop::repositories
