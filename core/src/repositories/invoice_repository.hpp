// Storage of invoices, their payments and credit notes, as the services see it.
// Implemented over SQLite by invoice_repo. Every write runs in one transaction
// and re-reads there the facts the service checked, so a change made by
// another terminal in between is refused and nothing is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "domain/journal.hpp"
#include "domain/records.hpp"
#include "domain/reconciliation_records.hpp"

namespace shop {

class InvoiceRepository {
public:
    virtual ~InvoiceRepository() = default;

    // None when no invoice has the id.
    virtual Result<std::optional<Invoice>> get_invoice(std::int64_t id) = 0;

    // In table order; empty when the invoice has no lines or does not exist.
    virtual Result<std::vector<InvoiceLine>> list_invoice_items(std::int64_t invoice_id) = 0;

    // Sums and counts of the invoice's payments and credit notes; all 0 for an
    // invoice without either.
    virtual Result<InvoiceSettlement> get_invoice_settlement(std::int64_t invoice_id) = 0;

    // Stores the draft with status "draft" and, for the n-th line, the n-th
    // entry of totals.line_tax_cents. Returns the new invoice's id.
    virtual Result<std::int64_t> create_draft_invoice(const NewInvoice& draft, const InvoiceTotals& totals) = 0;

    // Refuses a stored status other than "draft" with "this invoice is no
    // longer a draft — it may have been sent since this page loaded"; replaces
    // the invoice's fields and all of its lines.
    virtual Result<void> update_draft_invoice(std::int64_t invoice_id, const NewInvoice& draft,
                                              const InvoiceTotals& totals) = 0;

    // The same status re-check and text as the update; removes lines and invoice.
    virtual Result<void> delete_draft_invoice(std::int64_t invoice_id) = 0;

    // Refuses a stored status other than "draft" ("this invoice is no longer a
    // draft — it may have been sent since this page loaded") and an invoice
    // whose amounts or lines differ from `priced`. Re-checks each stock line
    // against what the lines before it left, takes the stock out (reason
    // "invoice"), captures each product line's current cost, stores the entry,
    // sets "sent" and raises the customer's balance by the total.
    virtual Result<void> send_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                                      const std::vector<JournalLine>& journal_lines,
                                      const std::vector<StockLine>& stock_out) = 0;

    // Refuses a stored status other than "sent" ("this invoice is no longer
    // sent — it may have already been paid or voided since this page loaded")
    // and an invoice that meanwhile has a payment or a credit note. Stores the
    // entry, puts the stock back (reason "correction"), sets "void" and lowers
    // the customer's balance by the total.
    virtual Result<void> void_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                                      const std::vector<JournalLine>& journal_lines,
                                      const std::vector<StockLine>& stock_back) = 0;

    // Refuses a notification already matched ("notification {} has already
    // been matched to something") and an invoice no longer "sent" or
    // "overdue". Stores the payment, stamps the entry with ("payment", the new
    // id), lowers the customer's balance by the amount, and sets "paid" once
    // payments plus credited amounts reach the total. Returns the payment's id.
    virtual Result<std::int64_t> record_payment(const NewPayment& payment, const JournalEntry& entry,
                                                const std::vector<JournalLine>& journal_lines,
                                                std::optional<std::int64_t> matched_notification_id) = 0;

    // Refuses a stored status other than "sent", "paid" or "overdue" ("invoice
    // is no longer in a creditable state (currently '{}') — it may have changed
    // since this page loaded"), a line credited meanwhile (its credited_qty
    // differs from `priced`) and more than a line has left ("cannot credit {}
    // of invoice item {} — only {} remaining"). Stores the note with
    // `credited_cents`, the amount taken off the receivable, raises each
    // line's credited_qty, puts the stock back (reason "correction"), stores
    // the entry, lowers the customer's balance by `credited_cents`, and moves a
    // "sent" or "overdue" invoice to "paid" once payments plus credited amounts
    // reach its total. Returns the credit note's id.
    virtual Result<std::int64_t> record_credit_note(const NewCreditNoteInput& credit_note,
                                                    std::int64_t credited_cents, const PricedInvoice& priced,
                                                    const JournalEntry& entry,
                                                    const std::vector<JournalLine>& journal_lines,
                                                    const std::vector<StockLine>& stock_back) = 0;

    // Filters name only columns from a fixed list; page bounds are the caller's.
    virtual Result<Page<InvoiceSummary>> get_invoice_page(const PageRequest& request) = 0;

    // None when no invoice has the id.
    virtual Result<std::optional<InvoiceDetail>> get_invoice_detail(std::int64_t invoice_id) = 0;

    // Per customer, the open amount of every "sent" or "overdue" invoice
    // (total less payments less credited amounts) bucketed by days past due on
    // `as_of_date` ("%Y-%m-%d"), plus as current the balance the open amounts
    // do not explain; rows of total 0 or less left out, largest total first.
    virtual Result<std::vector<ArAgingRow>> get_ar_aging(std::string_view as_of_date) = 0;

    // Unmatched notifications of amount `balance_cents`, or from the
    // customer's phone within 48 hours, each with its match_reason; newest first.
    virtual Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(
        std::int64_t invoice_id, std::int64_t balance_cents) = 0;
};

}  // namespace shop
