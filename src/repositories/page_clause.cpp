// The clause builder and the page count.
#include "repositories/page_clause.hpp"

#include <fmt/format.h>

#include <utility>

namespace shop::repositories {

// Each "{}" in the condition, taken left to right, is replaced by the number its value gets in
// clause_.values. So add("name LIKE ?{} OR sku LIKE ?{}", {a, b}) on an empty builder gives "name
// LIKE ?1 OR sku LIKE ?2", and a later add goes on from ?3.
void ClauseBuilder::add(std::string_view condition, std::vector<std::string> values) {
    std::string text;
    std::size_t from = 0;
    for (auto& value : values) {
        const auto mark = condition.find("{}", from);
        text.append(condition.substr(from, mark - from));
        text += fmt::format("{}", clause_.values.size() + 1);
        clause_.values.emplace_back(std::move(value));
        from = mark + 2;
    }
    text.append(condition.substr(from));
    conditions_.push_back(std::move(text));
}

// Callable only on an rvalue builder, since it moves the clause out; with no conditions the text
// stays empty.
PageClause ClauseBuilder::finish() && {
    if (!conditions_.empty()) clause_.text = fmt::format("WHERE {}", fmt::join(conditions_, " AND "));
    return std::move(clause_);
}

std::string search_pattern(std::string_view search) { return fmt::format("%{}%", search); }

// The clause's values are bound by the numbers add gave them, and the first column of the one row
// is read as the count.
Result<std::int64_t> query_page_count(db::Connection& connection, std::string_view statement_prefix,
                                      const PageClause& clause) {
    return db::query_single_row_sql(connection, fmt::format("{} {}", statement_prefix, clause.text), clause.values,
                                    [](const db::Row& row) { return row.integer(0); });
}

}  // namespace shop::repositories
