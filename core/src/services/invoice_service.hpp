// The rules of invoicing: checking and totalling drafts, sending, voiding,
// payments and credit notes with their journal entries, and the reads of the
// invoice screens. Every check runs before the one writing repository call,
// so a refused operation stores nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/clock.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "domain/records.hpp"
#include "domain/reconciliation_records.hpp"
#include "repositories/invoice_repository.hpp"
#include "repositories/product_repository.hpp"

namespace shop::invoice_service {

// The refusal of a posting that carries tax while the settings name no Tax Payable account.
std::unexpected<CoreError> require_tax_payable_account();

// tax_rate_bps comes from the settings.
Result<InvoiceTotals> validate_draft(ProductRepository& products, const NewInvoice& draft,
                                     std::int64_t tax_rate_bps);

Result<std::int64_t> create_draft_invoice(InvoiceRepository& invoices, ProductRepository& products,
                                          const NewInvoice& draft, std::int64_t tax_rate_bps);

Result<void> update_draft_invoice(InvoiceRepository& invoices, ProductRepository& products,
                                  std::int64_t invoice_id, const NewInvoice& draft, std::int64_t tax_rate_bps);

Result<void> delete_draft_invoice(InvoiceRepository& invoices, std::int64_t invoice_id);

// The Tax Payable account comes from the settings.
Result<void> send_invoice(InvoiceRepository& invoices, ProductRepository& products, const SendInvoiceInput& input,
                          std::optional<std::int64_t> tax_payable_account_id);

Result<void> void_invoice(InvoiceRepository& invoices, ProductRepository& products, const VoidInvoiceInput& input,
                          std::optional<std::int64_t> tax_payable_account_id);

// Returns the new payment's id.
Result<std::int64_t> record_payment(InvoiceRepository& invoices, const RecordPaymentInput& input);

// Returns the new credit note's id.
Result<std::int64_t> record_credit_note(InvoiceRepository& invoices, const NewCreditNoteInput& input,
                                        std::optional<std::int64_t> tax_payable_account_id);

// As of the clock's local today.
Result<std::vector<ArAgingRow>> get_ar_aging(InvoiceRepository& invoices, const Clock& clock);
// As of a given "%Y-%m-%d" date.
Result<std::vector<ArAgingRow>> get_ar_aging(InvoiceRepository& invoices, std::string_view as_of_date);

Result<Page<InvoiceSummary>> get_invoice_page(InvoiceRepository& invoices, const PageRequest& request);

Result<InvoiceDetail> get_invoice_detail(InvoiceRepository& invoices, std::int64_t invoice_id);

// balance_cents is what is still owed, as the invoice screen works it out.
Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(InvoiceRepository& invoices,
                                                                           std::int64_t invoice_id,
                                                                           std::int64_t balance_cents);

}  // namespace shop::invoice_service
