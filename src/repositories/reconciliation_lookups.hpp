// The lookups of reconciliation: whether a payment notification is still
// unmatched, a notification by its idempotency key, and the mobile-money
// sales and invoice payments as one table with its page clause and count.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "repositories/page_clause.hpp"

namespace shop::repositories {

// ---- Lookups of a row that must exist ("Query returned no rows" otherwise) ----

Result<bool> query_notification_is_matched(db::Connection& connection, std::int64_t notification_id);
Result<std::int64_t> query_notification_id_by_key(db::Connection& connection, std::string_view idempotency_key);

// ---- The mobile-money transactions' page ----

// The mobile-money sales and invoice payments as one table, with the columns
// src, id, tx_date, tx_amount, tx_reference and is_reconciled; the page lists
// from the same union that it counts.
inline constexpr std::string_view mobile_money_union =
    "SELECT 'sale' as src, id, sale_date as tx_date, total_cents as tx_amount, reference_number as tx_reference, "
    "is_reconciled\n"
    "    FROM sales WHERE payment_method = 'mobile_money'\n"
    "    UNION ALL\n"
    "    SELECT 'payment' as src, id, payment_date as tx_date, amount_cents as tx_amount, reference_number as "
    "tx_reference, is_reconciled\n"
    "    FROM payments WHERE method = 'mobile_money'";

// Search, start and end date over the union.
PageClause mobile_money_clause(const PageRequest& request);
Result<std::int64_t> query_mobile_money_count(db::Connection& connection, const PageRequest& request);

}  // namespace shop::repositories
