// A checkout sent again under a key that already recorded a sale. The copy of
// a checkout whose answer was lost gets the sale it recorded; an order changed
// since (a line added after the connection dropped, say) must not, or what was
// added would leave the shop unsold. The service checks this before pricing
// and storage again inside the sale's transaction.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/sale_records.hpp"

namespace shop {

// The same items (product, quantity and location, in any order), discount,
// payment method, customer and reference. A reference left empty is none.
bool same_order(const RecordedOrder& recorded, const NewSaleInput& sale);

// None when nothing is recorded under the sale's key; the recorded sale's id
// for the same order; otherwise the refusal "this checkout was already
// recorded as sale {id}; the order has changed since".
Result<std::optional<std::int64_t>> answer_repeated_checkout(const std::optional<RecordedOrder>& recorded,
                                                             const NewSaleInput& sale);

}  // namespace shop
