// One stock change that a posting hands to storage: invoices take goods out or
// put them back, supplier returns take them out of where they were received.
#pragma once

#include <cstdint>

#include "domain/enums.hpp"

namespace shop {

// A quantity that a posting takes out of, or puts back into, one location.
struct StockLine {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const StockLine&) const = default;
};

}  // namespace shop
