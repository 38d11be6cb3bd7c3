// In-memory InvoiceRepository for service tests. Writes are applied to the
// stored rows the way storage applies them, so a test can follow one invoice
// through several operations, and every write call is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "domain/document_rules.hpp"
#include "domain/records.hpp"
#include "repositories/invoice_repository.hpp"

namespace shop::testing {

// Drafts, lines and settlements are kept in maps by invoice id, and each write changes them as
// storage would, so a later read sees the change. The list and report reads instead return the
// fixed answers in details, page, aging and candidates. A refused write records nothing and
// changes nothing.
class FakeInvoiceRepository : public InvoiceRepository {
public:
    std::map<std::int64_t, Invoice> invoices;
    std::map<std::int64_t, std::vector<InvoiceLine>> lines;  // by invoice id
    std::map<std::int64_t, InvoiceSettlement> settlements;   // by invoice id; missing means nothing settled
    // When set, sending captures each product line's cost from these rows.
    std::map<std::int64_t, Product>* product_rows = nullptr;

    // Answers of the read-only lists, returned as given.
    std::map<std::int64_t, InvoiceDetail> details;
    // Returned as set; these are not kept in step with invoices or lines.
    Page<InvoiceSummary> page;
    std::vector<ArAgingRow> aging;
    std::vector<SmsPaymentNotification> candidates;

    std::optional<CoreError> fail_with;         // every call fails with this when set
    std::optional<CoreError> fail_writes_with;  // only the writing calls fail when set

    // Every writing call, in order, with what it was handed.
    struct Write {
        // Only the fields that apply to method are filled; the rest keep their empty defaults.
        std::string method{};
        std::int64_t invoice_id = 0;
        std::optional<NewInvoice> draft{};
        std::optional<InvoiceTotals> totals{};
        std::optional<PricedInvoice> priced{};
        std::optional<JournalEntry> entry{};
        std::vector<JournalLine> journal_lines{};
        std::vector<StockLine> stock{};
        std::optional<NewPayment> payment{};
        std::optional<std::int64_t> matched_notification_id{};
        std::optional<NewCreditNoteInput> credit_note{};
        // Set only for record_credit_note.
        std::int64_t credited_cents = 0;
    };
    std::vector<Write> writes;

    // Arguments of the reads that take more than an id.
    std::optional<std::string> aging_as_of;
    // Set on each successful call, overwriting the previous value; left as it was when the call
    // fails.
    std::optional<PageRequest> page_request;
    // The invoice id and the balance, in that order.
    std::optional<std::pair<std::int64_t, std::int64_t>> candidates_asked;

    Result<std::optional<Invoice>> get_invoice(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = invoices.find(id);
        if (it == invoices.end()) return std::optional<Invoice>{};
        return std::optional<Invoice>{it->second};
    }

    Result<std::vector<InvoiceLine>> list_invoice_items(std::int64_t invoice_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = lines.find(invoice_id);
        return it == lines.end() ? std::vector<InvoiceLine>{} : it->second;
    }

    Result<InvoiceSettlement> get_invoice_settlement(std::int64_t invoice_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        // operator[] adds a zeroed settlement for an unknown id, so an invoice with nothing
        // recorded reads as nothing paid or credited.
        return settlements[invoice_id];
    }

    Result<std::int64_t> create_draft_invoice(const NewInvoice& draft, const InvoiceTotals& totals) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        // One past the highest stored id, or 1 when empty. With invoices 1 and 4 the draft gets 5,
        // and after 5 is deleted the next draft gets 5 again.
        const std::int64_t id = invoices.empty() ? 1 : invoices.rbegin()->first + 1;
        store_draft(id, draft, totals);
        writes.push_back({.method = "create_draft_invoice", .invoice_id = id, .draft = draft, .totals = totals});
        return id;
    }

    Result<void> update_draft_invoice(std::int64_t invoice_id, const NewInvoice& draft,
                                      const InvoiceTotals& totals) override {
        // No check that the invoice exists or is still a draft; the row is replaced or created,
        // and its lines get new ids.
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        store_draft(invoice_id, draft, totals);
        writes.push_back(
            {.method = "update_draft_invoice", .invoice_id = invoice_id, .draft = draft, .totals = totals});
        return {};
    }

    Result<void> delete_draft_invoice(std::int64_t invoice_id) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        // Settlements for the id are left in place.
        invoices.erase(invoice_id);
        lines.erase(invoice_id);
        writes.push_back({.method = "delete_draft_invoice", .invoice_id = invoice_id});
        return {};
    }

    Result<void> send_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& journal_lines,
                              const std::vector<StockLine>& stock_out) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        const std::int64_t id = priced.invoice.id;
        // Uses operator[], so sending an unknown id creates a default invoice row.
        invoices[id].status = InvoiceStatus::Sent;
        for (auto& line : lines[id]) {
            // A line keeps its own cost unless it has a product and that product is in
            // product_rows; lines without a product are never changed.
            if (line.product_id && product_rows && product_rows->contains(*line.product_id)) {
                line.cost_cents = product_rows->at(*line.product_id).cost_cents;
            }
        }
        writes.push_back({.method = "send_invoice",
                          .invoice_id = id,
                          .priced = priced,
                          .entry = entry,
                          .journal_lines = journal_lines,
                          .stock = stock_out});
        return {};
    }

    Result<void> void_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& journal_lines,
                              const std::vector<StockLine>& stock_back) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        const std::int64_t id = priced.invoice.id;
        // Only the status changes; lines, their costs and settlements stay as they were.
        invoices[id].status = InvoiceStatus::Void;
        writes.push_back({.method = "void_invoice",
                          .invoice_id = id,
                          .priced = priced,
                          .entry = entry,
                          .journal_lines = journal_lines,
                          .stock = stock_back});
        return {};
    }

    Result<std::int64_t> record_payment(const NewPayment& payment, const JournalEntry& entry,
                                        const std::vector<JournalLine>& journal_lines,
                                        std::optional<std::int64_t> matched_notification_id) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        auto& settled = settlements[payment.invoice_id];
        settled.amount_paid_cents += payment.amount_cents;
        settled.payment_count += 1;
        // Example: a 10000 total with 6000 paid stays open; a second payment of 4000 brings it to
        // 10000 and marks it Paid.
        mark_paid_when_settled(payment.invoice_id);
        writes.push_back({.method = "record_payment",
                          .invoice_id = payment.invoice_id,
                          .entry = entry,
                          .journal_lines = journal_lines,
                          .payment = payment,
                          .matched_notification_id = matched_notification_id});
        // Payment ids count from 1 across all invoices, apart from invoice ids.
        return next_payment_id++;
    }

    Result<std::int64_t> record_credit_note(const NewCreditNoteInput& credit_note, std::int64_t credited_cents,
                                            const PricedInvoice& priced, const JournalEntry& entry,
                                            const std::vector<JournalLine>& journal_lines,
                                            const std::vector<StockLine>& stock_back) override {
        if (auto failed = refuse_write()) return std::unexpected(*failed);
        const std::int64_t id = credit_note.invoice_id;
        for (const auto& item : credit_note.items) {
            // Each credited item adds its qty to the line with the same id on this invoice, so two
            // items on one line add up; an item id matching no line changes nothing.
            for (auto& line : lines[id]) {
                if (line.id == item.invoice_item_id) line.credited_qty += item.qty;
            }
        }
        auto& settled = settlements[id];
        settled.amount_credited_cents += credited_cents;
        settled.credit_note_count += 1;
        // Credits count toward settling: 6000 paid plus 4000 credited on a 10000 invoice marks it
        // Paid.
        mark_paid_when_settled(id);
        writes.push_back({.method = "record_credit_note",
                          .invoice_id = id,
                          .priced = priced,
                          .entry = entry,
                          .journal_lines = journal_lines,
                          .stock = stock_back,
                          .credit_note = credit_note,
                          .credited_cents = credited_cents});
        return next_credit_note_id++;
    }

    Result<Page<InvoiceSummary>> get_invoice_page(const PageRequest& request) override {
        if (fail_with) return std::unexpected(*fail_with);
        // Recorded only when the call gets past the failure check.
        page_request = request;
        return page;
    }

    Result<std::optional<InvoiceDetail>> get_invoice_detail(std::int64_t invoice_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = details.find(invoice_id);
        if (it == details.end()) return std::optional<InvoiceDetail>{};
        return std::optional<InvoiceDetail>{it->second};
    }

    Result<std::vector<ArAgingRow>> get_ar_aging(std::string_view as_of_date) override {
        if (fail_with) return std::unexpected(*fail_with);
        aging_as_of = std::string(as_of_date);
        return aging;
    }

    Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(std::int64_t invoice_id,
                                                                               std::int64_t balance_cents) override {
        if (fail_with) return std::unexpected(*fail_with);
        candidates_asked = {invoice_id, balance_cents};
        return candidates;
    }

private:
    // Line ids run across all invoices and are never reset, so storing a draft again gives its
    // lines fresh ids.
    std::int64_t next_line_id = 1;
    std::int64_t next_payment_id = 1;
    std::int64_t next_credit_note_id = 1;

    // fail_with wins over fail_writes_with when both are set.
    std::optional<CoreError> refuse_write() const { return fail_with ? fail_with : fail_writes_with; }

    void store_draft(std::int64_t id, const NewInvoice& draft, const InvoiceTotals& totals) {
        // Filled by position, so this must follow the order of Invoice's fields; the status always
        // starts as Draft.
        invoices[id] = {id,           draft.customer_id,   draft.invoice_date,   draft.due_date,
                        totals.total_cents, draft.currency, InvoiceStatus::Draft, draft.discount_cents,
                        totals.tax_cents,   totals.tax_rate_bps};
        auto& stored = lines[id];
        // Clearing first, rather than appending, drops lines that the new draft no longer has.
        stored.clear();
        for (std::size_t i = 0; i < draft.lines.size(); ++i) {
            InvoiceLine line = draft.lines[i];
            line.id = next_line_id++;
            // Line i takes tax entry i; totals must hold at least one entry per line, since at
            // throws otherwise.
            line.tax_cents = totals.line_tax_cents.at(i);
            stored.push_back(line);
        }
    }

    void mark_paid_when_settled(std::int64_t id) {
        auto& invoice = invoices[id];
        const auto& settled = settlements[id];
        // open_for_payment decides which statuses can become Paid. Overpaying also settles, e.g.
        // 10500 paid on a 10000 total.
        if (open_for_payment(invoice.status) &&
            settled.amount_paid_cents + settled.amount_credited_cents >= invoice.total_cents) {
            invoice.status = InvoiceStatus::Paid;
        }
    }
};

}  // namespace shop::testing
