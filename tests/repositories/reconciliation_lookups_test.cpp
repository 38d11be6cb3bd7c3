// The reconciliation lookups against a small shop on a fresh database: a
// notification's match and key, and the mobile-money transactions' clause and
// count.
#include "repositories/reconciliation_lookups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using ReconciliationLookupTest = LookupTest;

// Each entry names a lookup, a call that finds an existing row, the text expected from it, and a
// call that asks for a row that is not there. The missing calls use id 404, and the key "K-3",
// which differs from the stored "k-3" only in letter case.
TEST_F(ReconciliationLookupTest, LookupsOfARowThatMustExist) {
    expect_must_exist(connection_, {
        {"matched notification", [](auto& c) { return shown(query_notification_is_matched(c, 2)); }, "true",
         [](auto& c) { return shown(query_notification_is_matched(c, 404)); }},
        {"pending notification", [](auto& c) { return shown(query_notification_is_matched(c, 1)); }, "false",
         [](auto& c) { return shown(query_notification_is_matched(c, 404)); }},
        {"notification by idempotency key", [](auto& c) { return shown(query_notification_id_by_key(c, "k-3")); },
         "3", [](auto& c) { return shown(query_notification_id_by_key(c, "K-3")); }},
    });
}

TEST(MobileMoneyClauseTest, ConditionsAreNumberedInTheOrderTheyAreAdded) {
    // A request with no conditions gives an empty clause, not a bare "WHERE".
    EXPECT_EQ(mobile_money_clause(PageRequest{}).text, "");
    // Only the fourth argument, the end date, is set here. It becomes placeholder ?1 and the
    // clause's single bound value.
    const auto mobile = mobile_money_clause(request_with({}, {}, {}, "2024-05-31"));
    EXPECT_EQ(mobile.text, "WHERE tx_date <= ?1");
    EXPECT_EQ(value_texts(mobile), (std::vector<std::string>{"2024-05-31"}));
}

// Each count runs on the shared small shop. A search of "16.50" is read as an amount in currency
// units, so it stands for 1650 cents. "MP1" is searched as part of a reference.
TEST_F(ReconciliationLookupTest, PageCounts) {
    expect_counts(connection_, {
        {"mobile money sales and payments", [](auto& c) { return query_mobile_money_count(c, PageRequest{}); }, 2},
        {"mobile money by reference", [](auto& c) { return query_mobile_money_count(c, request_with("MP1")); }, 1},
        {"mobile money by amount", [](auto& c) { return query_mobile_money_count(c, request_with("16.50")); }, 1},
        {"mobile money from a date",
         [](auto& c) { return query_mobile_money_count(c, request_with({}, {}, "2024-05-04")); }, 1},
        {"mobile money on one date",
         [](auto& c) { return query_mobile_money_count(c, request_with({}, {}, "2024-05-03", "2024-05-03")); }, 1},
    });
}

// This test opens its own fresh connection instead of the LookupTest shop, so both tables are
// empty. The count still comes back as a value, shown as "0", rather than as an absence.
TEST(ReconciliationLookupEmptyTest, CountsAreZeroOnEmptyTables) {
    db::testing::TempFolder folder;
    db::Connection connection = db::testing::open_fresh_connection(folder.path());
    EXPECT_EQ(shown(query_mobile_money_count(connection, PageRequest{})), "0");
}

}  // namespace
}  // namespace shop::repositories
