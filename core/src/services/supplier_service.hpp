// The checks on creating a supplier, for the window, the local network and
// the supplier import alike.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/records.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop::supplier_service {

// supplier.balance_cents is the opening balance the shop already owes.
Result<std::int64_t> create_supplier(SupplierRepository& suppliers, const Supplier& supplier,
                                     std::optional<std::int64_t> payable_account_id,
                                     std::optional<std::int64_t> offset_account_id, std::int64_t created_by);

}  // namespace shop::supplier_service
