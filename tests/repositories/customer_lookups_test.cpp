// The customer lookups against a small shop on a fresh database: the stored
// row by key, its currency tested apart, and the customer list's clause and
// count.
#include "repositories/customer_lookups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using CustomerLookupTest = LookupTest;

// Tests the customer lookups over the small shop set up by the lookup fixture, which holds two
// customers: Amina, with a balance, USD currency and a guarantor, and Bashir, with none of these.
// query_customer returns the stored row with its currency still as text. customer_from_stored
// turns that row into a Customer, and an unknown currency is refused at that step, not at the
// query. customer_page_clause builds the WHERE text and its bound values for the customer count.
// The empty-table counts open their own fresh database.
TEST_F(CustomerLookupTest, CustomersReadByKey) {
    const StoredCustomer amina{1, "Amina", "0612 345", 2500, "USD", "Yusuf", "0613"};
    EXPECT_EQ(found(query_customer(connection_, 1)), std::optional(amina));
    EXPECT_EQ(customer_from_stored(amina), (Customer{1, "Amina", "0612 345", 2500, Currency::USD, "Yusuf", "0613"}));
    auto bashir = query_customer(connection_, 2);
    ASSERT_TRUE(bashir && *bashir);
    // Bashir's missing guarantor stays empty, and SOS is read into the currency enum.
    EXPECT_EQ(customer_from_stored(**bashir), (Customer{2, "Bashir", "0700", 0, Currency::SOS, {}, {}}));
    // A key with no row is neither a value nor an error.
    EXPECT_EQ(presence(query_customer(connection_, 404)), "none");
}

TEST(CustomerLookupStoredTextTest, AStoredCurrencyOutsideItsSetFailsWhenTested) {
    expect_stored_text_failures({
        {"customer currency in lower case", "UPDATE customers SET currency = 'usd' WHERE id = 1;",
         [](auto& c) {
             auto stored = query_customer(c, 1);
             // A missing row or a failed query returns presence's text, so only a stored row
             // reaches the conversion.
             if (!stored || !*stored) return presence(stored);
             auto customer = customer_from_stored(**stored);
             // The query succeeded; the refusal comes from the conversion.
             return customer ? std::string("read") : customer.error().message;
         },
         "unknown currency in database: usd"},
    });
}

TEST(CustomerPageClauseTest, OneSearchPatternServesBothColumns) {
    // With no search the clause is always true and binds nothing.
    EXPECT_EQ(customer_page_clause(std::nullopt).text, "WHERE 1=1");
    EXPECT_TRUE(customer_page_clause(std::nullopt).values.empty());
    const auto customers = customer_page_clause("am");
    // The single pattern is bound once as ?1 and used for both columns. It is wrapped in percent
    // signs, so it matches anywhere in the text.
    EXPECT_EQ(customers.text, "WHERE name LIKE ?1 or phone LIKE ?1");
    EXPECT_EQ(value_texts(customers), (std::vector<std::string>{"%am%"}));
}

TEST_F(CustomerLookupTest, PageCounts) {
    // "AM" matches only Amina, because LIKE ignores ASCII case. "07" matches only Bashir's phone,
    // 0700. An empty search still counts both customers.
    expect_counts(connection_, {
        {"customers", [](auto& c) { return query_customer_count(c, std::nullopt); }, 2},
        {"customers by name, any case", [](auto& c) { return query_customer_count(c, "AM"); }, 1},
        {"customers by phone", [](auto& c) { return query_customer_count(c, "07"); }, 1},
        {"customers by empty search", [](auto& c) { return query_customer_count(c, ""); }, 2},
    });
}

TEST(CustomerLookupEmptyTest, CountsAreZeroOnEmptyTables) {
    db::testing::TempFolder folder;
    db::Connection connection = db::testing::open_fresh_connection(folder.path());
    // With or without a search, empty tables give a count of zero, not an error.
    EXPECT_EQ(shown(query_customer_count(connection, std::nullopt)), "0");
    EXPECT_EQ(shown(query_customer_count(connection, "a")), "0");
}

}  // namespace
}  // namespace shop::repositories
