/*
 * Decides whether a checkout sent again matches the sale already recorded under its key. Both item
 * lists are sorted by product, location and quantity, then compared whole. Customer, payment
 * method and discount are compared as well, and so is the reference, where a missing one equals an
 * empty one.
 */
#include "domain/repeated_checkout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace shop {

namespace {

// Sorting copies makes the comparison ignore line order but keep duplicates, so two lines of 1
// unit never equal one line of 2 units.
std::vector<SaleLineItemInput> in_one_order(std::vector<SaleLineItemInput> items) {
    std::ranges::sort(items, [](const SaleLineItemInput& a, const SaleLineItemInput& b) {
        return std::tuple(a.product_id, a.fulfillment_location, a.qty) <
               std::tuple(b.product_id, b.fulfillment_location, b.qty);
    });
    return items;
}

// The register sends no reference as an empty text or as none alike.
std::string reference_text(const std::optional<std::string>& reference) { return reference.value_or(""); }

}  // namespace

bool same_order(const RecordedOrder& recorded, const NewSaleInput& sale) {
    return recorded.customer_id == sale.customer_id && recorded.payment_method == sale.payment_method &&
           recorded.discount_cents == sale.discount_cents &&
           reference_text(recorded.reference_number) == reference_text(sale.reference_number) &&
           in_one_order(recorded.items) == in_one_order(sale.items);
}

Result<std::optional<std::int64_t>> answer_repeated_checkout(const std::optional<RecordedOrder>& recorded,
                                                             const NewSaleInput& sale) {
    // With nothing recorded the answer is a success holding an empty optional, not a refusal.
    if (!recorded) return std::nullopt;
    if (!same_order(*recorded, sale)) {
        return invalid_input(fmt::format("this checkout was already recorded as sale {}; the order has changed since",
                                         recorded->sale_id));
    }
    return recorded->sale_id;
}

}  // namespace shop
