// Helpers shared by the database tests: a fresh folder per case, quick
// statements that fail the test loudly, a picture of every row to prove a
// refused write changed nothing, and a description of a schema that two
// databases can be compared by.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "db/sqlite.hpp"

namespace shop::db::testing {

// A temporary folder that lives as long as the test case.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "db-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A new, fully migrated and seeded database at `path`. The first call of a
// test program builds one with `open_database` and every call copies it:
// replaying every migration with its syncs costs more than most cases. The
// copy is opened with `open_database` too, so each case still starts from a
// connection exactly as the program gets one.
inline Result<Connection> open_fresh_database(const std::filesystem::path& path) {
    static const TempFolder folder;
    static const std::filesystem::path made = [] {
        auto file = folder.path() / "template.sqlite";
        auto connection = open_database(file);
        if (!connection) throw std::runtime_error("template database: " + connection.error().message);
        return file;
    }();
    std::error_code error;
    if (!std::filesystem::copy_file(made, path, error)) {
        throw std::runtime_error("copying the template database: " + error.message());
    }
    return open_database(path);
}

// A fresh database in `folder`, for a case that cannot go on without one.
inline Connection open_fresh_connection(const std::filesystem::path& folder) {
    auto connection = open_fresh_database(folder / "harbek.sqlite");
    if (!connection) throw std::runtime_error(connection.error().message);
    return std::move(*connection);
}

inline SharedConnection open_fresh_shared(const std::filesystem::path& folder) {
    return SharedConnection(open_fresh_connection(folder));
}

inline Connection open_raw(const std::filesystem::path& path, int extra_flags = 0) {
    auto connection = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | extra_flags);
    if (!connection) throw std::runtime_error(connection.error().message);
    return std::move(*connection);
}

inline void exec(Connection& connection, const std::string& sql) {
    auto done = connection.execute_batch(sql);
    ASSERT_TRUE(done) << done.error().message << "\nin: " << sql;
}

inline std::int64_t int_of(Connection& connection, const std::string& sql) {
    auto value = query_single_row_sql(connection, sql, {}, [](const Row& row) { return row.integer(0); });
    if (!value) throw std::runtime_error(value.error().message + " in: " + sql);
    return *value;
}

inline std::optional<std::string> text_of(Connection& connection, const std::string& sql) {
    auto value = query_single_row_sql(connection, sql, {}, [](const Row& row) { return row.optional_text(0); });
    if (!value) throw std::runtime_error(value.error().message + " in: " + sql);
    return *value;
}

inline std::vector<std::string> texts_of(Connection& connection, const std::string& sql) {
    auto values = query_rows_sql(connection, sql, {}, [](const Row& row) -> Result<std::string> {
        std::string joined;
        for (int i = 0; i < row.column_count(); ++i) {
            if (i) joined += '|';
            auto integer = row.optional_integer(i);
            if (integer) {
                joined += *integer ? std::to_string(**integer) : "NULL";
                continue;
            }
            auto text = row.optional_text(i);
            if (!text) return std::unexpected(text.error());
            joined += text->value_or("NULL");
        }
        return joined;
    });
    if (!values) throw std::runtime_error(values.error().message + " in: " + sql);
    return *values;
}

// Every row of every table, sqlite_sequence included, each value quoted, so
// two pictures are equal only when nothing at all was written.
inline std::vector<std::string> snapshot(Connection& connection) {
    std::vector<std::string> picture;
    for (const auto& table : texts_of(connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // quote() gives every column one text whatever its storage class.
        std::string columns;
        for (const auto& column :
             texts_of(connection, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) {
            if (!columns.empty()) columns += " || '|' || ";
            columns += "quote(\"" + column + "\")";
        }
        // A table without row ids is listed in the order of its rows' text.
        const bool keyed = texts_of(connection, "SELECT wr FROM pragma_table_list WHERE name = '" + table + "'") ==
                           std::vector<std::string>{"1"};
        const std::string order = keyed ? "1" : "rowid";
        for (const auto& row :
             texts_of(connection, "SELECT " + columns + " FROM \"" + table + "\" ORDER BY " + order)) {
            picture.push_back(table + ": " + row);
        }
    }
    return picture;
}

inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(DB_TEST_FIXTURES_DIR) / name);
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tables with their columns, defaults, keys and references, and the indexes:
// everything about a schema that the engine reports, one line each.
inline std::vector<std::string> schema_shape(Connection& connection) {
    std::vector<std::string> shape;
    for (const auto& table : texts_of(connection, "SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                  "NOT LIKE 'sqlite_%' ORDER BY name")) {
        for (const auto& column : texts_of(connection, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM "
                                                       "pragma_table_info('" + table + "')")) {
            shape.push_back(table + " column " + column);
        }
        for (const auto& reference :
             texts_of(connection, "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                                  "pragma_foreign_key_list('" + table + "') ORDER BY id, seq")) {
            shape.push_back(table + " references " + reference);
        }
    }
    for (const auto& index : texts_of(connection, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                                                  "AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        const auto name = index.substr(0, index.find('|'));
        std::string columns;
        for (const auto& column :
             texts_of(connection, "SELECT name FROM pragma_index_info('" + name + "') ORDER BY seqno")) {
            columns += column + ",";
        }
        shape.push_back("index " + index + " on " + columns);
    }
    return shape;
}

}  // namespace shop::db::testing
