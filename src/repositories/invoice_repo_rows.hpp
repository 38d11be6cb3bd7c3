// What the two halves of InvoiceRepo share: running its embedded statements,
// reading columns in order, and the two reads that the postings repeat inside
// their transactions (an invoice's lines, what has been settled against it).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"

namespace shop::invoice_rows {

inline constexpr std::string_view no_longer_draft_message =
    "this invoice is no longer a draft — it may have been sent since this page loaded";

inline Result<std::int64_t> execute_script(db::Connection& connection, std::string_view name,
                                           std::initializer_list<db::SqlValue> values) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    return connection.execute(*script, values);
}

template <typename Reader>
auto query_script_rows(db::Connection& connection, std::string_view name, std::initializer_list<db::SqlValue> values,
                       Reader&& reader) {
    using Rows = decltype(db::query_rows_sql(connection, "", values, reader));
    auto script = db::embedded_script(name);
    if (!script) return Rows(std::unexpected(script.error()));
    return db::query_rows_sql(connection, *script, values, reader);
}

// Reads columns 0, 1, ... into the fields in order; the first failed read wins.
template <typename... Fields>
Result<void> read_columns(const db::Row& row, Fields&... fields) {
    Result<void> outcome;
    int index = 0;
    auto read_one = [&](auto& field) {
        if (!outcome) return;
        auto value = row.get<std::remove_cvref_t<decltype(field)>>(index++);
        if (!value) {
            outcome = std::unexpected(std::move(value.error()));
            return;
        }
        field = std::move(*value);
    };
    (read_one(fields), ...);
    return outcome;
}

// In line order; empty for an invoice without lines or an unknown id.
Result<std::vector<InvoiceLine>> read_lines(db::Connection& connection, std::int64_t invoice_id);

// A credit note counts for the credit of the first line of its entry, which
// the credit-note posting makes the credit to the receivable.
Result<InvoiceSettlement> read_settlement(db::Connection& connection, std::int64_t invoice_id);

}  // namespace shop::invoice_rows
