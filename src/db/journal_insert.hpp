// Storing one journal entry with its lines inside the caller's transaction:
// the single path by which posting repositories put entries into the ledger.
#pragma once

#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/journal.hpp"

namespace shop::db {

// Checks the lines with validate_journal_lines before anything is written, so
// an unbalanced or empty entry never reaches the table; stores the entry, then
// its lines in list order, and returns the entry's id. The source id is kept
// only for the source types that name a document. The caller holds the lock
// and has a transaction open; a failure half-way is undone by its rollback.
Result<std::int64_t> insert_journal_entry(Connection& connection, const JournalEntry& entry,
                                          const std::vector<JournalLine>& lines);

}  // namespace shop::db
