// The schema tests, the upgrade steps in their fixed order and the numbered
// migrations. The change of each step is an embedded .sql file.
#include "db/schema.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "db/embedded_scripts.hpp"
#include "db/transaction.hpp"

namespace shop::db {

namespace {

using Kind = SchemaTest::Kind;

// Applied top to bottom by upgrade_existing_schema, each step only when its test finds its change
// absent, so a legacy file of any age gets just the steps it lacks. The third field marks the
// steps that rebuild a table and so run through run_rebuild. The quoted words, such as
// "'invoice'", only match a quoted literal in the stored CREATE text, not a column name that
// merely contains the word.
constexpr std::array<UpgradeStep, 37> steps{{
    {"0002_create_app_settings", {Kind::NoTable, "app_settings", {}}},
    {"0003_add_exchange_rate_setting", {Kind::NoColumn, "app_settings", "default_usd_to_sos_rate"}},
    {"0004_add_sale_reference_and_reconciliation", {Kind::NoColumn, "sales", "reference_number"}},
    {"0005_add_low_stock_threshold", {Kind::NoColumn, "app_settings", "low_stock_threshold"}},
    {"0006_create_suppliers_and_purchase_orders", {Kind::NoTable, "suppliers", {}}},
    {"0007_allow_purchase_order_journal_entries",
     {Kind::CreateTextLacks, "journal_entries", "purchase_order"},
     true},
    {"0008_add_payable_and_inventory_accounts", {Kind::NoColumn, "app_settings", "default_ap_account_id"}},
    {"0009_add_warehouse_stock", {Kind::NoColumn, "products", "warehouse_qty"}},
    {"0010_add_stock_movement_location", {Kind::NoColumn, "stock_movements", "location"}, true},
    {"0011_create_authorized_devices", {Kind::NoTable, "authorized_devices", {}}},
    {"0012_add_cogs_account", {Kind::NoColumn, "app_settings", "default_cogs_account_id"}},
    {"0013_widen_stock_movements_for_invoices", {Kind::CreateTextLacks, "stock_movements", "'invoice'"}, true},
    {"0014_add_customer_guarantor", {Kind::NoColumn, "customers", "guarantor_name"}},
    {"0015_create_sms_payment_notifications",
     {Kind::CountBelowOne, {},
      "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='sms_payment_notifications'"}},
    {"0016_add_logo_path", {Kind::NoColumn, "app_settings", "logo_path"}},
    {"0017_add_business_name", {Kind::NoColumn, "app_settings", "business_name"}},
    {"0018_add_invoice_discount", {Kind::NoColumn, "invoices", "discount_cents"}},
    {"0019_add_sale_discount", {Kind::NoColumn, "sales", "discount_cents"}},
    {"0020_add_discount_account", {Kind::NoColumn, "app_settings", "default_discount_account_id"}},
    {"0021_add_sale_item_cost_and_refunded_qty", {Kind::NoColumn, "sale_items", "cost_cents"}},
    {"0022_create_refunds",
     {Kind::CountBelowOne, {}, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='refunds'"}},
    {"0023_widen_stock_movements_for_refunds", {Kind::CreateTextLacks, "stock_movements", "'refund'"}, true},
    {"0024_allow_refund_journal_entries", {Kind::CreateTextLacks, "journal_entries", "'refund'"}, true},
    {"0025_add_notification_match_kind", {Kind::NoColumn, "sms_payment_notifications", "matched_type"}},
    {"0026_require_customer_phone", {Kind::PhoneNotRequired, "customers", "phone"}, true},
    {"0027_add_general_expense_account", {Kind::NoColumn, "app_settings", "default_general_expense_account_id"}},
    {"0028_add_fulfillment_location", {Kind::NoColumn, "invoice_items", "fulfillment_location"}},
    {"0029_add_invoice_item_cost_and_credited_qty", {Kind::NoColumn, "invoice_items", "cost_cents"}},
    {"0030_create_credit_notes",
     {Kind::CountBelowOneOrFails, {},
      "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='credit_notes'"}},
    {"0031_add_purchase_order_item_returns",
     {Kind::NoColumns, "purchase_order_items", "returned_qty", "fulfillment_location"}},
    {"0032_create_purchase_order_returns",
     {Kind::CountBelowOne, {},
      "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='purchase_order_returns'"}},
    {"0033_index_purchase_order_returns",
     {Kind::CountBelowOne, {}, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='idx_po_returns_po'"}},
    {"0034_allow_transfer_journal_entries", {Kind::CreateTextLacks, "journal_entries", "'transfer'"}, true},
    {"0035_add_business_contact_details", {Kind::NoColumn, "app_settings", "business_address"}},
    {"0036_add_opening_balance_equity_account",
     {Kind::NoColumn, "app_settings", "default_opening_balance_equity_account_id"}},
    {"0037_add_device_identifier", {Kind::NoColumn, "app_settings", "device_identifier"}},
    {"0038_create_pending_error_reports", {Kind::NoTable, "pending_error_reports", {}}},
}};

// Run by run_versioned_migrations in this ascending order, each only when its version is above the
// file's user_version. For a file at 43: 42 and 43 are skipped, then 44 and 45 run.
constexpr std::array<VersionedMigration, 4> migrations{{
    {42, "0039_add_tax"},
    {43, "0040_add_refund_amounts"},
    {44, "0042_add_journal_day_totals"},
    {45, "0043_add_sale_idempotency_key"},
}};

// Looked up by name among the embedded scripts; a name not embedded fails the operation that needs
// it.
constexpr std::string_view new_schema_script = "0001_new_database_schema";
constexpr std::string_view token_digest_script = "0041_digest_device_tokens";

// The first column of the query's single row, as an integer; the CountBelowOne tests use it.
Result<std::int64_t> count(Connection& connection, std::string_view sql) {
    return query_single_row_sql(connection, sql, {}, [](const Row& row) { return row.integer(0); });
}

// Searches the CREATE statement that sqlite_master keeps for the table, as plain text, so a step
// whose change widens a CHECK list is found by the word it adds.
Result<bool> create_text_lacks(Connection& connection, std::string_view table, std::string_view word) {
    auto sql = query_single_row_sql(connection, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1",
                                    {table}, [](const Row& row) { return row.text(0); });
    if (!sql) return std::unexpected(sql.error());
    return sql->find(word) == std::string::npos;
}

// Answers true when the phone column of customers allows NULL, so step 0026's rebuild runs until
// the column is declared NOT NULL.
Result<bool> phone_not_required(Connection& connection) {
    auto not_null = query_single_row_sql(
        connection, "SELECT \"notnull\" FROM pragma_table_info('customers') WHERE name = 'phone'", {},
        [](const Row& row) { return row.integer(0); });
    // A failing test counts as missing: the rebuild then runs and says why.
    if (!not_null) return true;
    // The notnull flag of table_info is 1 for a NOT NULL column; any other value counts as
    // missing.
    return *not_null != 1;
}

// Rows that name a missing parent: (child table, child row id, parent table).
using Violation = std::tuple<std::string, std::optional<std::int64_t>, std::string>;

// Collected into a set so that the rebuild can compare the violations after its change with those
// before it, independent of row order.
Result<std::set<Violation>> foreign_key_violations(Connection& connection) {
    auto rows = query_rows_sql(connection, "PRAGMA foreign_key_check", {}, [](const Row& row) -> Result<Violation> {
        auto table = row.text(0);
        if (!table) return std::unexpected(table.error());
        // foreign_key_check gives a NULL row id for tables without row ids, hence the optional;
        // the message then prints "?".
        auto rowid = row.optional_integer(1);
        if (!rowid) return std::unexpected(rowid.error());
        auto parent = row.text(2);
        if (!parent) return std::unexpected(parent.error());
        return Violation{std::move(*table), *rowid, std::move(*parent)};
    });
    if (!rows) return std::unexpected(rows.error());
    // The set also folds duplicate rows, as when one row breaks two keys to the same parent table.
    return std::set<Violation>(rows->begin(), rows->end());
}

// The lookup comes before the transaction, so a missing script fails without opening one.
Result<void> run_script_in_transaction(Connection& connection, std::string_view script_name) {
    auto script = embedded_script(script_name);
    if (!script) return std::unexpected(script.error());
    return with_transaction(connection, [&](Connection& c) { return c.execute_batch(*script); });
}

// Foreign keys off around the transaction: with them on, dropping the old
// table would cascade into or be refused by the tables that refer to it. A
// reference that a legacy file already broke is not this step's doing, so
// only violations that the rebuild itself introduced fail it.
Result<void> run_rebuild(Connection& connection, std::string_view script_name) {
    auto script = embedded_script(script_name);
    if (!script) return std::unexpected(script.error());
    // Set outside the transaction: the engine ignores a change of foreign_keys while a transaction
    // is open.
    if (auto off = connection.execute_batch("PRAGMA foreign_keys = OFF"); !off) return off;
    auto rebuilt = with_transaction(connection, [&](Connection& c) -> Result<void> {
        auto before = foreign_key_violations(c);
        if (!before) return std::unexpected(before.error());
        if (auto changed = c.execute_batch(*script); !changed) return changed;
        auto after = foreign_key_violations(c);
        if (!after) return std::unexpected(after.error());
        // Violations present before the script ran are skipped; the first new one fails the
        // transaction and so undoes the rebuild.
        for (const auto& [table, rowid, parent] : *after) {
            if (before->contains({table, rowid, parent})) continue;
            return repository_error(fmt::format("upgrade {} broke a reference: row {} of {} names a missing {} row",
                                                script_name, rowid ? fmt::format("{}", *rowid) : "?", table,
                                                parent));
        }
        return {};
    });
    auto on = connection.execute_batch("PRAGMA foreign_keys = ON");
    if (!rebuilt) return rebuilt;
    return on;
}

}  // namespace

// Any count above zero means the table is there; views and indexes of that name are not counted.
Result<bool> table_exists(Connection& connection, std::string_view table) {
    auto found = query_single_row_sql(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                                      {table}, [](const Row& row) { return row.integer(0); });
    if (!found) return std::unexpected(found.error());
    return *found > 0;
}

Result<bool> column_exists(Connection& connection, std::string_view table, std::string_view column) {
    auto names = query_rows_sql(connection, fmt::format("PRAGMA table_info({})", table), {},
                                [](const Row& row) { return row.text(1); });
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        if (name == column) return true;
    }
    return false;
}

// The inverse of the CreateTextLacks test of step 0007: true once the journal_entries CREATE text
// mentions purchase_order.
Result<bool> journal_entries_allows_purchase_order(Connection& connection) {
    auto lacks = create_text_lacks(connection, "journal_entries", "purchase_order");
    if (!lacks) return std::unexpected(lacks.error());
    return !*lacks;
}

// For a file without the accounts table: the full current schema in one script, numbered
// new_schema_version so run_versioned_migrations skips every migration up to it.
Result<void> create_new_schema(Connection& connection) {
    auto script = embedded_script(new_schema_script);
    if (!script) return std::unexpected(script.error());
    // The version goes into the same transaction: a file is either new and
    // empty or whole and numbered, never whole and unnumbered.
    return with_transaction(connection, [&](Connection& c) -> Result<void> {
        if (auto created = c.execute_batch(*script); !created) return created;
        return c.execute_batch(fmt::format("PRAGMA user_version = {}", new_schema_version));
    });
}

std::span<const UpgradeStep> upgrade_steps() { return steps; }

// Chooses a test by its kind. A failing query is returned as an error, except for
// CountBelowOneOrFails and PhoneNotRequired, where a failure counts as missing.
Result<bool> step_is_missing(Connection& connection, const UpgradeStep& step) {
    const auto& test = step.test;
    switch (test.kind) {
        case Kind::NoTable: {
            auto exists = table_exists(connection, test.table);
            if (!exists) return std::unexpected(exists.error());
            return !*exists;
        }
        case Kind::NoColumn: {
            auto exists = column_exists(connection, test.table, test.subject);
            if (!exists) return std::unexpected(exists.error());
            return !*exists;
        }
        // Missing only when both columns are absent: if the first exists, the second is not looked
        // at and the step is taken as done.
        case Kind::NoColumns: {
            auto first = column_exists(connection, test.table, test.subject);
            if (!first) return std::unexpected(first.error());
            if (*first) return false;
            auto second = column_exists(connection, test.table, test.second_column);
            if (!second) return std::unexpected(second.error());
            return !*second;
        }
        case Kind::CountBelowOne: {
            auto found = count(connection, test.subject);
            if (!found) return std::unexpected(found.error());
            return *found < 1;
        }
        case Kind::CountBelowOneOrFails: {
            // A count query that fails counts as missing, so step 0030 runs and its script's own
            // error, if any, explains why.
            auto found = count(connection, test.subject);
            return !found || *found < 1;
        }
        case Kind::CreateTextLacks:
            return create_text_lacks(connection, test.table, test.subject);
        case Kind::PhoneNotRequired:
            return phone_not_required(connection);
    }
    // Reached only for a kind value outside the enumeration.
    return repository_error("unknown schema test");
}

// A test that cannot be evaluated fails the step without running it; a change already present
// makes the step succeed without touching the file.
Result<void> run_upgrade_step(Connection& connection, const UpgradeStep& step) {
    auto missing = step_is_missing(connection, step);
    if (!missing) return std::unexpected(missing.error());
    if (!*missing) return {};
    return step.rebuilds_table ? run_rebuild(connection, step.script)
                               : run_script_in_transaction(connection, step.script);
}

// Stops at the first failing step. Each step commits in its own transaction, so the steps before
// it stay applied and are skipped on the next opening by their tests.
Result<void> upgrade_existing_schema(Connection& connection) {
    for (const auto& step : steps) {
        if (auto done = run_upgrade_step(connection, step); !done) return done;
    }
    return {};
}

std::span<const VersionedMigration> versioned_migrations() { return migrations; }

// The file's user_version, narrowed to 32 bits.
Result<std::int32_t> schema_version(Connection& connection) {
    auto version = query_single_row_sql(connection, "PRAGMA user_version", {},
                                        [](const Row& row) { return row.integer(0); });
    if (!version) return std::unexpected(version.error());
    return static_cast<std::int32_t>(*version);
}

// Expects the steps or create_new_schema to have run first. A file still at 0 came through the
// upgrade steps and is stamped upgraded_schema_version before the migrations are compared against
// it.
Result<void> run_versioned_migrations(Connection& connection) {
    auto version = schema_version(connection);
    if (!version) return std::unexpected(version.error());
    std::int32_t current = *version;
    // This stamp is written outside any transaction, by itself; a file at 0 here had no number yet
    // and gets the one the upgrade steps bring it to.
    if (current == 0) {
        auto numbered = connection.execute_batch(fmt::format("PRAGMA user_version = {}", upgraded_schema_version));
        if (!numbered) return numbered;
        current = upgraded_schema_version;
    }
    // A file already above every listed version runs none of them.
    for (const auto& migration : migrations) {
        if (migration.version <= current) continue;
        auto script = embedded_script(migration.script);
        if (!script) return std::unexpected(script.error());
        // Each migration and its version commit together, so a crash leaves the file at either the
        // old version with no change or the new one with it; the next opening resumes from the
        // version recorded.
        auto migrated = with_transaction(connection, [&](Connection& c) -> Result<void> {
            if (auto changed = c.execute_batch(*script); !changed) return changed;
            return c.execute_batch(fmt::format("PRAGMA user_version = {}", migration.version));
        });
        if (!migrated) return migrated;
        current = migration.version;
    }
    return {};
}

// Unlike the numbered migrations, this runs on every call, whatever the file's version, in one
// transaction of its own.
Result<void> digest_device_tokens(Connection& connection) {
    return run_script_in_transaction(connection, token_digest_script);
}

}  // namespace shop::db
