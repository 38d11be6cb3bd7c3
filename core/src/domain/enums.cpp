/*
 * The capitalised message texts are looked up by each enum value as an index, so each array's
 * order must follow the declaration order in enums.hpp.
 */
#include "domain/enums.hpp"

namespace shop {

std::string_view display_text(UserRole role) {
    static constexpr std::array<std::string_view, 3> texts{"Owner", "Bookkeeper", "Cashier"};
    return texts[static_cast<std::size_t>(role)];
}

std::string_view display_text(AccountType type) {
    static constexpr std::array<std::string_view, 5> texts{"Asset", "Liability", "Equity", "Income",
                                                           "Expense"};
    return texts[static_cast<std::size_t>(type)];
}

}  // namespace shop
