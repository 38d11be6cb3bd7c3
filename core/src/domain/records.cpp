/*
 * Checks a list request's paging: page must be 1 or more and page_size 1 to 200 inclusive, so 201
 * is refused.
 */
#include "domain/records.hpp"

namespace shop {

Result<void> check_page_bounds(const PageRequest& request) {
    if (request.page < 1) return invalid_input("page must be 1 or greater");
    if (request.page_size < 1 || request.page_size > 200) {
        return invalid_input("page_size must be between 1 and 200");
    }
    return {};
}

}  // namespace shop
