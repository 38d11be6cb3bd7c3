// The manually sourced entries of the catalogue and party repositories.
#include "repositories/manual_entry.hpp"

#include <utility>

#include "db/journal_insert.hpp"

namespace shop::repositories {

Result<std::int64_t> insert_manual_entry(db::Connection& connection, std::string memo, std::int64_t created_by,
                                         const std::vector<JournalLine>& lines) {
    // The date comes from the database, as every other default time it stores.
    auto today = db::query_single_row_sql(connection, "SELECT date('now')", {},
                                          [](const db::Row& row) { return row.text(0); });
    if (!today) return std::unexpected(today.error());
    const JournalEntry entry{
        .id = std::nullopt,
        .entry_date = std::move(*today),
        .memo = std::move(memo),
        .currency = Currency::USD,
        .source_type = JournalSourceType::Manual,
        .source_id = 0,
        .created_by = created_by,
    };
    return db::insert_journal_entry(connection, entry, lines);
}

}  // namespace shop::repositories
