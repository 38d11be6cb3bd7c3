// The status rules of invoices and purchase orders shared by the services,
// the repositories and the fakes.
#include "domain/document_rules.hpp"

#include <fmt/format.h>

#include <string>

namespace shop {

namespace {

// One text serves Edit, Delete and Send on recheck, because all three need a draft.
constexpr const char* invoice_no_longer_draft =
    "this invoice is no longer a draft — it may have been sent since this page loaded";

// Credit falls through to the final line: a sent, paid or overdue invoice may be credited, while a
// draft or void one may not.
bool invoice_allows(InvoiceAction action, InvoiceStatus status) {
    switch (action) {
        case InvoiceAction::Edit:
        case InvoiceAction::Delete:
        case InvoiceAction::Send: return status == InvoiceStatus::Draft;
        case InvoiceAction::Void: return status == InvoiceStatus::Sent;
        case InvoiceAction::Pay: return open_for_payment(status);
        case InvoiceAction::Credit: break;
    }
    return status == InvoiceStatus::Sent || status == InvoiceStatus::Paid || status == InvoiceStatus::Overdue;
}

// The wording for a status read before the write. Only Send and Pay name the invoice and its
// current status text, for example "invoice 12 is 'paid'".
std::string invoice_request_refusal(InvoiceAction action, std::int64_t invoice_id, InvoiceStatus status) {
    switch (action) {
        case InvoiceAction::Edit:
            return "only a draft invoice can be edited — a sent invoice must be corrected with a refund instead";
        case InvoiceAction::Delete:
            return "only a draft invoice can be deleted — a sent invoice must be voided instead";
        case InvoiceAction::Send:
            return fmt::format("only a draft invoice can be sent — invoice {} is already '{}'", invoice_id,
                               to_text(status));
        case InvoiceAction::Void:
            return "only a sent invoice can be voided — a draft should be deleted instead, and a paid/overdue "
                   "invoice needs a refund covering what's already been collected";
        case InvoiceAction::Pay:
            return fmt::format(
                "a payment can only be recorded against a sent or overdue invoice — invoice {} is '{}'", invoice_id,
                to_text(status));
        case InvoiceAction::Credit: break;
    }
    return "a credit note can only be issued against a sent, paid, or overdue invoice";
}

// The wording for the row re-read inside the write's transaction, where a refusal means another
// terminal changed the invoice after the page loaded. Only Pay and Credit quote the current
// status.
std::string invoice_recheck_refusal(InvoiceAction action, InvoiceStatus status) {
    switch (action) {
        case InvoiceAction::Edit:
        case InvoiceAction::Delete:
        case InvoiceAction::Send: return invoice_no_longer_draft;
        case InvoiceAction::Void:
            return "this invoice is no longer sent — it may have already been paid or voided since this page loaded";
        case InvoiceAction::Pay:
            return fmt::format(
                "invoice is no longer open for payment (currently '{}') — it may have changed since this page loaded",
                to_text(status));
        case InvoiceAction::Credit: break;
    }
    return fmt::format(
        "invoice is no longer in a creditable state (currently '{}') — it may have changed since this page loaded",
        to_text(status));
}

// The messages carry no id or status; the request check does not take them.
std::string purchase_order_request_refusal(PurchaseOrderAction action) {
    switch (action) {
        case PurchaseOrderAction::Edit:
            return "only a draft purchase order can be edited — a received one must be corrected with a return "
                   "instead";
        case PurchaseOrderAction::Delete:
            return "only a draft purchase order can be deleted — a received one must be corrected with a return "
                   "instead";
        case PurchaseOrderAction::Receive: return "only a draft purchase order can be received";
        case PurchaseOrderAction::Return: break;
    }
    return "a return can only be made against a received purchase order";
}

}  // namespace

// Draft, Paid and Void are closed to payment; an overdue invoice still takes payments.
bool open_for_payment(InvoiceStatus status) {
    return status == InvoiceStatus::Sent || status == InvoiceStatus::Overdue;
}

// An empty success when the rule allows the action; otherwise the wording picks the text. Example:
// Void on a paid invoice with Request wording gives "only a sent invoice can be voided — …", and
// with Recheck wording it gives "this invoice is no longer sent — …".
Result<void> check_invoice_status(InvoiceAction action, std::int64_t invoice_id, InvoiceStatus status,
                                  RefusalWording wording) {
    if (invoice_allows(action, status)) return {};
    if (wording == RefusalWording::Recheck) return invalid_input(invoice_recheck_refusal(action, status));
    return invalid_input(invoice_request_refusal(action, invoice_id, status));
}

// Both counts must be zero, so a single payment or credit note refuses. The id serves only the
// message text.
Result<void> check_nothing_settled(std::int64_t invoice_id, const InvoiceSettlement& settled,
                                   RefusalWording wording) {
    if (settled.payment_count == 0 && settled.credit_note_count == 0) return {};
    if (wording == RefusalWording::Recheck) {
        return invalid_input(
            fmt::format("invoice {} has had a payment or a credit note recorded since this page loaded", invoice_id));
    }
    return invalid_input(fmt::format(
        "invoice {} has payments or credit notes — issue a credit note instead of voiding it", invoice_id));
}

// Return needs Received; Edit, Delete and Receive need Draft. A void order satisfies neither, so
// every action on it is refused.
Result<void> check_purchase_order_status(PurchaseOrderAction action, PurchaseOrderStatus status,
                                         RefusalWording wording) {
    const auto wanted = action == PurchaseOrderAction::Return ? PurchaseOrderStatus::Received
                                                              : PurchaseOrderStatus::Draft;
    if (status == wanted) return {};
    // Request wording returns here, so only recheck wording reaches the two texts below.
    if (wording == RefusalWording::Request) return invalid_input(purchase_order_request_refusal(action));
    // Example: a Return with Recheck wording on a void order gives "no longer received", while a
    // Receive on an order already received gives "no longer a draft".
    if (action == PurchaseOrderAction::Return) {
        return invalid_input(
            "this purchase order is no longer received — it may have changed since this page loaded");
    }
    return invalid_input(
        "this purchase order is no longer a draft — it may have been received since this page loaded");
}

}  // namespace shop
