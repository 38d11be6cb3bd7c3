// What an import made of a sheet, and the journal it left, as short texts
// that a case can set beside its rows.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domain/import_records.hpp"
#include "repositories/journal_repository.hpp"

namespace shop::spreadsheet::testing {

// "imported N; row R skipped: NAME; row R failed: REASON", rows in order.
inline std::string outcome_of(const ImportResult& result) {
    std::map<std::uint64_t, std::string> rows;
    for (const auto& skipped : result.skipped_duplicates) {
        rows[skipped.row_number] += fmt::format("row {} skipped: {}", skipped.row_number, skipped.name);
    }
    for (const auto& error : result.errors) {
        rows[error.row_number] += fmt::format("row {} failed: {}", error.row_number, error.reason);
    }
    std::string text = fmt::format("imported {}", result.imported_count);
    for (const auto& [number, outcome] : rows) text += "; " + outcome;
    return text;
}

// Each entry, oldest first, as "{memo} by {author}: {account} Dr {cents}, {account} Cr {cents}";
// an entry whose sides differ ends in " UNBALANCED".
inline std::vector<std::string> journal_of(JournalRepository& journal) {
    auto entries = journal.list_journal_entries();
    if (!entries) return {"list failed: " + entries.error().display()};
    std::ranges::sort(*entries, {}, &JournalEntrySummary::id);
    std::vector<std::string> texts;
    for (const auto& summary : *entries) {
        auto detail = journal.get_journal_entry_detail(summary.id);
        if (!detail || !*detail) {
            texts.push_back("detail failed");
            continue;
        }
        std::string text = fmt::format("{} by {}:", (*detail)->memo.value_or(""), (*detail)->created_by.value_or(0));
        std::int64_t debits = 0, credits = 0;
        for (std::size_t i = 0; i < (*detail)->lines.size(); ++i) {
            const auto& line = (*detail)->lines[i];
            text += i == 0 ? " " : ", ";
            text += line.debit_cents > 0 ? fmt::format("{} Dr {}", line.account_id, line.debit_cents)
                                         : fmt::format("{} Cr {}", line.account_id, line.credit_cents);
            debits += line.debit_cents;
            credits += line.credit_cents;
        }
        if (debits != credits || debits != summary.total_debit_cents) text += " UNBALANCED";
        texts.push_back(text);
    }
    return texts;
}

}  // namespace shop::spreadsheet::testing
