// Invoices stored in SQLite: drafts and their lines, the postings of sending,
// voiding, payments and credit notes, and the reads of the invoice screens and
// the receivables aging. Each posting is one transaction that first re-reads
// what the service priced, so the entry, the stock and the customer's balance
// always change together or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/invoice_repository.hpp"

namespace shop {

class InvoiceRepo final : public InvoiceRepository {
public:
    // The 48 hours of phone-matched payment candidates end at the clock's time.
    InvoiceRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
        : connection_(std::move(connection)), clock_(std::move(clock)) {}

    Result<std::optional<Invoice>> get_invoice(std::int64_t id) override;
    Result<std::vector<InvoiceLine>> list_invoice_items(std::int64_t invoice_id) override;
    Result<InvoiceSettlement> get_invoice_settlement(std::int64_t invoice_id) override;
    Result<std::int64_t> create_draft_invoice(const NewInvoice& draft, const InvoiceTotals& totals) override;
    Result<void> update_draft_invoice(std::int64_t invoice_id, const NewInvoice& draft,
                                      const InvoiceTotals& totals) override;
    Result<void> delete_draft_invoice(std::int64_t invoice_id) override;
    Result<void> send_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& journal_lines,
                              const std::vector<StockLine>& stock_out) override;
    Result<void> void_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& journal_lines,
                              const std::vector<StockLine>& stock_back) override;
    Result<std::int64_t> record_payment(const NewPayment& payment, const JournalEntry& entry,
                                        const std::vector<JournalLine>& journal_lines,
                                        std::optional<std::int64_t> matched_notification_id) override;
    Result<std::int64_t> record_credit_note(const NewCreditNoteInput& credit_note, std::int64_t credited_cents,
                                            const PricedInvoice& priced, const JournalEntry& entry,
                                            const std::vector<JournalLine>& journal_lines,
                                            const std::vector<StockLine>& stock_back) override;
    Result<Page<InvoiceSummary>> get_invoice_page(const PageRequest& request) override;
    Result<std::optional<InvoiceDetail>> get_invoice_detail(std::int64_t invoice_id) override;
    Result<std::vector<ArAgingRow>> get_ar_aging(std::string_view as_of_date) override;
    Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(std::int64_t invoice_id,
                                                                               std::int64_t balance_cents) override;

    // Every invoice, the latest invoice date first (the "list_invoices" command).
    Result<std::vector<Invoice>> list_invoices();

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
