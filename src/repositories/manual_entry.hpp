// The journal entries that repositories post on their own account, inside the
// transaction of the write that calls for them: opening balances, opening
// stock and stock adjustments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/clock.hpp"
#include "domain/journal.hpp"

namespace shop::repositories {

// Dated the clock's UTC today, currency "USD", source "manual" with no
// source id; stored through insert_journal_entry, so the lines are checked
// for balance before anything is written. Returns the entry's id.
Result<std::int64_t> insert_manual_entry(db::Connection& connection, const Clock& clock, std::string memo,
                                         std::int64_t created_by, const std::vector<JournalLine>& lines);

}  // namespace shop::repositories
