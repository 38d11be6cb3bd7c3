// The single-row lookups of customers: the customer row as stored, read by
// key, and the customer list's page clause and count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "repositories/page_clause.hpp"

namespace shop::repositories {

// A customers row as stored; the currency text is tested by the caller once
// it has read what it needs (a customer's detail reads its invoices first).
struct StoredCustomer {
    std::int64_t id = 0;
    std::string name;
    std::string phone;
    std::int64_t balance_cents = 0;
    std::string currency;
    std::optional<std::string> guarantor_name;
    std::optional<std::string> guarantor_phone;
    bool operator==(const StoredCustomer&) const = default;
};

// Columns id, name, phone, balance_cents, currency, guarantor_name,
// guarantor_phone, in this order.
Result<StoredCustomer> customer_from_row(const db::Row& row);
// "unknown currency in database: {}" for a currency outside its set.
Result<Customer> customer_from_stored(const StoredCustomer& stored);

// None for a missing row; nothing tested.
Result<std::optional<StoredCustomer>> query_customer(db::Connection& connection, std::int64_t customer_id);

// "WHERE 1=1" without a search text; otherwise "WHERE name LIKE ?1 or phone
// LIKE ?1" with the one pattern "%{search}%".
PageClause customer_page_clause(const std::optional<std::string>& search);
Result<std::int64_t> query_customer_count(db::Connection& connection, const std::optional<std::string>& search);

}  // namespace shop::repositories
