// What is still open on a document line: a sale line's quantity still
// refundable, an invoice line's still creditable, a purchase-order line's
// still returnable. A service checks these on the lines it read before a
// write, and the repository again on the lines it re-reads inside the write's
// transaction, so two requests racing for the last unit cannot both pass.
// Each rule is written once here so the two checks cannot drift apart.
#pragma once

#include <cstdint>

#include "domain/error.hpp"
#include "domain/refusal_wording.hpp"

namespace shop {

// Refuses fewer than one unit of a product, or more than its sale lines still
// have open. The service and storage word it alike; an open quantity below
// zero (a line refunded past what it sold) is reported as 0.
Result<void> check_refundable(std::int64_t product_id, std::int64_t qty, std::int64_t open_qty);

// Refuses crediting more of an invoice line than its quantity less what is
// already credited on it, earlier items of the same note included.
Result<void> check_creditable(std::int64_t invoice_item_id, std::int64_t qty, std::int64_t line_qty,
                              std::int64_t credited_qty, RefusalWording wording);

// Refuses returning more of a purchase-order line than its quantity less what
// is already returned from it.
Result<void> check_returnable(std::int64_t purchase_order_item_id, std::int64_t qty, std::int64_t line_qty,
                              std::int64_t returned_qty, RefusalWording wording);

}  // namespace shop
