// In-memory CustomerRepository for service tests.
#pragma once

#include <map>

#include "repositories/customer_repository.hpp"

namespace shop::testing {

class FakeCustomerRepository : public CustomerRepository {
public:
    std::map<std::int64_t, Customer> rows;
    std::optional<CoreError> fail_with;  // every call fails with this when set

    Result<std::optional<Customer>> get_customer(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Customer>{};
        return std::optional<Customer>{it->second};
    }
};

}  // namespace shop::testing
