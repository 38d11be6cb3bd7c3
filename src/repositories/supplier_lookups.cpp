// The supplier lookup and its row reader.
#include "repositories/supplier_lookups.hpp"

#include <string>
#include <utility>

#include "db/stored_text.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

// Reads the five columns through Columns, so a failed column stops the reading and no Supplier is
// built from part of a row.
Result<Supplier> supplier_from_row(const db::Row& row) {
    Columns columns(row);
    const auto id = columns.next<std::int64_t>();
    auto name = columns.next<std::string>();
    auto phone = columns.next<std::optional<std::string>>();
    const auto balance_cents = columns.next<std::int64_t>();
    const auto currency_text = columns.next<std::string>();
    // finish(0) only carries the first column's error; its 0 is unused.
    auto read = columns.finish(0);
    if (!read) return std::unexpected(read.error());
    // The currency is tested only after every column has read.
    auto currency = db::parse_currency(currency_text);
    if (!currency) return std::unexpected(currency.error());
    return Supplier{id, std::move(name), std::move(phone), balance_cents, *currency};
}

// An unknown id gives "Query returned no rows", which none_when_missing turns into none; other
// failures pass through.
Result<std::optional<Supplier>> query_supplier(db::Connection& connection, std::int64_t supplier_id) {
    return none_when_missing(lookup(connection,
                                    "SELECT id, name, phone, balance_cents, currency FROM suppliers WHERE id = ?1",
                                    {supplier_id}, supplier_from_row));
}

}  // namespace shop::repositories
