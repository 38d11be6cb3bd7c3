// SupplierRepo: a supplier and its opening-balance entry are written in one
// transaction, so a supplier never owes a balance the ledger does not show.
#include "repositories/supplier_repo.hpp"

#include <fmt/format.h>

#include "db/stored_text.hpp"
#include "repositories/manual_entry.hpp"
#include "repositories/single_row.hpp"

namespace shop {

namespace {

// Columns id, name, phone, balance_cents, currency.
Result<Supplier> supplier_from_row(const db::Row& row) {
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto name = row.text(1);
    if (!name) return std::unexpected(name.error());
    auto phone = row.optional_text(2);
    if (!phone) return std::unexpected(phone.error());
    auto balance = row.integer(3);
    if (!balance) return std::unexpected(balance.error());
    auto currency_text = row.text(4);
    if (!currency_text) return std::unexpected(currency_text.error());
    auto currency = db::parse_currency(*currency_text);
    if (!currency) return std::unexpected(currency.error());
    return Supplier{*id, std::move(*name), std::move(*phone), *balance, *currency};
}

}  // namespace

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
                connection, fmt::format("Opening balance for '{}'", supplier.name), created_by,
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
                                  supplier_from_row);
    });
}

Result<std::optional<Supplier>> SupplierRepo::get_supplier(std::int64_t id) {
    return connection_.with_connection(
        [id](db::Connection& connection) { return repositories::query_supplier(connection, id); });
}

}  // namespace shop
