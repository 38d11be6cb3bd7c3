// The customer lookups: the stored row's reader and the list's page clause.
#include "repositories/customer_lookups.hpp"

#include <utility>

#include "db/stored_text.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

Result<StoredCustomer> customer_from_row(const db::Row& row) {
    // Columns reads fields in the order of the SELECT in query_customer. Changing one order
    // without the other misreads the row.
    Columns columns(row);
    StoredCustomer customer{
        .id = columns.next<std::int64_t>(),
        .name = columns.next<std::string>(),
        .phone = columns.next<std::string>(),
        .balance_cents = columns.next<std::int64_t>(),
        .currency = columns.next<std::string>(),
        .guarantor_name = columns.next<std::optional<std::string>>(),
        .guarantor_phone = columns.next<std::optional<std::string>>(),
    };
    // finish decides whether the values collected above become the customer or the reads' error.
    return columns.finish(std::move(customer));
}

Result<Customer> customer_from_stored(const StoredCustomer& stored) {
    // The currency is kept as text in the row and parsed only here, so an unknown stored currency
    // fails the conversion, not the read.
    auto currency = db::parse_currency_in_database(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    return Customer{stored.id,        stored.name,           stored.phone,          stored.balance_cents,
                    *currency,        stored.guarantor_name, stored.guarantor_phone};
}

Result<std::optional<StoredCustomer>> query_customer(db::Connection& connection, std::int64_t customer_id) {
    // none_when_missing turns a lookup that finds no row into an empty optional.
    return none_when_missing(lookup(connection,
                                    "SELECT id, name, phone, balance_cents, currency, guarantor_name, "
                                    "guarantor_phone FROM customers WHERE id = ?1",
                                    {customer_id}, customer_from_row));
}

PageClause customer_page_clause(const std::optional<std::string>& search) {
    // With no search, the clause is always true, so the page covers every customer.
    if (!search) return PageClause{"WHERE 1=1", {}};
    // The one ?1 serves both name and phone, so a customer matching either is listed.
    return PageClause{"WHERE name LIKE ?1 or phone LIKE ?1", {search_pattern(*search)}};
}

Result<std::int64_t> query_customer_count(db::Connection& connection, const std::optional<std::string>& search) {
    // The count uses the same clause as the page, so the total agrees with the rows listed for
    // that search.
    return query_page_count(connection, "SELECT COUNT(*) FROM customers", customer_page_clause(search));
}

}  // namespace shop::repositories
