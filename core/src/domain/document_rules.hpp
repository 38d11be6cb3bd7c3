// What a document's status allows: only a draft is edited, deleted, sent or
// received; only a sent invoice is voided, and only one with nothing paid or
// credited against it; payments go against a sent or overdue invoice, credit
// notes against a sent, paid or overdue one; returns against a received
// order. A service checks the status it read before a write, and the
// repository again on the row it re-reads inside the write's transaction, so
// a second send or receipt from another terminal stores nothing. Each rule is
// written once here so the two checks cannot drift apart.
#pragma once

#include <cstdint>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "domain/refusal_wording.hpp"

namespace shop {

enum class InvoiceAction { Edit, Delete, Send, Void, Pay, Credit };

// A payment may be recorded, and a payment or a credit note may settle it.
bool open_for_payment(InvoiceStatus status);

Result<void> check_invoice_status(InvoiceAction action, std::int64_t invoice_id, InvoiceStatus status,
                                  RefusalWording wording);

// A void reverses the whole invoice; after a payment or a credit note that
// would take off the receivable what was already settled.
Result<void> check_nothing_settled(std::int64_t invoice_id, const InvoiceSettlement& settled,
                                   RefusalWording wording);

enum class PurchaseOrderAction { Edit, Delete, Receive, Return };

Result<void> check_purchase_order_status(PurchaseOrderAction action, PurchaseOrderStatus status,
                                         RefusalWording wording);

}  // namespace shop
