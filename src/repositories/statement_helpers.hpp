// The small statement helpers every repository uses: running an embedded
// script, reading its rows or stepping through them, reading columns in
// order, an UPDATE that must change exactly the row it names, and the
// single-row lookups' query, with a missing row as a failure or as none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/embedded_scripts.hpp"
#include "db/journal_insert.hpp"
#include "db/sqlite.hpp"
#include "domain/error.hpp"

namespace shop::repositories {

inline Result<std::int64_t> execute_script(db::Connection& connection, std::string_view name,
                                           std::span<const db::SqlValue> values) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    return connection.execute(*script, values);
}

inline Result<std::int64_t> execute_script(db::Connection& connection, std::string_view name,
                                           std::initializer_list<db::SqlValue> values) {
    return execute_script(connection, name, std::span<const db::SqlValue>(values.begin(), values.size()));
}

template <typename Reader>
auto query_script_rows(db::Connection& connection, std::string_view name, std::initializer_list<db::SqlValue> values,
                       Reader&& reader) {
    using Rows = decltype(db::query_rows_sql(connection, "", values, reader));
    auto script = db::embedded_script(name);
    if (!script) return Rows(std::unexpected(script.error()));
    return db::query_rows_sql(connection, *script, values, reader);
}

// Runs `sql` and hands each row to `on_row` as it is stepped, for results too
// long to hold; the first failure ends the run.
template <typename OnRow>
Result<void> for_each_row_sql(db::Connection& connection, std::string_view sql, std::span<const db::SqlValue> values,
                              OnRow&& on_row) {
    auto statement = db::Statement::prepare(connection, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values); !bound) return bound;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) return {};
        if (auto handled = on_row(statement->row()); !handled) return handled;
    }
}

template <typename OnRow>
Result<void> for_each_row_sql(db::Connection& connection, std::string_view sql,
                              std::initializer_list<db::SqlValue> values, OnRow&& on_row) {
    return for_each_row_sql(connection, sql, std::span<const db::SqlValue>(values.begin(), values.size()),
                            std::forward<OnRow>(on_row));
}

// Reads columns 0, 1, ... into the fields in order, each by its field's type;
// the first column that fails to read is the result.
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

// Foreign keys should make a missing row impossible; if one is missing anyway
// the write fails instead of silently changing nothing.
inline Result<void> update_one_row(db::Connection& connection, std::string_view sql,
                                   std::initializer_list<db::SqlValue> values) {
    auto changed = connection.execute(sql, values);
    if (!changed) return std::unexpected(changed.error());
    if (*changed != 1) return repository_error(std::string(db::no_rows_message));
    return {};
}

// Posts the entry through insert_journal_entry, then writes its id into the
// one document row that `link_statement` names (?1 the entry's id, ?2 the
// document's id), so a document is never left without the entry it posted.
inline Result<void> insert_linked_journal_entry(db::Connection& connection, const JournalEntry& entry,
                                                const std::vector<JournalLine>& lines,
                                                std::string_view link_statement, std::int64_t document_id) {
    auto entry_id = db::insert_journal_entry(connection, entry, lines);
    if (!entry_id) return std::unexpected(entry_id.error());
    return update_one_row(connection, link_statement, {*entry_id, document_id});
}

// A composed statement: the script with its one mark replaced. The
// replacement is only ever parameter marks or known column names.
inline Result<std::string> fill_mark(std::string text, std::string_view mark, std::string_view replacement) {
    const auto at = text.find(mark);
    if (at == std::string::npos || text.find(mark, at + mark.size()) != std::string::npos) {
        return repository_error(fmt::format("statement mark {} is missing or repeated", mark));
    }
    text.replace(at, mark.size(), replacement);
    return text;
}

// ---- Single-row lookups ----

// Reads a row's columns left to right. After the first column that fails,
// nothing more is read and finish() gives that column's error, so no record
// is ever built from part of a row.
class Columns {
public:
    explicit Columns(const db::Row& row) : row_(row) {}

    template <typename T>
    T next() {
        const int index = index_++;
        if (failure_) return T{};
        auto value = row_.get<T>(index);
        if (!value) {
            failure_ = std::move(value.error());
            return T{};
        }
        return std::move(*value);
    }

    template <typename T>
    Result<T> finish(T value) {
        if (failure_) return std::unexpected(std::move(*failure_));
        return value;
    }

private:
    const db::Row& row_;
    int index_ = 0;
    std::optional<CoreError> failure_;
};

// The first row of a fixed statement; "Query returned no rows" without one.
template <typename Reader>
auto lookup(db::Connection& connection, std::string_view sql, std::initializer_list<db::SqlValue> values,
            Reader&& reader) {
    return db::query_single_row_sql(connection, sql, values, std::forward<Reader>(reader));
}

// The same, with the statement from the embedded scripts.
template <typename Reader>
auto lookup_script(db::Connection& connection, std::string_view script, std::initializer_list<db::SqlValue> values,
                   Reader&& reader) -> std::invoke_result_t<Reader&, const db::Row&> {
    auto sql = db::embedded_script(script);
    if (!sql) return std::unexpected(sql.error());
    return db::query_single_row_sql(connection, *sql, values, std::forward<Reader>(reader));
}

// A missing row becomes none; every other failure stays a failure.
template <typename T>
Result<std::optional<T>> none_when_missing(Result<T> found) {
    if (found) return std::optional<T>(std::move(*found));
    if (db::is_no_rows(found.error())) return std::nullopt;
    return std::unexpected(std::move(found.error()));
}

inline Result<std::int64_t> integer_column(const db::Row& row) { return row.integer(0); }
inline Result<std::string> text_column(const db::Row& row) { return row.text(0); }

}  // namespace shop::repositories
