// insert_journal_entry against a real database: what is stored, and that a
// refused or failing entry leaves nothing behind.
#include "db/journal_insert.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/transaction.hpp"

namespace shop::db {
namespace {

using testing::int_of;
using testing::texts_of;
using ::testing::ElementsAre;

// Each test gets a new database file in its own temporary folder with three accounts, ids 1 to 3,
// for lines to post to; the cases use account 99 to make the foreign key fail.
class JournalInsertTest : public ::testing::Test {
protected:
    // Opening through open_database, not raw, gives the file its schema before the accounts are
    // added; if opening fails, the ASSERT ends SetUp and connection_ stays empty.
    void SetUp() override {
        auto opened = open_database(folder_.path() / "harbek.sqlite");
        ASSERT_TRUE(opened) << opened.error().message;
        // connection_ is an optional so that it is filled only once opening has succeeded.
        connection_.emplace(std::move(*opened));
        testing::exec(*connection_, "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset'), (2, "
                                    "'Sales', 'income'), (3, 'Discounts', 'expense')");
    }

    // Runs insert_journal_entry inside with_transaction because it refuses to write outside one; a
    // failed result here is expected to leave both tables as they were.
    Result<std::int64_t> insert(const JournalEntry& entry, const std::vector<JournalLine>& lines) {
        return with_transaction(*connection_,
                                [&](Connection& c) { return insert_journal_entry(c, entry, lines); });
    }

    // These two counts are how the refusal tests show that nothing was left behind.
    std::int64_t entries() { return int_of(*connection_, "SELECT COUNT(*) FROM journal_entries"); }
    std::int64_t lines() { return int_of(*connection_, "SELECT COUNT(*) FROM journal_lines"); }

    // An entry with no id yet and fixed fields; the first test shows them stored as date
    // 2024-05-06, memo POS sale, currency SOS and creator 1, next to the given source type and id.
    static JournalEntry entry(JournalSourceType type, std::int64_t source_id) {
        return JournalEntry{std::nullopt, "2024-05-06", "POS sale", Currency::SOS, type, source_id, 1};
    }

    testing::TempFolder folder_;
    std::optional<Connection> connection_;
};

// Debits 900 + 100 balance the 1000 credit; the fourth line is zero on both sides and is still
// stored, and ORDER BY id shows the rows keep the order of the list.
TEST_F(JournalInsertTest, StoresTheEntryAndItsLinesInListOrder) {
    auto id = insert(entry(JournalSourceType::Sale, 42),
                     {{std::nullopt, 1, 900, 0}, {std::nullopt, 3, 100, 0}, {std::nullopt, 2, 0, 1000},
                      {std::nullopt, 1, 0, 0}});
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_THAT(texts_of(*connection_, "SELECT id, entry_date, memo, currency, source_type, source_id, created_by "
                                       "FROM journal_entries"),
                ElementsAre(fmt::format("{}|2024-05-06|POS sale|SOS|sale|42|1", *id)));
    // Two lines on one account stay two rows.
    EXPECT_THAT(texts_of(*connection_, "SELECT entry_id, account_id, debit_cents, credit_cents FROM journal_lines "
                                       "ORDER BY id"),
                ElementsAre(fmt::format("{}|1|900|0", *id), fmt::format("{}|3|100|0", *id),
                            fmt::format("{}|2|0|1000", *id), fmt::format("{}|1|0|0", *id)));
}

// Only document sources keep their id: Sale, Invoice, Payment, PurchaseOrder and Refund store 7,
// while Transfer and Manual store NULL though they are given 7 too.
TEST_F(JournalInsertTest, KeepsTheSourceIdOnlyForDocuments) {
    struct Case {
        JournalSourceType type;
        const char* stored;
    };
    const Case cases[] = {
        {JournalSourceType::Sale, "sale|7"},
        {JournalSourceType::Invoice, "invoice|7"},
        {JournalSourceType::Payment, "payment|7"},
        {JournalSourceType::PurchaseOrder, "purchase_order|7"},
        {JournalSourceType::Refund, "refund|7"},
        {JournalSourceType::Transfer, "transfer|NULL"},
        {JournalSourceType::Manual, "manual|NULL"},
    };
    for (const auto& c : cases) {
        auto id = insert(entry(c.type, 7), two_lines(1, 2, 50));
        ASSERT_TRUE(id) << id.error().message;
        EXPECT_THAT(texts_of(*connection_, fmt::format("SELECT source_type, source_id FROM journal_entries WHERE "
                                                       "id = {}", *id)),
                    ElementsAre(c.stored));
    }
}

// typeof tells SQL NULL from empty text: the entry without a memo stores NULL, the one with ""
// stores an empty text value.
TEST_F(JournalInsertTest, TellsNoMemoFromAnEmptyOne) {
    auto without = entry(JournalSourceType::Manual, 0);
    without.memo = std::nullopt;
    auto with_empty = entry(JournalSourceType::Manual, 0);
    with_empty.memo = "";
    ASSERT_TRUE(insert(without, two_lines(1, 2, 1)));
    ASSERT_TRUE(insert(with_empty, two_lines(1, 2, 1)));
    EXPECT_THAT(texts_of(*connection_, "SELECT coalesce(memo, 'NULL'), typeof(memo) FROM journal_entries ORDER BY id"),
                ElementsAre("NULL|null", "|text"));
}

// Two customer rows are written in the same transaction before the entry; the returned id must
// still be the new journal entry's, which is the highest id in journal_entries.
TEST_F(JournalInsertTest, ReturnsTheNewEntryIdAfterOtherWritesInTheSameTransaction) {
    auto id = with_transaction(*connection_, [](Connection& c) -> Result<std::int64_t> {
        if (auto a = c.execute("INSERT INTO customers (name, phone) VALUES ('A', '1'), ('B', '2')"); !a) {
            return std::unexpected(a.error());
        }
        return insert_journal_entry(c, entry(JournalSourceType::Manual, 0), two_lines(1, 2, 5));
    });
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, int_of(*connection_, "SELECT MAX(id) FROM journal_entries"));
}

// Each case must fail with the exact error and leave both tables empty. The unbalanced case
// reports both sides, 100 debit against 60 credit; the last three come from the engine's
// constraints and may fail after the entry row is written.
TEST_F(JournalInsertTest, RefusesWhatMustNeverBeStored) {
    struct Case {
        const char* name;
        std::vector<JournalLine> lines;
        CoreError error;
    };
    const std::vector<Case> cases = {
        {"unbalanced", {{std::nullopt, 1, 100, 0}, {std::nullopt, 2, 0, 60}}, CoreError::unbalanced(100, 60)},
        {"no lines", {}, CoreError::invalid_input("a journal entry must have at least one line")},
        {"an account that does not exist", two_lines(1, 99, 10), CoreError::repository("FOREIGN KEY constraint failed")},
        {"a debit and a credit on one line",
         {{std::nullopt, 1, 10, 10}},
         CoreError::repository("CHECK constraint failed: NOT (debit_cents > 0 AND credit_cents > 0)")},
        {"a negative side", {{std::nullopt, 1, -5, 0}, {std::nullopt, 2, 0, -5}},
         CoreError::repository("CHECK constraint failed: debit_cents >= 0")},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since every case runs in the same test.
        SCOPED_TRACE(c.name);
        auto id = insert(entry(JournalSourceType::Manual, 0), c.lines);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error(), c.error);
        EXPECT_EQ(entries(), 0);
        EXPECT_EQ(lines(), 0);
    }
}

TEST_F(JournalInsertTest, RefusesToWriteOutsideATransaction) {
    // A later line failing would otherwise leave the entry and the lines
    // before it in the ledger.
    auto id = insert_journal_entry(*connection_, entry(JournalSourceType::Manual, 0), two_lines(1, 99, 10));
    ASSERT_FALSE(id);
    // The transaction check comes before any write: this error is returned, not the foreign-key
    // failure that account 99 would cause.
    EXPECT_EQ(id.error(), CoreError::repository("a journal entry can only be stored inside a transaction"));
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(lines(), 0);
}

}  // namespace
}  // namespace shop::db
