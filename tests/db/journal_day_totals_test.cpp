// The ledger's day totals against the lines they sum, after every kind of
// write a program or a hand could make to the journal: each step below is
// followed by the same check, the table beside the lines grouped by entry
// date (the empty blob for a line without its entry) and account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop::db {
namespace {

using testing::exec;
using testing::texts_of;

constexpr const char* day_totals_sql =
    "SELECT quote(entry_date), account_id, line_count, debit_cents, credit_cents FROM journal_day_totals "
    "ORDER BY 1, 2";
constexpr const char* lines_by_day_sql =
    "SELECT quote(COALESCE(je.entry_date, X'')), jl.account_id, COUNT(*), SUM(jl.debit_cents), "
    "SUM(jl.credit_cents) FROM journal_lines jl LEFT JOIN journal_entries je ON je.id = jl.entry_id "
    "GROUP BY 1, 2 ORDER BY 1, 2";

class JournalDayTotalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        exec(connection_,
             "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset'), (2, 'Bank', 'asset'), "
             "(3, 'Sales', 'income');"
             "INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-05-01', 'sale'), "
             "(2, '2024-05-01', 'sale'), (3, '2024-05-02', 'manual');");
    }

    static Connection open(const std::filesystem::path& path) {
        auto opened = open_database(path);
        if (!opened) throw std::runtime_error(opened.error().message);
        return std::move(*opened);
    }

    testing::TempFolder folder_;
    Connection connection_ = open(folder_.path() / "harbek.sqlite");
};

TEST_F(JournalDayTotalsTest, FollowTheLinesThroughEveryWrite) {
    struct Step {
        const char* label;
        const char* sql;
    };
    const std::vector<Step> steps = {
        {"lines of two entries on one day and one on the next",
         "INSERT INTO journal_lines (id, entry_id, account_id, debit_cents, credit_cents) VALUES "
         "(1, 1, 1, 500, 0), (2, 1, 3, 0, 500), (3, 2, 1, 250, 0), (4, 2, 3, 0, 250), "
         "(5, 3, 2, 100, 0), (6, 3, 1, 0, 100)"},
        {"an amount changed", "UPDATE journal_lines SET debit_cents = 700 WHERE id = 1"},
        {"a line moved to another account", "UPDATE journal_lines SET account_id = 2 WHERE id = 3"},
        {"a line moved to an entry of another day", "UPDATE journal_lines SET entry_id = 3 WHERE id = 4"},
        {"an entry redated", "UPDATE journal_entries SET entry_date = '2024-04-30' WHERE id = 2"},
        {"a day's last line of an account removed", "DELETE FROM journal_lines WHERE id = 5"},
        {"an entry removed with its lines", "DELETE FROM journal_entries WHERE id = 1"},
        {"lines of an entry not yet stored",
         "PRAGMA foreign_keys = OFF;"
         "INSERT INTO journal_lines (id, entry_id, account_id, debit_cents, credit_cents) VALUES "
         "(7, 9, 1, 40, 0), (8, 9, 3, 0, 40)"},
        {"the entry arrives", "INSERT INTO journal_entries (id, entry_date) VALUES (9, '2024-06-01')"},
        {"an entry renumbered past its lines", "UPDATE journal_entries SET id = 10 WHERE id = 9"},
        {"and back", "UPDATE journal_entries SET id = 9 WHERE id = 10"},
        {"an entry removed while its lines stay", "DELETE FROM journal_entries WHERE id = 3"},
        {"every line removed", "PRAGMA foreign_keys = ON; DELETE FROM journal_lines"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        exec(connection_, step.sql);
        EXPECT_EQ(texts_of(connection_, day_totals_sql), texts_of(connection_, lines_by_day_sql));
    }
    EXPECT_TRUE(texts_of(connection_, day_totals_sql).empty());
}

// A total that is not an exact integer stays so until its day's last line of
// the account goes, so that the statements know to sum the lines instead.
TEST_F(JournalDayTotalsTest, ATotalThatIsNotAnIntegerIsMarkedUntilItsLinesGo) {
    exec(connection_,
         "INSERT INTO journal_lines (id, entry_id, account_id, debit_cents, credit_cents) VALUES "
         "(1, 1, 1, 9223372036854775807, 0), (2, 2, 1, 9223372036854775807, 0), (3, 3, 1, 5, 0),"
         "(4, 3, 2, 'ten', 0)");
    EXPECT_EQ(texts_of(connection_, "SELECT quote(entry_date), account_id, line_count, typeof(debit_cents), "
                                    "credit_cents FROM journal_day_totals ORDER BY 1, 2"),
              (std::vector<std::string>{"'2024-05-01'|1|2|real|0", "'2024-05-02'|1|1|integer|0",
                                        "'2024-05-02'|2|1|null|0"}));
    // Back under 64 bits, the real number stays a mark; with its lines gone, the row goes.
    exec(connection_, "DELETE FROM journal_lines WHERE id IN (2, 4)");
    EXPECT_EQ(texts_of(connection_, "SELECT quote(entry_date), account_id, typeof(debit_cents) FROM "
                                    "journal_day_totals ORDER BY 1, 2"),
              (std::vector<std::string>{"'2024-05-01'|1|real", "'2024-05-02'|1|integer"}));
}

// A database from before the table: its lines are summed once, at the
// upgrade, and the triggers take over from there.
TEST_F(JournalDayTotalsTest, AnUpgradeSumsTheLinesAlreadyStored) {
    exec(connection_,
         "DROP TABLE journal_day_totals;"
         "DROP TRIGGER journal_day_totals_line_added; DROP TRIGGER journal_day_totals_line_removed;"
         "DROP TRIGGER journal_day_totals_line_changed; DROP TRIGGER journal_day_totals_entry_added;"
         "DROP TRIGGER journal_day_totals_entry_redated; DROP TRIGGER journal_day_totals_entry_removed;"
         "DROP INDEX idx_sales_idempotency_key; ALTER TABLE sales DROP COLUMN idempotency_key;"
         "PRAGMA user_version = 43; PRAGMA foreign_keys = OFF;"
         "INSERT INTO journal_lines (id, entry_id, account_id, debit_cents, credit_cents) VALUES "
         "(1, 1, 1, 500, 0), (2, 1, 3, 0, 500), (3, 2, 1, 250, 0), (4, 2, 3, 0, 250), (5, 3, 2, 100, 0),"
         "(6, 3, 1, 0, 100), (7, 8, 1, 40, 0), (8, 8, 3, 0, 40)");
    connection_ = open(folder_.path() / "harbek.sqlite");
    EXPECT_EQ(testing::int_of(connection_, "PRAGMA user_version"), 45);
    EXPECT_EQ(texts_of(connection_, day_totals_sql).size(), 6u);
    EXPECT_EQ(texts_of(connection_, day_totals_sql), texts_of(connection_, lines_by_day_sql));
    exec(connection_, "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES "
                      "(3, 2, 60, 0), (3, 3, 0, 60)");
    EXPECT_EQ(texts_of(connection_, day_totals_sql), texts_of(connection_, lines_by_day_sql));
}

}  // namespace
}  // namespace shop::db
