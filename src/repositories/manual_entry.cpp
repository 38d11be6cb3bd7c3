// The manually sourced entries of the catalogue and party repositories.
#include "repositories/manual_entry.hpp"

#include <utility>

#include "db/journal_insert.hpp"

namespace shop::repositories {

Result<std::int64_t> insert_manual_entry(db::Connection& connection, const Clock& clock, std::string memo,
                                         std::int64_t created_by, const std::vector<JournalLine>& lines) {
    // UTC, the day of date('now'): the rows written beside the entry take
    // their times from the database's defaults, which are UTC.
    const JournalEntry entry{
        .id = std::nullopt,
        .entry_date = clock.today_utc(),
        .memo = std::move(memo),
        .currency = Currency::USD,
        .source_type = JournalSourceType::Manual,
        .source_id = 0,
        .created_by = created_by,
    };
    return db::insert_journal_entry(connection, entry, lines);
}

}  // namespace shop::repositories
