// Records of invoicing: the requests of the invoice screens, the draft and its
// totals as the service checks them, what a posting hands to storage, and the
// stored invoice as it is read back for the list, the detail and the ageing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/stock_line.hpp"

namespace shop {

// Fields in the order of the reply.
struct Invoice {
    std::int64_t id = 0;  // the invoice's number
    std::int64_t customer_id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;  // subtotal − discount + tax
    Currency currency = Currency::USD;
    InvoiceStatus status = InvoiceStatus::Draft;
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t tax_rate_bps = 0;  // the rate when the draft was last saved
    bool operator==(const Invoice&) const = default;
};

struct InvoiceLine {
    std::optional<std::int64_t> id;  // absent until stored
    std::string description;
    std::int64_t qty = 0;
    std::int64_t unit_price_cents = 0;
    std::optional<std::int64_t> product_id;     // absent for a free-text line
    std::optional<std::string> product_name;    // the product's current name, when read back
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    std::optional<std::int64_t> cost_cents;     // per unit, captured when the invoice is sent
    std::int64_t credited_qty = 0;
    std::int64_t tax_cents = 0;
    bool operator==(const InvoiceLine&) const = default;
};

struct NewInvoice {
    std::int64_t customer_id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    Currency currency = Currency::USD;
    std::int64_t discount_cents = 0;
    std::vector<InvoiceLine> lines;
    bool operator==(const NewInvoice&) const = default;
};

// What the draft check works out; storage keeps these figures as given.
struct InvoiceTotals {
    std::int64_t total_cents = 0;
    std::vector<std::int64_t> line_tax_cents;  // one per line, in line order
    std::int64_t tax_rate_bps = 0;
    std::int64_t tax_cents = 0;
    bool operator==(const InvoiceTotals&) const = default;
};

// The invoice and its lines exactly as a posting read and priced them. The
// entry handed with it was built from these figures, so storage refuses the
// write when the stored invoice no longer matches them.
struct PricedInvoice {
    Invoice invoice;
    std::vector<InvoiceLine> lines;
    bool operator==(const PricedInvoice&) const = default;
};

// What has been settled against an invoice so far. Credited amounts are what
// credit notes took off the receivable; counts tell a zero-value credit note
// from none.
struct InvoiceSettlement {
    std::int64_t amount_paid_cents = 0;
    std::int64_t amount_credited_cents = 0;
    std::int64_t payment_count = 0;
    std::int64_t credit_note_count = 0;
    bool operator==(const InvoiceSettlement&) const = default;
};

// ---- Requests, fields in the order of their array forms.

struct InvoiceLineItemInput {
    std::string description;
    std::int64_t qty = 0;
    std::int64_t unit_price_cents = 0;
    std::optional<std::int64_t> product_id;
    std::optional<std::string> product_name;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const InvoiceLineItemInput&) const = default;
};

struct NewInvoiceInput {
    std::int64_t customer_id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    Currency currency = Currency::USD;
    std::optional<std::int64_t> discount_cents;
    std::vector<InvoiceLineItemInput> items;
    bool operator==(const NewInvoiceInput&) const = default;
};

struct SendInvoiceInput {
    std::int64_t invoice_id = 0;
    std::string entry_date;
    std::int64_t ar_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    std::int64_t discount_account_id = 0;
    bool operator==(const SendInvoiceInput&) const = default;
};

struct VoidInvoiceInput {
    std::int64_t invoice_id = 0;
    std::string entry_date;
    std::int64_t ar_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const VoidInvoiceInput&) const = default;
};

struct RecordPaymentInput {
    std::int64_t invoice_id = 0;
    std::string payment_date;
    std::int64_t amount_cents = 0;
    Currency currency = Currency::USD;
    PaymentMethod method = PaymentMethod::Cash;
    std::optional<std::string> reference_number;
    std::int64_t ar_account_id = 0;
    std::int64_t payment_account_id = 0;
    std::int64_t created_by = 0;
    std::optional<std::int64_t> matched_notification_id;
    bool operator==(const RecordPaymentInput&) const = default;
};

struct CreditNoteLineItemInput {
    std::int64_t invoice_item_id = 0;
    std::int64_t qty = 0;
    bool operator==(const CreditNoteLineItemInput&) const = default;
};

struct NewCreditNoteInput {
    std::int64_t invoice_id = 0;
    std::vector<CreditNoteLineItemInput> items;
    std::optional<std::string> reason;
    std::string entry_date;
    std::int64_t ar_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewCreditNoteInput&) const = default;
};

// The payment row as storage takes it; the accounts go into the entry instead.
struct NewPayment {
    std::int64_t invoice_id = 0;
    std::string payment_date;
    std::int64_t amount_cents = 0;
    Currency currency = Currency::USD;
    PaymentMethod method = PaymentMethod::Cash;
    std::optional<std::string> reference_number;
    bool operator==(const NewPayment&) const = default;
};

// ---- Read back for the invoice screens, fields in the order of the reply.

struct InvoiceSummary {
    std::int64_t id = 0;
    std::int64_t customer_id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;
    Currency currency = Currency::USD;
    InvoiceStatus status = InvoiceStatus::Draft;
    std::string created_at;
    std::string customer_name;
    std::int64_t amount_paid_cents = 0;
    std::int64_t discount_cents = 0;
    // What credit notes took off the receivable: the invoice still asks for
    // total less paid less credited.
    std::int64_t amount_credited_cents = 0;
    bool operator==(const InvoiceSummary&) const = default;
};

struct Payment {
    std::string payment_date;
    std::int64_t amount_cents = 0;
    PaymentMethod method = PaymentMethod::Cash;
    std::optional<std::string> reference_number;
    bool operator==(const Payment&) const = default;
};

struct CreditNoteItem {
    std::optional<std::int64_t> product_id;
    std::optional<std::string> product_name;
    std::string description;
    std::int64_t qty = 0;
    bool operator==(const CreditNoteItem&) const = default;
};

struct CreditNote {
    std::int64_t id = 0;
    std::string credit_date;
    std::optional<std::string> reason;
    std::optional<std::int64_t> journal_entry_id;
    std::vector<CreditNoteItem> items;
    bool operator==(const CreditNote&) const = default;
};

struct InvoiceDetail {
    std::int64_t id = 0;
    std::int64_t customer_id = 0;
    std::string customer_name;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;
    std::int64_t amount_paid_cents = 0;
    std::int64_t amount_credited_cents = 0;  // as in InvoiceSummary
    Currency currency = Currency::USD;
    InvoiceStatus status = InvoiceStatus::Draft;
    std::vector<InvoiceLine> items;
    std::vector<Payment> payments;        // oldest first
    std::int64_t discount_cents = 0;
    std::vector<CreditNote> credit_notes;  // newest first
    std::int64_t tax_cents = 0;
    std::int64_t tax_rate_bps = 0;
    bool operator==(const InvoiceDetail&) const = default;
};

// One customer's open receivables by how long they are past due.
struct ArAgingRow {
    std::int64_t customer_id = 0;
    std::string customer_name;
    std::int64_t current_cents = 0;
    std::int64_t days_1_30_cents = 0;
    std::int64_t days_31_60_cents = 0;
    std::int64_t days_61_90_cents = 0;
    std::int64_t days_90_plus_cents = 0;
    std::int64_t total_cents = 0;
    bool operator==(const ArAgingRow&) const = default;
};

// One draft line per input line, in request order; nothing is checked here.
std::vector<InvoiceLine> invoice_lines_from_inputs(const std::vector<InvoiceLineItemInput>& inputs);

}  // namespace shop
