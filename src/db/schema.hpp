// Bringing any database file to the current schema: the whole schema for a
// new file, the tested upgrade steps for an existing one, then the numbered
// migrations recorded in PRAGMA user_version, then the token digests.
//
// Each step and each migration runs in one transaction of its own, so a crash
// leaves it either whole or absent and the next start completes it. A step
// that rebuilds a table turns foreign keys off before its transaction begins
// (the drop of the old table must not cascade or be refused) and checks that
// the rebuild broke no reference before it commits.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "db/sqlite.hpp"

namespace shop::db {

inline constexpr std::int32_t new_schema_version = 40;
inline constexpr std::int32_t upgraded_schema_version = 39;
inline constexpr std::int32_t current_schema_version = 45;

// What an upgrade step asks of the schema before it changes anything.
struct SchemaTest {
    enum class Kind {
        NoTable,               // table_exists is false for `table`
        NoColumn,              // column_exists is false for `table`.`subject`
        NoColumns,             // `subject` missing, and then `second_column` missing too
        CountBelowOne,         // the query `subject` counts fewer than one row
        CountBelowOneOrFails,  // the same, and a failing query counts as missing
        CreateTextLacks,       // the stored CREATE text of `table` lacks the word `subject`
        PhoneNotRequired,      // customers.phone is not NOT NULL, or the test fails
    };
    Kind kind;
    std::string_view table;
    std::string_view subject;  // a column, a count query or a word, by kind
    std::string_view second_column = {};
};

struct UpgradeStep {
    std::string_view script;  // name of the embedded .sql file
    SchemaTest test;
    bool rebuilds_table = false;
};

struct VersionedMigration {
    std::int32_t version;
    std::string_view script;
};

Result<bool> table_exists(Connection& connection, std::string_view table);
// Exact, case-sensitive match on the column names; false for a missing table.
// Only the fixed names of the steps are ever passed.
Result<bool> column_exists(Connection& connection, std::string_view table, std::string_view column);
Result<bool> journal_entries_allows_purchase_order(Connection& connection);

// The whole schema and the version of a new database, in one transaction.
Result<void> create_new_schema(Connection& connection);

std::span<const UpgradeStep> upgrade_steps();
// True when the step's change is missing and must run.
Result<bool> step_is_missing(Connection& connection, const UpgradeStep& step);
// Tests, and makes the change only when it is missing.
Result<void> run_upgrade_step(Connection& connection, const UpgradeStep& step);
// Every step in order; the first failure ends it.
Result<void> upgrade_existing_schema(Connection& connection);

std::span<const VersionedMigration> versioned_migrations();
Result<std::int32_t> schema_version(Connection& connection);
Result<void> run_versioned_migrations(Connection& connection);

// Replaces every stored plain device token with its digest; a text that is
// already a digest is left alone, so this runs at every start.
Result<void> digest_device_tokens(Connection& connection);

}  // namespace shop::db
