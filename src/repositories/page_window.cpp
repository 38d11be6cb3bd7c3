// The page bounds and the checked offset.
#include "repositories/page_window.hpp"

#include "domain/money.hpp"

namespace shop::repositories {

// Page 3 of size 50 gives limit 50 and offset 100. The bounds check comes first, so page - 1 is
// never negative when it is multiplied.
Result<PageWindow> page_window(const PageRequest& request) {
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    auto offset = checked_mul(request.page - 1, request.page_size);
    if (!offset) return std::unexpected(offset.error());
    return PageWindow{request.page_size, *offset};
}

}  // namespace shop::repositories
