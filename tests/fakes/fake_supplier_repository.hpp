// In-memory SupplierRepository for service tests.
#pragma once

#include <map>

#include "repositories/supplier_repository.hpp"

namespace shop::testing {

class FakeSupplierRepository : public SupplierRepository {
public:
    std::map<std::int64_t, Supplier> rows;
    std::optional<CoreError> fail_with;  // every call fails with this when set

    Result<std::optional<Supplier>> get_supplier(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Supplier>{};
        return std::optional<Supplier>{it->second};
    }
};

}  // namespace shop::testing
