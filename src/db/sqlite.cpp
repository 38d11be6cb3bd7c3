// The SQLite wrapper: ownership of handles, binding and the strict reads.
#include "db/sqlite.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>
#include <sqlite3.h>

#include "domain/text.hpp"

namespace shop::db {

namespace {

// Names the storage codes for the type error messages; any code not listed here, SQLITE_NULL among
// them, reads as "Null".
std::string_view storage_class_name(int storage) {
    switch (storage) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

// Null until set_repaired_text_report is called, and the repair then goes unreported. It is atomic
// so that a read on any thread sees either no report or the whole pointer.
std::atomic<RepairedTextReport> repaired_text_report{nullptr};

}  // namespace

// May be called at any time; a later call replaces the earlier report.
void set_repaired_text_report(RepairedTextReport report) { repaired_text_report.store(report); }

// Matches on both the kind and the exact text, so it recognises only the message that
// query_single_row builds from no_rows_message.
bool is_no_rows(const CoreError& error) {
    return error.kind == CoreError::Kind::Repository && error.message == no_rows_message;
}

// ---- Row ----

int Row::column_count() const { return sqlite3_column_count(statement_); }

// The index is checked here because the engine itself does not check it. Column counts come from
// the statement's current result columns.
Result<int> Row::storage_class(int index) const {
    if (index < 0 || index >= column_count()) {
        return repository_error(fmt::format("Invalid column index: {}", index));
    }
    return sqlite3_column_type(statement_, index);
}

// The name can be null, hence the empty fallback. For example, reading text from INTEGER column 2
// named qty gives "Invalid column type Integer at index: 2, name: qty".
CoreError Row::column_type_error(int index, int storage) const {
    const char* name = sqlite3_column_name(statement_, index);
    return CoreError::repository(fmt::format("Invalid column type {} at index: {}, name: {}",
                                             storage_class_name(storage), index, name ? name : ""));
}

// Strict: a TEXT "5" or a REAL 5.0 fails with the type error rather than being converted.
Result<std::int64_t> Row::integer(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage != SQLITE_INTEGER) return std::unexpected(column_type_error(index, *storage));
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, index));
}

// NULL becomes an empty optional; any other storage class goes through the same strict read as
// integer.
Result<std::optional<std::int64_t>> Row::optional_integer(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage == SQLITE_NULL) return std::nullopt;
    auto value = integer(index);
    if (!value) return std::unexpected(value.error());
    return *value;
}

// The text pointer is fetched before the byte count, so the count is the length of that UTF-8
// text. An empty stored text may come back as a null pointer with size 0; that reads as an empty
// string, not an error.
Result<std::string> Row::stored_bytes(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage != SQLITE_TEXT) return std::unexpected(column_type_error(index, *storage));
    const auto* data = sqlite3_column_text(statement_, index);
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, index));
    // The engine hands out no text only when it could not allocate it.
    if (data == nullptr && size > 0) return repository_error(sqlite3_errmsg(sqlite3_db_handle(statement_)));
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// Both a failed read and valid UTF-8 are returned unchanged. Only an invalid text is reported and
// then repaired.
Result<std::string> Row::text(int index) const {
    auto value = stored_bytes(index);
    if (!value || !first_invalid_utf8(*value)) return value;
    if (const auto report = repaired_text_report.load()) {
        // The origin is known for a plain column; an expression has only its name.
        const char* table = sqlite3_column_table_name(statement_, index);
        const char* column = sqlite3_column_origin_name(statement_, index);
        if (column == nullptr) column = sqlite3_column_name(statement_, index);
        report(table ? table : "", column ? column : "");
    }
    return replace_invalid_utf8(*value);
}

Result<std::optional<std::string>> Row::optional_text(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage == SQLITE_NULL) return std::nullopt;
    auto value = text(index);
    if (!value) return std::unexpected(value.error());
    return std::move(*value);
}

// An INTEGER is accepted and converted. Values beyond 2^53 round, so 9007199254740993 reads as
// 9007199254740992.0.
Result<double> Row::real(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage == SQLITE_FLOAT) return sqlite3_column_double(statement_, index);
    if (*storage == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(statement_, index));
    return std::unexpected(column_type_error(index, *storage));
}

Result<std::optional<double>> Row::optional_real(int index) const {
    auto storage = storage_class(index);
    if (!storage) return std::unexpected(storage.error());
    if (*storage == SQLITE_NULL) return std::nullopt;
    auto value = real(index);
    if (!value) return std::unexpected(value.error());
    return *value;
}

// Any nonzero integer, such as 2 or -1, is true; a REAL 1.0 fails, because the read goes through
// integer.
Result<bool> Row::flag(int index) const {
    auto value = integer(index);
    if (!value) return std::unexpected(value.error());
    return *value != 0;
}

// ---- The statement cache ----

// The idle prepared statements of one connection by their exact text, the
// least recently returned going first once the cache is full. Compiling a
// statement costs more than most lookups it serves. Only the holder of the
// connection touches it, as with the connection itself.
class StatementCache {
public:
    // Not copyable, because it owns the idle statements and finalizes them when it is destroyed.
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { close(); }

    // Takes the idle statement of this text out of the cache, so that no one
    // else is handed it while it is in use.
    sqlite3_stmt* take(std::string_view sql, std::string& key) {
        // TextHash and std::equal_to<> allow lookup by string_view, so finding a cached statement
        // builds no string.
        const auto found = idle_.find(sql);
        if (found == idle_.end()) return nullptr;
        // Extracting the node hands the key string over without a copy. The caller keeps it and
        // passes it back to give_back under the same text.
        auto node = idle_.extract(found);
        key = std::move(node.key());
        return node.mapped().statement;
    }

    void give_back(std::string key, sqlite3_stmt* statement) noexcept {
        // A statement whose last step failed hands that failure to reset
        // again; it is ready for its next use all the same.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // After close, nothing returns to the map. Each statement is finalized, so the engine's
        // deferred close can complete once the last one goes.
        if (closed_) {
            sqlite3_finalize(statement);
            return;
        }
        try {
            // Evicts only when the map is full and this text is not already present, so the size
            // never passes statement_cache_capacity. For example, at 128 entries a new text drops
            // the least recently returned one, then the insert restores the count to 128.
            if (idle_.size() >= statement_cache_capacity && !idle_.contains(key)) evict_oldest();
            // returns_ rises by one on each give_back and stamps the entry's recency for
            // evict_oldest.
            const auto [at, added] = idle_.try_emplace(std::move(key), Idle{statement, ++returns_});
            // Another statement of the same text went back first.
            if (!added) sqlite3_finalize(statement);
        } catch (...) {
            // An allocation failure while inserting finalizes the statement instead of leaking it,
            // and keeps give_back noexcept.
            sqlite3_finalize(statement);
        }
    }

    void close() noexcept {
        // Set first, so statements that are still out and come back later are finalized rather
        // than stored.
        closed_ = true;
        for (auto& [text, idle] : idle_) sqlite3_finalize(idle.statement);
        idle_.clear();
    }

    [[nodiscard]] bool closed() const { return closed_; }
    [[nodiscard]] std::size_t size() const { return idle_.size(); }

private:
    struct Idle {
        sqlite3_stmt* statement;
        std::uint64_t returned;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    void evict_oldest() {
        // A linear scan over at most 128 entries. It is called only when the map is full, so it is
        // never empty here.
        const auto oldest = std::ranges::min_element(idle_, {}, [](const auto& entry) { return entry.second.returned; });
        sqlite3_finalize(oldest->second.statement);
        idle_.erase(oldest);
    }

    // Keyed by the exact SQL text; texts that differ only in white space are cached separately.
    std::unordered_map<std::string, Idle, TextHash, std::equal_to<>> idle_;
    std::uint64_t returns_ = 0;
    bool closed_ = false;
};

// ---- Statement ----

Result<Statement> Statement::prepare(Connection& connection, std::string_view sql) {
    // The cache pointer is null on a connection that was closed or moved from; the statement is
    // then prepared fresh and given no cache.
    const auto& cache = connection.statements_;
    if (cache && !cache->closed()) {
        // Filled by take with the cached key, so the statement goes back under the same text.
        std::string key;
        if (sqlite3_stmt* cached = cache->take(sql, key)) {
            // Returned reset and cleared; done again so that nothing of an
            // earlier use can reach this one.
            sqlite3_reset(cached);
            sqlite3_clear_bindings(cached);
            return Statement(cached, cache, std::move(key));
        }
    }
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so sql need not be null-terminated. With no tail pointer asked for,
    // only the first statement of the text is compiled; execute_batch runs several.
    const int rc = sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare may still leave a handle; finalizing a null one does nothing.
        sqlite3_finalize(statement);
        return repository_error(connection.last_error_message());
    }
    // Text made only of white space or comments compiles to nothing.
    if (statement == nullptr) return repository_error("statement text holds no statement");
    return Statement(statement, cache, std::string(sql));
}

// Does nothing after a move or an earlier release. Exchanging cache_ stops a second call from
// giving the statement back twice.
void Statement::release() noexcept {
    if (statement_ == nullptr) return;
    sqlite3_stmt* statement = std::exchange(statement_, nullptr);
    if (cache_) {
        std::exchange(cache_, nullptr)->give_back(std::move(sql_), statement);
    } else {
        sqlite3_finalize(statement);
    }
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held before the assignment goes back or is finalized first, so it is not
        // lost.
        release();
        statement_ = std::exchange(other.statement_, nullptr);
        cache_ = std::move(other.cache_);
        sql_ = std::move(other.sql_);
    }
    return *this;
}

Statement::~Statement() { release(); }

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(statement_); }

// The message comes from the statement's connection, so it is that connection's most recent error.
CoreError Statement::engine_error() const {
    return CoreError::repository(sqlite3_errmsg(sqlite3_db_handle(statement_)));
}

Result<void> Statement::bind_all(std::span<const SqlValue> values) {
    const auto needed = static_cast<std::size_t>(parameter_count());
    // Binds only as many values as the statement has positions; the count check follows.
    // Parameter_count is the highest number used, so text with only ?5 needs five values.
    const std::size_t binding = std::min(values.size(), needed);
    for (std::size_t i = 0; i < binding; ++i) {
        const int position = static_cast<int>(i) + 1;
        const int rc = std::visit(
            [&](const auto& value) -> int {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::same_as<V, std::nullptr_t>) {
                    return sqlite3_bind_null(statement_, position);
                } else if constexpr (std::same_as<V, std::int64_t>) {
                    return sqlite3_bind_int64(statement_, position, value);
                } else if constexpr (std::same_as<V, double>) {
                    return sqlite3_bind_double(statement_, position, value);
                } else {
                    // SQLITE_TRANSIENT makes the engine copy the bytes, so the SqlValue may go
                    // away before the statement steps.
                    return sqlite3_bind_text64(statement_, position, value.data(), value.size(), SQLITE_TRANSIENT,
                                               SQLITE_UTF8);
                }
            },
            values[i].storage());
        if (rc != SQLITE_OK) return std::unexpected(engine_error());
    }
    if (values.size() != needed) {
        // Too many values report one past the count. With five values for two positions, the
        // message says "Got 3, needed 2"; with one value for three, "Got 1, needed 3".
        const std::size_t got = values.size() < needed ? values.size() : needed + 1;
        return repository_error(
            fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", got, needed));
    }
    return {};
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Every other code, SQLITE_BUSY included, becomes a repository error carrying the engine's
    // message.
    return std::unexpected(engine_error());
}

Result<void> Statement::reset() {
    if (sqlite3_reset(statement_) != SQLITE_OK) return std::unexpected(engine_error());
    return {};
}

// ---- Connection ----

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine may hand back a handle even when the open fails; its message is taken before
        // closing it. Without a handle, the text for the code is used, and closing a null handle
        // does nothing.
        std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle);
        return repository_error(std::move(message));
    }
    return Connection(handle);
}

// Each connection gets its own cache, shared with the statements prepared from it.
Connection::Connection(sqlite3* handle) : handle_(handle), statements_(std::make_shared<StatementCache>()) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // The handle held before the assignment is closed first, along with its cache.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        statements_ = std::move(other.statements_);
    }
    return *this;
}

Connection::~Connection() { close(); }

// Calling it again does nothing, since both members are exchanged for null.
void Connection::close() {
    // The statements of this handle never serve another one.
    if (statements_) std::exchange(statements_, nullptr)->close();
    // Closing rolls back a transaction left open, which is what a failed
    // upgrade relies on.
    if (handle_) sqlite3_close_v2(std::exchange(handle_, nullptr));
}

std::size_t Connection::cached_statement_count() const { return statements_ ? statements_->size() : 0; }

Result<void> Connection::execute_batch(std::string_view sql) {
    // Copied so that sqlite3_exec receives null-terminated text. These statements bypass the
    // statement cache.
    const std::string text(sql);
    char* message = nullptr;
    // No callback, so any rows produced are discarded. The engine allocates the error text, which
    // is freed below once it has been copied.
    const int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return repository_error(std::move(error));
    }
    return {};
}

Result<std::int64_t> Connection::execute(std::string_view sql, std::span<const SqlValue> values) {
    auto statement = Statement::prepare(*this, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values); !bound) return std::unexpected(bound.error());
    // Steps to completion and discards any rows. The first failing step returns its error, and the
    // statement still goes back to the cache.
    for (;;) {
        auto stepped = statement->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) break;
    }
    // The engine's count for the most recent INSERT, UPDATE or DELETE on this connection. A
    // statement of any other kind leaves the previous count in place.
    return static_cast<std::int64_t>(sqlite3_changes64(handle_));
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

// The engine is out of autocommit mode only while a transaction is open. A closed connection
// reports false.
bool Connection::in_transaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }

// The text of the connection's most recent failure; a closed connection gives a fixed text
// instead.
std::string Connection::last_error_message() const { return handle_ ? sqlite3_errmsg(handle_) : "database is closed"; }

}  // namespace shop::db
