/*
 * Builds the display text for each kind. For UnbalancedEntry, debits 500 and credits 450 give
 * "journal entry is unbalanced: debits 500 != credits 450".
 */
#include "domain/error.hpp"

#include <fmt/format.h>

namespace shop {

std::string CoreError::display() const {
    switch (kind) {
        case Kind::CurrencyMismatch:
            return "currency mismatch between amounts";
        case Kind::UnbalancedEntry:
            return fmt::format("journal entry is unbalanced: debits {} != credits {}", total_debits,
                               total_credits);
        case Kind::InvalidInput:
            return fmt::format("invalid input: {}", message);
        case Kind::Repository:
            return fmt::format("repository error: {}", message);
    }
    // Reached only for a Kind value outside the four declared ones, which yields an empty text.
    return {};
}

}  // namespace shop
