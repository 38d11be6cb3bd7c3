/*
 * Exercises validate_journal_lines, which accepts lines only when there is at least one, the debit
 * and credit totals match, neither total wraps past 64 bits and every line stays within 10^14
 * cents. Failures come back as CoreError values: an unbalanced entry carries both totals, and the
 * other failures are InvalidInput with a message. Two helpers are checked as well:
 * journal_entry_with_source changes only the source fields of an entry, and
 * journal_lines_from_inputs keeps the input order and leaves every id empty.
 */
#include "domain/journal.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shop {
namespace {

TEST(ValidateJournalLines, AppliesTheBalanceRule) {
    // The unbalanced case shows that the third and fourth fields are debit and credit, so a single
    // line of zeros already balances.
    EXPECT_TRUE(validate_journal_lines({{std::nullopt, 1, 0, 0}}).has_value());
    EXPECT_TRUE(validate_journal_lines(two_lines(1, 2, 500)).has_value());

    auto unbalanced = validate_journal_lines({{std::nullopt, 1, 100, 0}, {std::nullopt, 2, 0, 60}});
    ASSERT_FALSE(unbalanced);
    EXPECT_EQ(unbalanced.error(), CoreError::unbalanced(100, 60));

    auto empty = validate_journal_lines({});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().display(), "invalid input: a journal entry must have at least one line");
}

TEST(ValidateJournalLines, RefusesTotalsThatWouldWrap) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    // Two huge debits would wrap to -2 and "balance" a credit of -2 without the check.
    auto result = validate_journal_lines(
        {{std::nullopt, 1, max, 0}, {std::nullopt, 1, max, 0}, {std::nullopt, 2, 0, -2}});
    ASSERT_FALSE(result);
    // Only the kind is pinned here, not the message text.
    EXPECT_EQ(result.error().kind, CoreError::Kind::InvalidInput);
}

// A balanced entry still stores nothing the reports could not add up: every
// line lies within 0 … 10^14 cents, whichever posting path worked it out.
TEST(ValidateJournalLines, HoldsEveryLineWithinTheLargestAmount) {
    // This is 10^14 cents. The third case debits largest + 2 against two credits of largest / 2 +
    // 1, which sum to largest + 2. The entry balances, yet its debit line is over the limit.
    const std::int64_t largest = 100'000'000'000'000;
    struct Case {
        const char* name;
        std::vector<JournalLine> lines;
        const char* refusal;  // empty when the lines pass
    };
    const Case cases[] = {
        {"the largest amount", two_lines(1, 2, largest), ""},
        {"one cent more", two_lines(1, 2, largest + 1), "invalid input: amount is too large"},
        {"a large amount balanced by two lines",
         {{std::nullopt, 1, largest + 2, 0}, {std::nullopt, 2, 0, largest / 2 + 1}, {std::nullopt, 3, 0, largest / 2 + 1}},
         "invalid input: amount is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = validate_journal_lines(c.lines);
        // A passing result maps to the empty string so it can be compared against an empty
        // refusal.
        EXPECT_EQ(result ? std::string() : result.error().display(), c.refusal);
    }
}

TEST(JournalEntryWithSource, StampsOnlyTheSource) {
    JournalEntry entry{7, "2026-01-02", "POS sale", Currency::SOS, JournalSourceType::Manual, 0, 3};
    auto stamped = journal_entry_with_source(entry, JournalSourceType::Sale, 42);
    EXPECT_EQ(stamped.source_type, JournalSourceType::Sale);
    EXPECT_EQ(stamped.source_id, 42);
    // Putting back the two source fields and comparing the whole entries shows that nothing else
    // changed.
    stamped.source_type = entry.source_type;
    stamped.source_id = entry.source_id;
    EXPECT_EQ(stamped, entry);
}

TEST(JournalLinesFromInputs, CopiesInOrder) {
    // Each input reads as account, debit and credit, and the output lines carry no id yet.
    auto lines = journal_lines_from_inputs({{5, 10, 0}, {6, 0, 10}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (JournalLine{std::nullopt, 5, 10, 0}));
    EXPECT_EQ(lines[1], (JournalLine{std::nullopt, 6, 0, 10}));
}

}  // namespace
}  // namespace shop
