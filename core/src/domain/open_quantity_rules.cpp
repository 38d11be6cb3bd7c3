// The refundable, creditable and returnable quantities shared by the
// services, the repositories and the fakes.
#include "domain/open_quantity_rules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "domain/money.hpp"

namespace shop {

// Only 1 ≤ qty ≤ open_qty passes, so an open quantity of 0 or below refuses every qty. With
// open_qty 3, a qty of 4 is refused as "only 3 remain refundable".
Result<void> check_refundable(std::int64_t product_id, std::int64_t qty, std::int64_t open_qty) {
    if (qty >= 1 && qty <= open_qty) return {};
    return invalid_input(fmt::format("cannot refund {} of product {} — only {} remain refundable", qty, product_id,
                                     std::max<std::int64_t>(open_qty, 0)));
}

Result<void> check_creditable(std::int64_t invoice_item_id, std::int64_t qty, std::int64_t line_qty,
                              std::int64_t credited_qty, RefusalWording wording) {
    // The subtraction is overflow-checked, and its error is returned as it stands. A line of 10
    // with 7 credited leaves 3, so 3 passes and 4 is refused.
    auto remaining = checked_sub(line_qty, credited_qty);
    if (!remaining) return std::unexpected(remaining.error());
    if (qty <= *remaining) return {};
    // The Recheck sentence names an "invoice item" and leaves out the credited count. The Request
    // sentence says "line" and adds "already credited".
    if (wording == RefusalWording::Recheck) {
        return invalid_input(fmt::format("cannot credit {} of invoice item {} — only {} remaining", qty,
                                         invoice_item_id, *remaining));
    }
    return invalid_input(fmt::format("cannot credit {} of line {} — only {} remaining (already credited: {})", qty,
                                     invoice_item_id, *remaining, credited_qty));
}

Result<void> check_returnable(std::int64_t purchase_order_item_id, std::int64_t qty, std::int64_t line_qty,
                              std::int64_t returned_qty, RefusalWording wording) {
    // Same arithmetic as crediting: a line of 6 with 2 returned leaves 4 returnable.
    auto remaining = checked_sub(line_qty, returned_qty);
    if (!remaining) return std::unexpected(remaining.error());
    if (qty <= *remaining) return {};
    // The two wordings differ only in naming a "purchase order item" or a "line".
    if (wording == RefusalWording::Recheck) {
        return invalid_input(fmt::format("cannot return {} of purchase order item {} — only {} remaining", qty,
                                         purchase_order_item_id, *remaining));
    }
    return invalid_input(
        fmt::format("cannot return {} of line {} — only {} remaining", qty, purchase_order_item_id, *remaining));
}

}  // namespace shop
