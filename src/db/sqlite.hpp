// A thin layer over the SQLite C interface: one owned connection, one owned
// prepared statement, positional binds and strict column reads. Every failure
// comes back as CoreError::Repository carrying the engine's own message, or
// the query layer's fixed texts for the faults that the engine does not see.
// The one leniency is a stored text that is not UTF-8 (an older file, a
// restored backup): it reads with U+FFFD in place of its bad bytes, since one
// such row must not stop a sign-in, a list or a statement.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "domain/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace shop::db {

// The query layer's own texts; the engine words everything else.
inline constexpr std::string_view no_rows_message = "Query returned no rows";

// True for the failure of a single-row query that found no row.
bool is_no_rows(const CoreError& error);

// One value for a positional parameter. Integers of any width go in as INTEGER,
// flags as 0 or 1, an empty optional as NULL.
class SqlValue {
public:
    using Storage = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

    SqlValue(std::nullptr_t) : storage_(nullptr) {}
    SqlValue(bool flag) : storage_(std::int64_t{flag ? 1 : 0}) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    SqlValue(T number) : storage_(static_cast<std::int64_t>(number)) {}
    SqlValue(double number) : storage_(number) {}
    SqlValue(std::string text) : storage_(std::move(text)) {}
    SqlValue(std::string_view text) : storage_(std::string(text)) {}
    SqlValue(const char* text) : storage_(std::string(text)) {}
    template <typename T>
    SqlValue(const std::optional<T>& value) : storage_(nullptr) {
        if (value) storage_ = SqlValue(*value).storage_;
    }

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

// Told of each stored text read with U+FFFD in place of bad bytes, by table
// and column (the result column's name when it is an expression), never the
// text itself, which may be a secret. Set once at start-up by the program
// that owns the console log; until then the repair is silent.
using RepairedTextReport = void (*)(std::string_view table, std::string_view column);
void set_repaired_text_report(RepairedTextReport report);

// Column reads by storage class, as the row readers ask for them.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

    [[nodiscard]] int column_count() const;

    // INTEGER only.
    [[nodiscard]] Result<std::int64_t> integer(int index) const;
    [[nodiscard]] Result<std::optional<std::int64_t>> optional_integer(int index) const;
    // TEXT only, as valid UTF-8: bytes that are not become U+FFFD and the
    // repair is reported.
    [[nodiscard]] Result<std::string> text(int index) const;
    // TEXT only, the bytes as stored: for a PIN hash, which is compared byte
    // for byte and never shown, so that a damaged one simply never matches.
    [[nodiscard]] Result<std::string> stored_bytes(int index) const;
    [[nodiscard]] Result<std::optional<std::string>> optional_text(int index) const;
    // REAL, or an INTEGER turned into the nearest double.
    [[nodiscard]] Result<double> real(int index) const;
    [[nodiscard]] Result<std::optional<double>> optional_real(int index) const;
    // INTEGER, true when not 0.
    [[nodiscard]] Result<bool> flag(int index) const;

    // The same reads chosen by the field's type.
    template <typename T>
    [[nodiscard]] Result<T> get(int index) const;

private:
    [[nodiscard]] Result<int> storage_class(int index) const;
    [[nodiscard]] CoreError column_type_error(int index, int storage) const;

    sqlite3_stmt* statement_;
};

template <typename T>
Result<T> Row::get(int index) const {
    if constexpr (std::same_as<T, std::int64_t>) return integer(index);
    else if constexpr (std::same_as<T, std::optional<std::int64_t>>) return optional_integer(index);
    else if constexpr (std::same_as<T, std::string>) return text(index);
    else if constexpr (std::same_as<T, std::optional<std::string>>) return optional_text(index);
    else if constexpr (std::same_as<T, double>) return real(index);
    else if constexpr (std::same_as<T, std::optional<double>>) return optional_real(index);
    else if constexpr (std::same_as<T, bool>) return flag(index);
    else static_assert(!sizeof(T), "no column read for this type");
}

class Connection;
class StatementCache;

// The most idle statements one connection keeps.
inline constexpr std::size_t statement_cache_capacity = 128;

// A prepared statement. When it goes out of scope it is reset, its bindings
// are cleared and it goes back to its connection's cache for the next use of
// the same text; past the cache's size, or once the connection has closed,
// it is finalized.
class Statement {
public:
    // The cached statement for this exact text, reset with no bindings, when
    // one is idle; otherwise a fresh one. A statement in use is never handed
    // out again, so the same text run inside its own row loop gets its own.
    static Result<Statement> prepare(Connection& connection, std::string_view sql);

    Statement(Statement&& other) noexcept
        : statement_(std::exchange(other.statement_, nullptr)),
          cache_(std::move(other.cache_)),
          sql_(std::move(other.sql_)) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // The highest parameter number the text uses.
    [[nodiscard]] int parameter_count() const;

    // Binds positions 1, 2, ... in order. The number of values must equal the
    // parameter count; otherwise nothing runs and the fixed count message is
    // returned ("Got" is one past the count when there are too many, as the
    // binding stops there).
    Result<void> bind_all(std::span<const SqlValue> values);
    Result<void> bind_all(std::initializer_list<SqlValue> values) {
        return bind_all(std::span<const SqlValue>(values.begin(), values.size()));
    }

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    Result<void> reset();

    [[nodiscard]] Row row() const { return Row(statement_); }

private:
    Statement(sqlite3_stmt* statement, std::shared_ptr<StatementCache> cache, std::string sql)
        : statement_(statement), cache_(std::move(cache)), sql_(std::move(sql)) {}
    [[nodiscard]] CoreError engine_error() const;
    // Back to the cache, or finalized.
    void release() noexcept;

    sqlite3_stmt* statement_ = nullptr;
    std::shared_ptr<StatementCache> cache_;
    std::string sql_;
};

// One open database connection, closed when it goes out of scope. It is not
// safe for use by two threads at once: SharedConnection serialises it.
class Connection {
public:
    // SQLite's open flags; open_database passes read-write, create, URI names
    // and no engine mutex.
    static Result<Connection> open(const std::filesystem::path& path, int flags);

    Connection(Connection&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), statements_(std::move(other.statements_)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Several statements without parameters, run one after another.
    Result<void> execute_batch(std::string_view sql);

    // One statement run to completion; returns the number of rows it changed.
    Result<std::int64_t> execute(std::string_view sql, std::span<const SqlValue> values);
    Result<std::int64_t> execute(std::string_view sql, std::initializer_list<SqlValue> values = {}) {
        return execute(sql, std::span<const SqlValue>(values.begin(), values.size()));
    }

    [[nodiscard]] std::int64_t last_insert_rowid() const;
    // False in autocommit mode; the engine may end a transaction by itself
    // after some failures, so this is asked rather than remembered.
    [[nodiscard]] bool in_transaction() const;
    [[nodiscard]] std::string last_error_message() const;

    // Finalizes the idle cached statements first; one still in use is
    // finalized when it goes, and the engine closes after the last of them.
    void close();
    [[nodiscard]] bool is_open() const { return handle_ != nullptr; }
    [[nodiscard]] sqlite3* handle() const { return handle_; }

    // How many prepared statements wait idle in the cache.
    [[nodiscard]] std::size_t cached_statement_count() const;

private:
    friend class Statement;
    explicit Connection(sqlite3* handle);

    sqlite3* handle_ = nullptr;
    // Shared with the statements out of it, so that one that outlives the
    // connection still knows not to go back.
    std::shared_ptr<StatementCache> statements_;
};

// Runs a prepared statement and reads its first row; further rows are never
// stepped. No row is the fixed "Query returned no rows" failure.
template <typename Reader>
auto query_single_row(Statement& statement, std::span<const SqlValue> values, Reader&& reader)
    -> std::invoke_result_t<Reader&, const Row&> {
    if (auto bound = statement.bind_all(values); !bound) return std::unexpected(bound.error());
    auto stepped = statement.step();
    if (!stepped) {
        (void)statement.reset();
        return std::unexpected(stepped.error());
    }
    if (!*stepped) {
        if (auto reset = statement.reset(); !reset) return std::unexpected(reset.error());
        return repository_error(std::string(no_rows_message));
    }
    auto result = reader(statement.row());
    (void)statement.reset();
    return result;
}

template <typename Reader>
auto query_single_row_sql(Connection& connection, std::string_view sql, std::span<const SqlValue> values,
                          Reader&& reader) -> std::invoke_result_t<Reader&, const Row&> {
    auto statement = Statement::prepare(connection, sql);
    if (!statement) return std::unexpected(statement.error());
    return query_single_row(*statement, values, reader);
}

template <typename Reader>
auto query_single_row_sql(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values,
                          Reader&& reader) {
    return query_single_row_sql(connection, sql, std::span<const SqlValue>(values.begin(), values.size()),
                                std::forward<Reader>(reader));
}

// The lookups whose missing row is an empty result rather than a failure.
template <typename Reader>
auto query_optional_row_sql(Connection& connection, std::string_view sql, std::span<const SqlValue> values,
                            Reader&& reader)
    -> Result<std::optional<typename std::invoke_result_t<Reader&, const Row&>::value_type>> {
    auto found = query_single_row_sql(connection, sql, values, reader);
    if (found) return std::optional(std::move(*found));
    if (is_no_rows(found.error())) return std::nullopt;
    return std::unexpected(found.error());
}

template <typename Reader>
auto query_optional_row_sql(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values,
                            Reader&& reader) {
    return query_optional_row_sql(connection, sql, std::span<const SqlValue>(values.begin(), values.size()),
                                  std::forward<Reader>(reader));
}

// Every row in the statement's order; the first row that fails to read fails
// the whole list.
template <typename Reader>
auto query_rows_sql(Connection& connection, std::string_view sql, std::span<const SqlValue> values,
                    Reader&& reader)
    -> Result<std::vector<typename std::invoke_result_t<Reader&, const Row&>::value_type>> {
    using Item = typename std::invoke_result_t<Reader&, const Row&>::value_type;
    auto statement = Statement::prepare(connection, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values); !bound) return std::unexpected(bound.error());
    std::vector<Item> items;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) break;
        auto item = reader(statement->row());
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
    }
    return items;
}

template <typename Reader>
auto query_rows_sql(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values,
                    Reader&& reader) {
    return query_rows_sql(connection, sql, std::span<const SqlValue>(values.begin(), values.size()),
                          std::forward<Reader>(reader));
}

}  // namespace shop::db
