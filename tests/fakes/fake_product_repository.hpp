// In-memory ProductRepository for service tests.
#pragma once

#include <map>

#include "repositories/product_repository.hpp"

namespace shop::testing {

class FakeProductRepository : public ProductRepository {
public:
    std::map<std::int64_t, Product> rows;
    std::optional<CoreError> fail_with;  // every call fails with this when set

    Result<std::optional<Product>> get_product(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Product>{};
        return std::optional<Product>{it->second};
    }
};

}  // namespace shop::testing
