// The date of the entries the repositories post on their own account: the
// clock's UTC day, which differs from the local one for hours around
// midnight, whichever repository posts it.
#include "repositories/manual_entry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "repositories/customer_repo.hpp"
#include "repositories/product_repo.hpp"
#include "repositories/supplier_repo.hpp"
#include "repositories/trading_repo_test_support.hpp"

namespace shop {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::owner_id;
using testing::TradingDatabase;

// Five in store at a cost of 200.
Product soap() {
    return Product{std::nullopt, "SOAP-1", "Soap", 350, 200, Currency::USD, 5, 0, true, true};
}

// A named way to make one repository post its own journal entry; every writer runs under every
// clock and zone case.
struct Writer {
    const char* name;
    std::function<void(TradingDatabase&)> write;  // posts exactly one manual entry
};

// Each lambda builds its repository on db.shared and db.clock, so the entry date comes from the
// test clock, and it adds only the accounts it needs. An ASSERT_TRUE inside a void lambda leaves
// just the lambda; the later row check then fails as well.
const Writer writers[] = {
    {"customer's opening balance",
     [](TradingDatabase& db) {
         CustomerRepo repo{db.shared, db.clock};
         const auto receivable = db.add_account("Accounts Receivable");
         const auto offset = db.add_account("Opening Balance Equity", "equity");
         ASSERT_TRUE(repo.create_customer({std::nullopt, "Bakery", "0612", 2500, Currency::USD, std::nullopt,
                                           std::nullopt},
                                          receivable, offset, owner_id));
     }},
    {"supplier's opening balance",
     [](TradingDatabase& db) {
         SupplierRepo repo{db.shared, db.clock};
         const auto payable = db.add_account("Accounts Payable", "liability");
         const auto offset = db.add_account("Opening Balance Equity", "equity");
         ASSERT_TRUE(repo.create_supplier({std::nullopt, "Hamar Traders", "0615", 15000, Currency::USD}, payable,
                                          offset, owner_id));
     }},
    {"opening stock",
     [](TradingDatabase& db) {
         ProductRepo repo{db.shared, db.clock};
         const auto inventory = db.add_account("Inventory");
         const auto offset = db.add_account("Opening Balance Equity", "equity");
         ASSERT_TRUE(repo.create_product(soap(), inventory, offset, owner_id));
     }},
    {"stock adjustment",
     [](TradingDatabase& db) {
         ProductRepo repo{db.shared, db.clock};
         const auto inventory = db.add_account("Inventory");
         const auto shrinkage = db.add_account("Shrinkage", "expense");
         // Empty accounts are passed for the opening stock, so the single row the test expects is
         // the adjustment's.
         const auto id = repo.create_product(soap(), {}, {}, owner_id);
         ASSERT_TRUE(id);
         // Two of the five units are removed, with shrinkage and inventory as the two accounts of
         // the entry.
         const AdjustStockInput lost{*id, -2, StockAdjustmentReason::Correction, shrinkage, inventory, owner_id};
         ASSERT_TRUE(repo.adjust_stock(lost, owner_id));
     }},
};

TEST(ManualEntryDate, IsTheClocksUtcDayAroundMidnight) {
    struct Case {
        const char* name;
        const char* zone;
        Clock::TimePoint time;
        const char* entry_date;
    };
    // sys_days is UTC midnight, so every time below is a UTC clock reading.
    const auto march_5 = sys_days{2024y / March / 5};
    // These are POSIX zone strings with the sign inverted: "EAT-3" is three hours east, so 22:30
    // UTC is 01:30 local on the 6th. "HST10" is ten hours west, so 02:00 UTC on the 6th is 16:00
    // local on the 5th. Each expected date is the UTC one.
    const Case cases[] = {
        // Local time is already 01:30 on the 6th.
        {"east, after local midnight", "EAT-3", march_5 + 22h + 30min, "2024-03-05"},
        {"east, last second of the UTC day", "EAT-3", march_5 + 23h + 59min + 59s, "2024-03-05"},
        {"east, UTC midnight", "EAT-3", march_5 + 24h, "2024-03-06"},
        // Local time is still 16:00 on the 5th.
        {"west, after UTC midnight", "HST10", march_5 + 26h, "2024-03-06"},
    };
    for (const auto& c : cases) {
        // The zone is set once per case and is in force while every writer runs.
        const testing::ScopedTimeZone zone(c.zone);
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(c.name) + ", " + writer.name);
            // A fresh database per case and writer means the query sees only the entry this writer
            // posted.
            TradingDatabase db;
            // The clock is set before writing, because the entry date is taken from it at posting
            // time.
            db.clock->set(c.time);
            writer.write(db);
            // The expected vector has one element, so either no manual entry or a second one fails
            // the comparison.
            EXPECT_EQ(db.rows("SELECT entry_date FROM journal_entries WHERE source_type = 'manual'"),
                      std::vector<std::string>{c.entry_date});
        }
    }
}

}  // namespace
}  // namespace shop
