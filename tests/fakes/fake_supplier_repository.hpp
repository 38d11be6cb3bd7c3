// In-memory SupplierRepository for service tests; records every create call.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "fakes/fake_paging.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop::testing {

// Rows are held in an id-keyed map. Creates are logged before fail_with is checked, and each
// stored row is a copy with its id assigned here.
class FakeSupplierRepository : public SupplierRepository {
public:
    struct CreateCall {
        Supplier supplier;
        std::optional<std::int64_t> payable_account_id;
        std::optional<std::int64_t> offset_account_id;
        std::int64_t created_by = 0;
    };

    std::map<std::int64_t, Supplier> rows;
    std::optional<CoreError> fail_with;  // every call fails with this when set
    std::int64_t next_id = 1;
    std::vector<CreateCall> create_calls;

    // Any id already present on the passed supplier is replaced by new_id(). The caller gets back
    // the same id that was stored.
    Result<std::int64_t> create_supplier(const Supplier& supplier, std::optional<std::int64_t> payable_account_id,
                                         std::optional<std::int64_t> offset_account_id,
                                         std::int64_t created_by) override {
        create_calls.push_back({supplier, payable_account_id, offset_account_id, created_by});
        if (fail_with) return std::unexpected(*fail_with);
        Supplier stored = supplier;
        stored.id = new_id();
        rows[*stored.id] = stored;
        return *stored.id;
    }

    Result<std::vector<Supplier>> list_suppliers() override {
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<Supplier> result;
        // Rows are collected in id order and then reordered by sort_by_name before they are
        // returned.
        for (const auto& [id, supplier] : rows) result.push_back(supplier);
        sort_by_name(result);
        return result;
    }

    Result<std::optional<Supplier>> get_supplier(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Supplier>{};
        return std::optional<Supplier>{it->second};
    }

private:
    // Ids follow the highest stored one, so rows seeded by a test are never overwritten.
    std::int64_t new_id() {
        // For example, with a row seeded at id 7 and next_id still at 1, the new id is 8 and
        // next_id becomes 9.
        if (!rows.empty()) next_id = std::max(next_id, rows.rbegin()->first + 1);
        return next_id++;
    }
};

}  // namespace shop::testing
