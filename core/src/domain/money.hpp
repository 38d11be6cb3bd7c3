// Checked arithmetic for money and quantities that come from outside. An
// overflow is refused with an invalid-input message instead of wrapping.
#pragma once

#include <cstdint>
#include <span>

#include "domain/error.hpp"

namespace shop {

using Cents = std::int64_t;

// The largest single amount the system takes or works out: a price, a
// payment, a line's quantity times its price, a document's total, one journal
// line. Far below what 64 bits hold, so sums over the books keep their room.
inline constexpr Cents max_amount_cents = 100'000'000'000'000;
// The largest quantity of one line or one stock change.
inline constexpr std::int64_t max_quantity = 1'000'000'000;

inline std::unexpected<CoreError> amount_too_large() { return std::unexpected(CoreError::invalid_input("amount is too large")); }

inline Result<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return amount_too_large();
    return out;
}

inline Result<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return amount_too_large();
    return out;
}

inline Result<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return amount_too_large();
    return out;
}

// The amount as it is, or the overflow refusal once it passes the largest
// single amount; for figures worked out from outside input.
inline Result<Cents> within_amount_limit(const Result<Cents>& amount) {
    if (!amount) return amount;
    if (*amount > max_amount_cents || *amount < -max_amount_cents) return amount_too_large();
    return amount;
}

// Adds `value` into `total`; false once `value` failed or the sum no longer fits.
inline bool add_into(std::int64_t& total, const Result<std::int64_t>& value) {
    if (!value) return false;
    auto sum = checked_add(total, *value);
    if (!sum) return false;
    total = *sum;
    return true;
}

inline Result<std::int64_t> checked_sum(std::span<const std::int64_t> values) {
    std::int64_t total = 0;
    for (auto v : values) {
        auto next = checked_add(total, v);
        if (!next) return next;
        total = *next;
    }
    return total;
}

}  // namespace shop
