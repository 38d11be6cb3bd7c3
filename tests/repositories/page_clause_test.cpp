// The page count over a clause: the clause must come with exactly its values.
#include "repositories/page_clause.hpp"

#include <gtest/gtest.h>

#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using PageClauseCountTest = LookupTest;

TEST_F(PageClauseCountTest, ACountClauseMustBeGivenItsValues) {
    const PageClause without_value{"WHERE name LIKE ?1 or phone LIKE ?1", {}};
    EXPECT_EQ(shown(query_page_count(connection_, "SELECT COUNT(*) FROM customers", without_value)),
              "error: Wrong number of parameters passed to query. Got 0, needed 1");
    const PageClause two_values{"WHERE name LIKE ?1 or phone LIKE ?1", {"%a%", "%a%"}};
    EXPECT_EQ(shown(query_page_count(connection_, "SELECT COUNT(*) FROM customers", two_values)),
              "error: Wrong number of parameters passed to query. Got 2, needed 1");
}

}  // namespace
}  // namespace shop::repositories
