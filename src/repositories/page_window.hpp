// The LIMIT and OFFSET of one page of a paged list, worked out once for all
// the lists that take a PageRequest from outside.
#pragma once

#include <cstdint>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop::repositories {

struct PageWindow {
    std::int64_t limit = 0;
    std::int64_t offset = 0;
    bool operator==(const PageWindow&) const = default;
};

// Refuses a page below 1 or a page_size outside 1 to 200 with the services'
// texts, whoever calls, and works the offset out in checked arithmetic so a
// huge page number is refused rather than wrapped into a negative offset.
Result<PageWindow> page_window(const PageRequest& request);

}  // namespace shop::repositories
