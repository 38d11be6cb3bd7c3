/*
 * Checks the balance of journal lines and builds entries and lines: a source-stamped copy of an
 * entry, lines from command inputs, and the debit-credit pair. Each built line has no id.
 */
#include "domain/journal.hpp"

#include "domain/money.hpp"

namespace shop {

Result<void> validate_journal_lines(const std::vector<JournalLine>& lines) {
    if (lines.empty()) return invalid_input("a journal entry must have at least one line");
    std::int64_t debits = 0;
    std::int64_t credits = 0;
    for (const auto& line : lines) {
        // Both running sums are checked on every line; an overflow on either side refuses the
        // entry instead of letting a wrapped total look balanced.
        auto d = checked_add(debits, line.debit_cents);
        auto c = checked_add(credits, line.credit_cents);
        if (!d || !c) return invalid_input("journal entry totals are too large");
        debits = *d;
        credits = *c;
    }
    // Every posting path ends here, so no line the reports cannot sum is ever
    // stored, whatever quantity times price worked it out. A negative side is
    // the table's own CHECK to refuse.
    for (const auto& line : lines) {
        if (line.debit_cents > max_amount_cents || line.credit_cents > max_amount_cents) return amount_too_large();
    }
    // Lines debiting 500 and crediting 300 give totals 500 and 300, refused with both figures.
    if (debits != credits) return std::unexpected(CoreError::unbalanced(debits, credits));
    return {};
}

JournalEntry journal_entry_with_source(const JournalEntry& entry, JournalSourceType type,
                                       std::int64_t source_id) {
    // Works on a copy; the caller's entry keeps its source.
    JournalEntry stamped = entry;
    stamped.source_type = type;
    stamped.source_id = source_id;
    return stamped;
}

std::vector<JournalLine> journal_lines_from_inputs(const std::vector<JournalLineInput>& inputs) {
    std::vector<JournalLine> lines;
    lines.reserve(inputs.size());
    for (const auto& in : inputs) {
        lines.push_back({std::nullopt, in.account_id, in.debit_cents, in.credit_cents});
    }
    return lines;
}

std::vector<JournalLine> two_lines(std::int64_t debit_account, std::int64_t credit_account,
                                   std::int64_t amount_cents) {
    // The same amount on both sides, so the pair balances for any amount.
    return {{std::nullopt, debit_account, amount_cents, 0}, {std::nullopt, credit_account, 0, amount_cents}};
}

}  // namespace shop
