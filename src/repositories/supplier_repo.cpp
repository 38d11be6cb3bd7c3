// SupplierRepo: a supplier and its opening-balance entry are written in one
// transaction, so a supplier never owes a balance the ledger does not show.
#include "repositories/supplier_repo.hpp"

#include <fmt/format.h>

#include "repositories/manual_entry.hpp"
#include "repositories/supplier_lookups.hpp"

namespace shop {

Result<std::int64_t> SupplierRepo::create_supplier(const Supplier& supplier,
                                                   std::optional<std::int64_t> payable_account_id,
                                                   std::optional<std::int64_t> offset_account_id,
                                                   std::int64_t created_by) {
    return connection_.with_transaction([&](db::Connection& connection) -> Result<std::int64_t> {
        auto inserted = connection.execute(
            "INSERT INTO suppliers (name, phone, balance_cents, currency) VALUES (?1, ?2, ?3, ?4)",
            {supplier.name, supplier.phone, supplier.balance_cents, to_text(supplier.currency)});
        if (!inserted) return std::unexpected(inserted.error());
        const std::int64_t supplier_id = connection.last_insert_rowid();

        // Without both accounts the balance is stored unposted; the service
        // refuses that call before it gets here.
        if (payable_account_id && offset_account_id && supplier.balance_cents >= 1) {
            auto posted = repositories::insert_manual_entry(
                connection, *clock_, fmt::format("Opening balance for '{}'", supplier.name), created_by,
                two_lines(*offset_account_id, *payable_account_id, supplier.balance_cents));
            if (!posted) return std::unexpected(posted.error());
        }
        return supplier_id;
    });
}

Result<std::vector<Supplier>> SupplierRepo::list_suppliers() {
    return connection_.with_connection([](db::Connection& connection) {
        return db::query_rows_sql(connection,
                                  "SELECT id, name, phone, balance_cents, currency FROM suppliers ORDER BY name", {},
                                  repositories::supplier_from_row);
    });
}

Result<std::optional<Supplier>> SupplierRepo::get_supplier(std::int64_t id) {
    return connection_.with_connection(
        [id](db::Connection& connection) { return repositories::query_supplier(connection, id); });
}

}  // namespace shop
