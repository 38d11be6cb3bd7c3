// Storage of customers, as the services see it. Implemented over SQLite by customer_repo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/party_records.hpp"
#include "domain/records.hpp"

namespace shop {

class CustomerRepository {
public:
    virtual ~CustomerRepository() = default;

    // Every customer, by name.
    virtual Result<std::vector<Customer>> list_customers() = 0;

    virtual Result<std::optional<Customer>> get_customer(std::int64_t id) = 0;

    // Search on name or phone, by name, with the count of every match.
    virtual Result<Page<Customer>> get_customer_page(const PageRequest& request) = 0;

    // Sets name, phone and guarantor; never the balance or currency. An id
    // with no customer: InvalidInput "no customer with id {}".
    virtual Result<void> update_customer(const CustomerUpdate& update) = 0;

    // The customer's balance_cents is its opening balance. With both accounts
    // and a balance of at least 1, the entry "Opening balance for '{name}'"
    // debiting receivables goes in the same transaction. Returns the new id.
    virtual Result<std::int64_t> create_customer(const Customer& customer,
                                                 std::optional<std::int64_t> receivable_account_id,
                                                 std::optional<std::int64_t> offset_account_id,
                                                 std::int64_t created_by) = 0;

    // None when no customer has the id.
    virtual Result<std::optional<CustomerDetail>> get_customer_detail(std::int64_t id) = 0;
};

}  // namespace shop
