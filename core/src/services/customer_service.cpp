// Customer creation, edits and lists. Names and phones are checked trimmed
// but stored as given.
#include "services/customer_service.hpp"

#include <fmt/format.h>

#include "domain/device_records.hpp"

namespace shop::customer_service {

Result<std::int64_t> create_customer(CustomerRepository& customers, const Customer& customer,
                                     std::optional<std::int64_t> receivable_account_id,
                                     std::optional<std::int64_t> offset_account_id, std::int64_t created_by) {
    // Checks run in order and the first failure is returned. Blank means empty after trimming, so
    // "  " is refused, yet a name like " Ann " is stored with its spaces.
    if (is_blank_after_trim(customer.name)) return invalid_input("name must not be empty");
    if (is_blank_after_trim(customer.phone)) return invalid_input("phone number is required");
    if (customer.balance_cents < 0) return invalid_input("opening balance cannot be negative");
    // Accounts are required only for a positive balance: 0 passes with neither account, while 500
    // with just one account is refused.
    if (customer.balance_cents > 0 && (!receivable_account_id || !offset_account_id)) {
        return invalid_input(
            "an Accounts Receivable account and an opening balance offset account are required when creating a "
            "customer with an opening balance");
    }
    return customers.create_customer(customer, receivable_account_id, offset_account_id, created_by);
}

Result<void> update_customer(CustomerRepository& customers, const CustomerUpdate& update) {
    if (is_blank_after_trim(update.name)) return invalid_input("name must not be empty");
    // The lookup comes first so an unknown id gets "no customer with id {}". A failure of the
    // lookup itself is passed on unchanged.
    auto existing = customers.get_customer(update.id);
    if (!existing) return std::unexpected(existing.error());
    if (!*existing) return invalid_input(fmt::format("no customer with id {}", update.id));
    return customers.update_customer(update);
}

Result<Page<Customer>> get_customer_page(CustomerRepository& customers, const PageRequest& request) {
    // An out-of-bounds request is refused before the repository runs any query.
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    return customers.get_customer_page(request);
}

Result<std::optional<CustomerDetail>> get_customer_detail(CustomerRepository& customers, std::int64_t customer_id) {
    // No checks here; a missing customer comes back as an empty optional, not an error.
    return customers.get_customer_detail(customer_id);
}

}  // namespace shop::customer_service
