// Storage of products, as the services see it. Implemented over SQLite by product_repo.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class ProductRepository {
public:
    virtual ~ProductRepository() = default;

    virtual Result<std::optional<Product>> get_product(std::int64_t id) = 0;
};

}  // namespace shop
