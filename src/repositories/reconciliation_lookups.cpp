// The reconciliation lookups and the mobile-money page clause.
#include "repositories/reconciliation_lookups.hpp"

#include <fmt/format.h>

#include <utility>

#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

// Returns whether matched_type is set on the notification row.
Result<bool> query_notification_is_matched(db::Connection& connection, std::int64_t notification_id) {
    return lookup(connection, "SELECT matched_type IS NOT NULL FROM sms_payment_notifications WHERE id = ?1",
                  {notification_id}, [](const db::Row& row) { return row.flag(0); });
}

// Finds a notification's id by its idempotency key; a key that matches no row returns the lookup's
// error, not an id.
Result<std::int64_t> query_notification_id_by_key(db::Connection& connection, std::string_view idempotency_key) {
    return lookup(connection, "SELECT id FROM sms_payment_notifications WHERE idempotency_key = ?1",
                  {idempotency_key}, integer_column);
}

// The search term matches the reference, or the amount shown in units with two decimals; for
// example, 12345 cents is matched as "123.45". Both date bounds include their endpoints.
PageClause mobile_money_clause(const PageRequest& request) {
    ClauseBuilder clause;
    if (request.search) {
        const auto pattern = search_pattern(*request.search);
        clause.add("(tx_reference LIKE ?{} OR printf('%.2f', tx_amount / 100.0) LIKE ?{})", {pattern, pattern});
    }
    if (request.start_date) clause.add("tx_date >= ?{}", {*request.start_date});
    if (request.end_date) clause.add("tx_date <= ?{}", {*request.end_date});
    return std::move(clause).finish();
}

Result<std::int64_t> query_mobile_money_count(db::Connection& connection, const PageRequest& request) {
    // Wraps the mobile-money union as a subquery named combined, so the page clause filters the
    // union's columns.
    return query_page_count(connection, fmt::format("SELECT COUNT(*) FROM ({}) combined", mobile_money_union),
                            mobile_money_clause(request));
}

}  // namespace shop::repositories
