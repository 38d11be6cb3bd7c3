// The shop's suppliers, stored in the suppliers table, with the opening
// balance the shop already owes each one posted to the ledger.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop {

class SupplierRepo final : public SupplierRepository {
public:
    // An opening balance is dated the clock's UTC today.
    SupplierRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
        : connection_(std::move(connection)), clock_(std::move(clock)) {}

    Result<std::int64_t> create_supplier(const Supplier& supplier, std::optional<std::int64_t> payable_account_id,
                                         std::optional<std::int64_t> offset_account_id,
                                         std::int64_t created_by) override;
    Result<std::vector<Supplier>> list_suppliers() override;
    Result<std::optional<Supplier>> get_supplier(std::int64_t id) override;

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
