// The single-row lookups of the invoice repository: an invoice's status,
// customer and total before a posting changes them, a line's quantities
// before a credit note, the paid total, and the header that the invoice
// detail and the list read before their lines; with the invoice list's page
// clause. Each runs one fixed statement on the connection its caller holds
// locked (inside the caller's transaction, when there is one) and reads the
// first row with strict column kinds.
//
// A lookup of a row that an operation needs in order to go on passes
// "Query returned no rows" on as its failure; a lookup by key for a read
// returns none for a missing row. Stored texts are kept as texts where the
// caller must read more before it may test them, and tested here otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "domain/records.hpp"
#include "repositories/page_clause.hpp"

namespace shop::repositories {

struct InvoiceStatusCustomerTotal {
    std::string status;  // the stored text
    std::int64_t customer_id = 0;
    std::int64_t total_cents = 0;
    bool operator==(const InvoiceStatusCustomerTotal&) const = default;
};

struct InvoiceCustomerTotal {
    std::int64_t customer_id = 0;
    std::int64_t total_cents = 0;
    bool operator==(const InvoiceCustomerTotal&) const = default;
};

struct InvoiceItemQuantities {
    std::int64_t qty = 0;
    std::int64_t credited_qty = 0;
    bool operator==(const InvoiceItemQuantities&) const = default;
};

// An invoice joined with its customer, the texts untested.
struct StoredInvoiceHeader {
    std::int64_t id = 0;
    std::int64_t customer_id = 0;
    std::string customer_name;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;
    std::string currency;
    std::string status;
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t tax_rate_bps = 0;
    std::int64_t amount_paid_cents = 0;      // read by the detail header only
    std::int64_t amount_credited_cents = 0;  // read by the detail header only
    bool operator==(const StoredInvoiceHeader&) const = default;
};

// Tests the currency, then the status.
Result<Invoice> invoice_from_stored(const StoredInvoiceHeader& stored);
Result<InvoiceDetail> invoice_detail_from_stored(const StoredInvoiceHeader& stored, std::vector<InvoiceLine> items,
                                                 std::vector<Payment> payments,
                                                 std::vector<CreditNote> credit_notes);

// ---- Lookups of a row that must exist ("Query returned no rows" otherwise) ----

Result<std::string> query_invoice_status(db::Connection& connection, std::int64_t invoice_id);
Result<InvoiceStatusCustomerTotal> query_invoice_status_customer_total(db::Connection& connection,
                                                                       std::int64_t invoice_id);
Result<InvoiceCustomerTotal> query_invoice_customer_total(db::Connection& connection, std::int64_t invoice_id);
Result<std::int64_t> query_invoice_customer_id(db::Connection& connection, std::int64_t invoice_id);
// A line id of another invoice finds no row.
Result<InvoiceItemQuantities> query_invoice_item_quantities(db::Connection& connection, std::int64_t invoice_item_id,
                                                            std::int64_t invoice_id);

// ---- Aggregates: always one row ----

// 0 for an invoice without payments. The payments are summed in 128 bits, and
// a total past 64 refused by the invoice's number.
Result<std::int64_t> query_invoice_paid_total(db::Connection& connection, std::int64_t invoice_id);

// What the invoice's credit notes took off the receivable, summed in 128 bits
// and refused past 64 by the invoice's number, and how many notes there are:
// a note of no value still counts.
struct InvoiceCredits {
    std::int64_t credited_cents = 0;
    std::int64_t note_count = 0;
    bool operator==(const InvoiceCredits&) const = default;
};
Result<InvoiceCredits> query_invoice_credits(db::Connection& connection, std::int64_t invoice_id);

// ---- Lookups by key for reads: none for a missing row ----

// The invoice with its customer's name read and dropped; currency, then
// status tested.
Result<std::optional<Invoice>> query_invoice_with_customer(db::Connection& connection, std::int64_t invoice_id);
// With the paid and credited totals; nothing tested, since the detail reads its lines first.
Result<std::optional<StoredInvoiceHeader>> query_invoice_detail_header(db::Connection& connection,
                                                                       std::int64_t invoice_id);

// ---- The invoice list's page ----

// Every column of invoices, each a field a filter may name.
inline constexpr std::array<std::string_view, 12> invoice_columns = {
    "id",     "customer_id",      "invoice_date", "due_date",       "total_cents", "currency",
    "status", "journal_entry_id", "created_at",   "discount_cents", "tax_cents",   "tax_rate_bps"};
// The invoice screen's page filters on the status alone.
inline constexpr std::array<std::string_view, 1> invoice_page_filter_columns = {"status"};

// The filter pairs on the given columns of invoices, then the search on the
// customer's name or phone. A field outside `filter_columns` is refused with
// InvalidInput before any statement runs.
Result<PageClause> invoice_page_clause(const PageRequest& request,
                                       std::span<const std::string_view> filter_columns = invoice_columns);
// The invoices joined with their customers that a clause keeps.
Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageClause& clause);
Result<std::int64_t> query_invoice_page_count(db::Connection& connection, const PageRequest& request);

}  // namespace shop::repositories
