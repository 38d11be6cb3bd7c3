// Storage of suppliers, as the services see it. Implemented over SQLite by supplier_repo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/party_records.hpp"
#include "domain/records.hpp"

namespace shop {

class SupplierRepository {
public:
    virtual ~SupplierRepository() = default;

    // The supplier's balance_cents is its opening balance. With both accounts
    // and a balance of at least 1, the entry "Opening balance for '{name}'"
    // crediting payables goes in the same transaction. Returns the new id.
    virtual Result<std::int64_t> create_supplier(const Supplier& supplier,
                                                 std::optional<std::int64_t> payable_account_id,
                                                 std::optional<std::int64_t> offset_account_id,
                                                 std::int64_t created_by) = 0;

    // Every supplier, by name.
    virtual Result<std::vector<Supplier>> list_suppliers() = 0;

    virtual Result<std::optional<Supplier>> get_supplier(std::int64_t id) = 0;
};

}  // namespace shop
