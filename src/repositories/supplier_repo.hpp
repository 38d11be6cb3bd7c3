// The shop's suppliers, stored in the suppliers table, with the opening
// balance the shop already owes each one posted to the ledger.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop {

class SupplierRepo final : public SupplierRepository {
public:
    explicit SupplierRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> create_supplier(const Supplier& supplier, std::optional<std::int64_t> payable_account_id,
                                         std::optional<std::int64_t> offset_account_id,
                                         std::int64_t created_by) override;
    Result<std::vector<Supplier>> list_suppliers() override;
    Result<std::optional<Supplier>> get_supplier(std::int64_t id) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
