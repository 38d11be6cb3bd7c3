// The posting that writes its entry's id into the document it posted for.
#include "repositories/statement_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "repositories/trading_repo_test_support.hpp"

namespace shop {
namespace {

using testing::owner_id;
using testing::TradingDatabase;

// A document row that is gone by the time its entry is linked fails the
// posting, and the rollback takes the entry and its lines with it: an entry
// that no document points to would be counted but never shown or reversed.
TEST(LinkedJournalEntryTest, AnEntryIsStoredOnlyWithItsLink) {
    struct Case {
        const char* name;
        bool document_kept;
        std::string outcome;
    };
    const Case cases[] = {
        {"the sale is there", true, "ok"},
        {"the sale is gone", false, "repository: Query returned no rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TradingDatabase db;
        const auto cash = db.add_account("Cash");
        const auto revenue = db.add_account("Sales", "income");
        db.exec("INSERT INTO sales (sale_date, cashier_id, total_cents, payment_method) "
                "VALUES ('2024-05-01 10:00:00', 1, 1500, 'cash')");
        const auto sale_id = db.int_of("SELECT MAX(id) FROM sales");
        const auto before = db.snapshot();

        const JournalEntry entry{std::nullopt, "2024-05-01", "Sale #1", Currency::USD, JournalSourceType::Sale,
                                 sale_id,      owner_id};
        const std::vector<JournalLine> lines = {{std::nullopt, cash, 1500, 0}, {std::nullopt, revenue, 0, 1500}};
        auto posted = db.shared.with_transaction([&](db::Connection& connection) -> Result<void> {
            if (!c.document_kept) {
                if (auto gone = connection.execute("DELETE FROM sales WHERE id = ?1", {sale_id}); !gone) {
                    return std::unexpected(gone.error());
                }
            }
            return repositories::insert_linked_journal_entry(
                connection, entry, lines, "UPDATE sales SET journal_entry_id = ?1 WHERE id = ?2", sale_id);
        });
        EXPECT_EQ(testing::outcome_text(posted), c.outcome);

        if (c.document_kept) {
            EXPECT_EQ(db.entries(), std::vector<std::string>{"2024-05-01|Sale #1|USD|sale|" +
                                                             std::to_string(sale_id) + "|1"});
            EXPECT_EQ(db.lines(), (std::vector<std::string>{std::to_string(cash) + "|1500|0",
                                                            std::to_string(revenue) + "|0|1500"}));
            EXPECT_EQ(db.int_of("SELECT journal_entry_id FROM sales"), db.int_of("SELECT id FROM journal_entries"));
        } else {
            EXPECT_EQ(db.snapshot(), before);
        }
    }
}

}  // namespace
}  // namespace shop
