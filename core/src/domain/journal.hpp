// In-memory journal entries as the services build them, and the one balance
// rule every posting path passes before anything is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"

namespace shop {

struct JournalEntry {
    std::optional<std::int64_t> id;
    std::string entry_date;  // "%Y-%m-%d"
    std::optional<std::string> memo;
    Currency currency = Currency::USD;
    JournalSourceType source_type = JournalSourceType::Manual;
    std::int64_t source_id = 0;  // kept only for document source types
    std::int64_t created_by = 0;
    bool operator==(const JournalEntry&) const = default;
};

struct JournalLine {
    std::optional<std::int64_t> id;
    std::int64_t account_id = 0;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    bool operator==(const JournalLine&) const = default;
};

// One journal line as a command's input carries it.
struct JournalLineInput {
    std::int64_t account_id = 0;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    bool operator==(const JournalLineInput&) const = default;
};

// At least one line, and debits equal credits. Sums are checked so that a
// wrapped total can never pass as balanced.
Result<void> validate_journal_lines(const std::vector<JournalLine>& lines);

JournalEntry journal_entry_with_source(const JournalEntry& entry, JournalSourceType type,
                                       std::int64_t source_id);

std::vector<JournalLine> journal_lines_from_inputs(const std::vector<JournalLineInput>& inputs);

inline JournalLine debit_line(std::int64_t account_id, std::int64_t cents) {
    return {std::nullopt, account_id, cents, 0};
}
inline JournalLine credit_line(std::int64_t account_id, std::int64_t cents) {
    return {std::nullopt, account_id, 0, cents};
}

// Two-line entry helper used by most postings: debit one account, credit another.
std::vector<JournalLine> two_lines(std::int64_t debit_account, std::int64_t credit_account,
                                   std::int64_t amount_cents);

}  // namespace shop
