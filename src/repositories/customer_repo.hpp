// The shop's credit customers in the customers table: the opening balance a
// customer already owes posted to the ledger at creation, contact edits,
// lists, a searchable page, and a customer's invoices with what was paid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/customer_repository.hpp"

namespace shop {

class CustomerRepo final : public CustomerRepository {
public:
    // An opening balance is dated the clock's UTC today.
    CustomerRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
        : connection_(std::move(connection)), clock_(std::move(clock)) {}

    Result<std::vector<Customer>> list_customers() override;
    Result<std::optional<Customer>> get_customer(std::int64_t id) override;
    Result<Page<Customer>> get_customer_page(const PageRequest& request) override;
    Result<void> update_customer(const CustomerUpdate& update) override;
    Result<std::int64_t> create_customer(const Customer& customer, std::optional<std::int64_t> receivable_account_id,
                                         std::optional<std::int64_t> offset_account_id,
                                         std::int64_t created_by) override;
    Result<std::optional<CustomerDetail>> get_customer_detail(std::int64_t id) override;

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
