#include "domain/money_text.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace shop {

std::string dollars_text(Cents cents) {
    // The magnitude in unsigned arithmetic, so the most negative amount has one too.
    const std::uint64_t magnitude =
        cents < 0 ? ~static_cast<std::uint64_t>(cents) + 1 : static_cast<std::uint64_t>(cents);
    return fmt::format("{}{}.{:02}", cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

}  // namespace shop
