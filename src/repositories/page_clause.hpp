// The WHERE clause of one paged list, shared by the list's page statement
// and its count so that both see the same rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/error.hpp"

namespace shop::repositories {

// A WHERE clause with its values in parameter order, built for one request.
// The list statement of the same page uses the same clause and numbers its
// LIMIT and OFFSET from next_parameter() on.
struct PageClause {
    std::string text;  // "WHERE …", or empty when there is no condition
    std::vector<db::SqlValue> values;
    [[nodiscard]] std::size_t next_parameter() const { return values.size() + 1; }
};

// Joins conditions with AND into a PageClause.
class ClauseBuilder {
public:
    // Adds one condition; its "{}" marks are numbered from the next parameter
    // on, one per value.
    void add(std::string_view condition, std::vector<std::string> values = {});

    PageClause finish() &&;

private:
    std::vector<std::string> conditions_;
    PageClause clause_;
};

// "%{search}%": the text anywhere in the column.
std::string search_pattern(std::string_view search);

// A count over the given clause: `statement_prefix` followed by a space and
// the clause, so a clause-less statement ends in that space.
Result<std::int64_t> query_page_count(db::Connection& connection, std::string_view statement_prefix,
                                      const PageClause& clause);

}  // namespace shop::repositories
