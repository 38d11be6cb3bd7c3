// Supplier creation. The name is checked trimmed but stored as given; a
// supplier's phone is optional and not checked.
#include "services/supplier_service.hpp"

#include "domain/device_records.hpp"

namespace shop::supplier_service {

Result<std::int64_t> create_supplier(SupplierRepository& suppliers, const Supplier& supplier,
                                     std::optional<std::int64_t> payable_account_id,
                                     std::optional<std::int64_t> offset_account_id, std::int64_t created_by) {
    if (is_blank_after_trim(supplier.name)) return invalid_input("name must not be empty");
    if (supplier.balance_cents < 0) return invalid_input("opening balance cannot be negative");
    if (supplier.balance_cents > 0 && (!payable_account_id || !offset_account_id)) {
        return invalid_input(
            "an Accounts Payable account and an opening balance offset account are required when creating a "
            "supplier with an opening balance");
    }
    return suppliers.create_supplier(supplier, payable_account_id, offset_account_id, created_by);
}

}  // namespace shop::supplier_service
