// Storage of suppliers, as the services see it. Implemented over SQLite by supplier_repo.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class SupplierRepository {
public:
    virtual ~SupplierRepository() = default;

    virtual Result<std::optional<Supplier>> get_supplier(std::int64_t id) = 0;
};

}  // namespace shop
