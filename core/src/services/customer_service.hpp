// The checks on creating and editing customers and on the customer lists.
// Each operation refuses with the first failed check and otherwise makes one
// repository call.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/party_records.hpp"
#include "domain/records.hpp"
#include "repositories/customer_repository.hpp"

namespace shop::customer_service {

// customer.balance_cents is the opening balance the customer already owes.
Result<std::int64_t> create_customer(CustomerRepository& customers, const Customer& customer,
                                     std::optional<std::int64_t> receivable_account_id,
                                     std::optional<std::int64_t> offset_account_id, std::int64_t created_by);

Result<void> update_customer(CustomerRepository& customers, const CustomerUpdate& update);

Result<Page<Customer>> get_customer_page(CustomerRepository& customers, const PageRequest& request);

// None when no customer has the id.
Result<std::optional<CustomerDetail>> get_customer_detail(CustomerRepository& customers, std::int64_t customer_id);

}  // namespace shop::customer_service
