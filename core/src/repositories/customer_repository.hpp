// Storage of customers, as the services see it. Implemented over SQLite by customer_repo.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class CustomerRepository {
public:
    virtual ~CustomerRepository() = default;

    virtual Result<std::optional<Customer>> get_customer(std::int64_t id) = 0;
};

}  // namespace shop
