// Times the searches of the catalogue and customer screens on a large shop:
// one page of products with a search text over 100,000 products, and one
// page of a customer search over 100,000 customers. Each figure is the median
// of several runs, in milliseconds.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "repositories/customer_repo.hpp"
#include "repositories/product_repo.hpp"

namespace {

using namespace shop;

// Sets both the row count and the name numbering: the names count down from "Product 100000" at i
// = 0 to "Product 000001" at the last row, so name order runs opposite to insertion order.
constexpr int rows = 100'000;
// With 9 sorted times, the median is the fifth, at index 4.
constexpr int runs = 9;

// Fills a table in one transaction through one prepared statement.
Result<void> fill(db::SharedConnection& shared, std::string_view sql,
                  const std::function<std::vector<db::SqlValue>(int)>& values_of) {
    // The first bind, step or reset that fails returns its error at once and ends the loop, so
    // later rows are not inserted.
    return shared.with_transaction([&](db::Connection& connection) -> Result<void> {
        auto statement = db::Statement::prepare(connection, sql);
        if (!statement) return std::unexpected(statement.error());
        for (int i = 0; i < rows; ++i) {
            const auto values = values_of(i);
            if (auto bound = statement->bind_all(values); !bound) return bound;
            if (auto stepped = statement->step(); !stepped) return std::unexpected(stepped.error());
            // Resetting the statement lets the next pass bind fresh values to the same prepared
            // statement.
            if (auto reset = statement->reset(); !reset) return reset;
        }
        return {};
    });
}

// Median wall time of one call in milliseconds; -1 when a call failed or
// found nothing, so a broken search never passes for a fast one.
template <typename Call>
double median_ms(Call&& call) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto page = call();
        const auto stop = std::chrono::steady_clock::now();
        // The clock is read before this check, so checking the page is never timed. A failed or
        // empty page abandons the remaining runs.
        if (!page || page->items.empty()) return -1;
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::ranges::sort(times);
    // The middle element of the sorted times. With 9 runs this is index 4.
    return times[times.size() / 2];
}

int run(const std::filesystem::path& folder) {
    auto connection = db::open_database(folder / "bench.sqlite");
    if (!connection) {
        std::fprintf(stderr, "%s\n", connection.error().display().c_str());
        return 1;
    }
    db::SharedConnection shared(std::move(*connection));

    auto products_filled = fill(shared,
                                "INSERT INTO products (sku, name, price_cents, cost_cents, stock_qty) "
                                "VALUES (?1, ?2, ?3, ?4, ?5)",
                                [](int i) {
                                    // SKUs rise with i while names fall. Price cycles over
                                    // 100..999, cost over 50..449 and stock over 0..36.
                                    return std::vector<db::SqlValue>{fmt::format("SKU-{:06}", i),
                                                                     fmt::format("Product {:06}", rows - i),
                                                                     100 + i % 900, 50 + i % 400, i % 37};
                                });
    auto customers_filled = fill(shared,
                                 "INSERT INTO customers (name, phone, balance_cents) VALUES (?1, ?2, ?3)",
                                 [](int i) {
                                     // Phone is "06" followed by i * 7 in eight digits; for
                                     // example, i = 3 gives "0600000021". Balances cycle over
                                     // 0..4999.
                                     return std::vector<db::SqlValue>{fmt::format("Customer {:06}", rows - i),
                                                                      fmt::format("06{:08}", i * 7), i % 5000};
                                 });
    // Both fills have run by this point. The first failed one is reported, and the bench stops
    // before any timing.
    for (const auto* filled : {&products_filled, &customers_filled}) {
        if (!*filled) {
            std::fprintf(stderr, "%s\n", filled->error().display().c_str());
            return 1;
        }
    }

    const auto clock = std::make_shared<SystemClock>();
    ProductRepo products(shared, clock);
    CustomerRepo customers(shared, clock);
    PageRequest product_request;
    product_request.page_size = 50;
    // Matches the names "Product 042100" through "Product 042199".
    product_request.search = "duct 0421";  // 100 names match
    PageRequest customer_request;
    customer_request.page_size = 50;
    customer_request.search = "mer 0421";  // 100 names match

    // A printed -1.00 marks a search that failed or returned nothing.
    std::printf("product_page_search_100k: %.2f ms\n",
                median_ms([&] { return products.get_product_page(product_request); }));
    std::printf("customer_page_search_100k: %.2f ms\n",
                median_ms([&] { return customers.get_customer_page(customer_request); }));
    return 0;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "catalogue-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder(pattern);
    // The folder is removed whatever status run returns.
    const int status = run(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
