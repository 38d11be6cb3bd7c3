// What a document's status allows, as the services check it before a write
// and the repositories again inside it: every action against every status,
// and the refusal each wording gives.
#include "domain/document_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace shop {
namespace {

// Request texts state the rule and what to do instead. Recheck texts say the document changed
// after the page loaded.
constexpr auto request = RefusalWording::Request;
constexpr auto recheck = RefusalWording::Recheck;

// Every action is tried against each status listed here, so a status left out of this list goes
// unchecked.
constexpr InvoiceStatus all_invoice_statuses[] = {InvoiceStatus::Draft, InvoiceStatus::Sent, InvoiceStatus::Paid,
                                                  InvoiceStatus::Overdue, InvoiceStatus::Void};

// A result holding a value means the action may go ahead. A refusal compares equal to
// invalid_input built from its text.
TEST(CheckInvoiceStatus, EachActionFromItsStatusesOnly) {
    struct Case {
        const char* name;
        InvoiceAction action;
        std::set<InvoiceStatus> allowed;
    };
    const Case cases[] = {
        {"edit", InvoiceAction::Edit, {InvoiceStatus::Draft}},
        {"delete", InvoiceAction::Delete, {InvoiceStatus::Draft}},
        {"send", InvoiceAction::Send, {InvoiceStatus::Draft}},
        {"void", InvoiceAction::Void, {InvoiceStatus::Sent}},
        {"pay", InvoiceAction::Pay, {InvoiceStatus::Sent, InvoiceStatus::Overdue}},
        {"credit", InvoiceAction::Credit, {InvoiceStatus::Sent, InvoiceStatus::Paid, InvoiceStatus::Overdue}},
    };
    for (const auto& c : cases) {
        for (auto status : all_invoice_statuses) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::string(to_text(status)));
            const bool allowed = c.allowed.contains(status);
            // Both wordings refuse exactly the same statuses.
            EXPECT_EQ(check_invoice_status(c.action, 7, status, request).has_value(), allowed);
            EXPECT_EQ(check_invoice_status(c.action, 7, status, recheck).has_value(), allowed);
        }
    }
}

// Among the request texts, Send and Pay name the invoice and quote its status. Among the recheck
// texts, Pay and Credit quote the status but not the id. Edit, Delete and Send share one recheck
// text.
TEST(CheckInvoiceStatus, RefusalsInBothWordings) {
    struct Case {
        InvoiceAction action;
        InvoiceStatus status;
        const char* request;
        const char* recheck;
    };
    const Case cases[] = {
        {InvoiceAction::Edit, InvoiceStatus::Sent,
         "only a draft invoice can be edited — a sent invoice must be corrected with a refund instead",
         "this invoice is no longer a draft — it may have been sent since this page loaded"},
        {InvoiceAction::Delete, InvoiceStatus::Void,
         "only a draft invoice can be deleted — a sent invoice must be voided instead",
         "this invoice is no longer a draft — it may have been sent since this page loaded"},
        {InvoiceAction::Send, InvoiceStatus::Overdue,
         "only a draft invoice can be sent — invoice 7 is already 'overdue'",
         "this invoice is no longer a draft — it may have been sent since this page loaded"},
        {InvoiceAction::Void, InvoiceStatus::Paid,
         "only a sent invoice can be voided — a draft should be deleted instead, and a paid/overdue invoice needs a "
         "refund covering what's already been collected",
         "this invoice is no longer sent — it may have already been paid or voided since this page loaded"},
        {InvoiceAction::Pay, InvoiceStatus::Draft,
         "a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'draft'",
         "invoice is no longer open for payment (currently 'draft') — it may have changed since this page loaded"},
        {InvoiceAction::Pay, InvoiceStatus::Paid,
         "a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'paid'",
         "invoice is no longer open for payment (currently 'paid') — it may have changed since this page loaded"},
        {InvoiceAction::Credit, InvoiceStatus::Void,
         "a credit note can only be issued against a sent, paid, or overdue invoice",
         "invoice is no longer in a creditable state (currently 'void') — it may have changed since this page "
         "loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(check_invoice_status(c.action, 7, c.status, request), invalid_input(c.request));
        EXPECT_EQ(check_invoice_status(c.action, 7, c.status, recheck), invalid_input(c.recheck));
    }
}

TEST(OpenForPayment, SentAndOverdueOnly) {
    // The statuses open for payment are the same two from which the Pay action is allowed.
    const std::map<InvoiceStatus, bool> open = {{InvoiceStatus::Draft, false},
                                                {InvoiceStatus::Sent, true},
                                                {InvoiceStatus::Paid, false},
                                                {InvoiceStatus::Overdue, true},
                                                {InvoiceStatus::Void, false}};
    for (auto [status, expected] : open) EXPECT_EQ(open_for_payment(status), expected) << to_text(status);
}

TEST(CheckNothingSettled, AnyPaymentOrCreditNoteBlocksAVoid) {
    struct Case {
        const char* name;
        InvoiceSettlement settled;
        bool allowed;
    };
    const Case cases[] = {
        {"nothing settled", {0, 0, 0, 0}, true},
        {"one payment", {100, 0, 1, 0}, false},
        {"one credit note", {0, 100, 0, 1}, false},
        // A payment of zero still counts: the count decides, not the amount.
        {"a payment of nothing", {0, 0, 1, 0}, false},
    };
    // Each blocked case must give the same two texts, whichever kind of settlement is present. The
    // request text names invoice 12 and points to a credit note.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allowed) {
            EXPECT_TRUE(check_nothing_settled(12, c.settled, request).has_value());
            EXPECT_TRUE(check_nothing_settled(12, c.settled, recheck).has_value());
        } else {
            EXPECT_EQ(check_nothing_settled(12, c.settled, request),
                      invalid_input("invoice 12 has payments or credit notes — issue a credit note instead of "
                                    "voiding it"));
            EXPECT_EQ(check_nothing_settled(12, c.settled, recheck),
                      invalid_input("invoice 12 has had a payment or a credit note recorded since this page loaded"));
        }
    }
}

// Edit, Delete and Receive are allowed only from Draft, and Return only from Received. Void is
// refused like Received for the draft actions. The three draft actions share one recheck text,
// while Edit and Delete share one request text.
TEST(CheckPurchaseOrderStatus, DraftActionsAndReturns) {
    constexpr auto draft = PurchaseOrderStatus::Draft;
    constexpr auto received = PurchaseOrderStatus::Received;
    constexpr auto void_ = PurchaseOrderStatus::Void;
    constexpr const char* no_longer_draft =
        "this purchase order is no longer a draft — it may have been received since this page loaded";
    struct Case {
        PurchaseOrderAction action;
        PurchaseOrderStatus status;
        const char* request;  // nullptr when allowed
        const char* recheck;
    };
    const Case cases[] = {
        {PurchaseOrderAction::Edit, draft, nullptr, nullptr},
        {PurchaseOrderAction::Delete, draft, nullptr, nullptr},
        {PurchaseOrderAction::Receive, draft, nullptr, nullptr},
        {PurchaseOrderAction::Return, received, nullptr, nullptr},
        {PurchaseOrderAction::Edit, received,
         "only a draft purchase order can be edited — a received one must be corrected with a return instead",
         no_longer_draft},
        {PurchaseOrderAction::Delete, void_,
         "only a draft purchase order can be deleted — a received one must be corrected with a return instead",
         no_longer_draft},
        {PurchaseOrderAction::Receive, received, "only a draft purchase order can be received", no_longer_draft},
        {PurchaseOrderAction::Return, draft, "a return can only be made against a received purchase order",
         "this purchase order is no longer received — it may have changed since this page loaded"},
        {PurchaseOrderAction::Return, void_, "a return can only be made against a received purchase order",
         "this purchase order is no longer received — it may have changed since this page loaded"},
    };
    for (const auto& c : cases) {
        // The action has no text of its own shown here, so the trace uses its integer value.
        SCOPED_TRACE(std::string(to_text(c.status)) + " " + std::to_string(static_cast<int>(c.action)));
        if (c.request == nullptr) {
            EXPECT_TRUE(check_purchase_order_status(c.action, c.status, request).has_value());
            EXPECT_TRUE(check_purchase_order_status(c.action, c.status, recheck).has_value());
        } else {
            EXPECT_EQ(check_purchase_order_status(c.action, c.status, request), invalid_input(c.request));
            EXPECT_EQ(check_purchase_order_status(c.action, c.status, recheck), invalid_input(c.recheck));
        }
    }
}

}  // namespace
}  // namespace shop
