// The lookup of a sale's own fields, which the sale page, the receipt and the
// refund check read before the sale's lines and refunds.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/sale_records.hpp"

namespace shop::repositories {

// The sale's own fields with its id, currency then payment method tested;
// the items and refunds are left for the caller to read. None for a missing
// sale.
Result<std::optional<SaleDetail>> query_sale_header(db::Connection& connection, std::int64_t sale_id);

}  // namespace shop::repositories
