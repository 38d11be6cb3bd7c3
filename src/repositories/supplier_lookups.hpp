// The supplier row reader that the supplier list and the lookup by key share.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop::repositories {

// Columns id, name, phone, balance_cents, currency; the currency is tested:
// "unknown currency: {}".
Result<Supplier> supplier_from_row(const db::Row& row);

// None for a missing row.
Result<std::optional<Supplier>> query_supplier(db::Connection& connection, std::int64_t supplier_id);

}  // namespace shop::repositories
