// Times the spreadsheet exports on a large shop: the product list of 100,000
// products, and the balance sheet on the shared ledger of 1,000,000 journal
// lines. Each export is timed from the repository call to the finished
// workbook in memory, as the bytes commands run it, and beside it the same
// work done with openpyxl (openpyxl_bench.py) on the same database in the
// same run; a ratio line gives openpyxl's time over ours, so above 1 means
// the program is that many times faster. Every figure is a median of a few
// runs in milliseconds.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "domain/base64.hpp"
#include "domain/clock.hpp"
#include "large_ledger.hpp"
#include "repositories/journal_repo.hpp"
#include "repositories/product_repo.hpp"
#include "spreadsheet/list_export.hpp"
#include "spreadsheet/statement_export.hpp"

namespace {

using namespace shop;
using namespace shop::bench;
using Stopwatch = std::chrono::steady_clock;

constexpr int product_count = 100'000;
constexpr int runs = 3;
constexpr std::string_view as_of_date = "2024-12-31";

// 100,000 products in one transaction: names in the reverse order of their
// SKUs, one in five priced in shillings, some inactive, untaxed or without a SKU.
void fill_products(const db::SharedConnection& shared) {
    auto filled = shared.with_transaction([](db::Connection& connection) -> Result<void> {
        auto statement = db::Statement::prepare(
            connection,
            "INSERT INTO products (sku, name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, "
            "is_active, is_taxable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!statement) return std::unexpected(statement.error());
        for (int i = 0; i < product_count; ++i) {
            const std::vector<db::SqlValue> values{
                i % 10 == 0 ? db::SqlValue(nullptr) : db::SqlValue(fmt::format("SKU-{:06}", i)),
                fmt::format("Product {:06} {}", product_count - i, i % 3 == 0 ? "large" : "small"),
                std::int64_t{100 + i % 90'000},
                std::int64_t{50 + i % 40'000},
                i % 5 == 0 ? "SOS" : "USD",
                std::int64_t{i % 37 - 3},
                std::int64_t{i % 500},
                std::int64_t{i % 17 != 0},
                std::int64_t{i % 4 != 0}};
            if (auto bound = statement->bind_all(values); !bound) return bound;
            if (auto stepped = statement->step(); !stepped) return std::unexpected(stepped.error());
            if (auto reset = statement->reset(); !reset) return reset;
        }
        return {};
    });
    if (!filled) fail("products", filled.error());
}

// Median wall time of `work` in milliseconds.
double median_ms(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Stopwatch::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// openpyxl's median for the same work, or a negative figure when it could not
// run, so that a missing interpreter never passes for a fast one.
double openpyxl_ms(const std::filesystem::path& database, const std::string& work) {
    const std::string command = fmt::format("'{}' '{}' '{}' {} {} 2>&1", PYTHON3_PATH, OPENPYXL_BENCH_SCRIPT,
                                            database.string(), runs, work);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    if (::pclose(pipe) != 0) {
        fmt::print(stderr, "openpyxl {}: {}\n", work, output);
        return -1;
    }
    return std::strtod(output.c_str(), nullptr);
}

void print_pair(std::string_view name, double ours, double openpyxl) {
    fmt::print("{}: {:.1f} ms\n", name, ours);
    fmt::print("{}_openpyxl: {:.1f} ms\n", name, openpyxl);
    fmt::print("{}_openpyxl_ratio: {:.1f} x\n", name, ours > 0 && openpyxl > 0 ? openpyxl / ours : -1.0);
}

int run(const std::filesystem::path& folder) {
    const auto database = folder / "bench.sqlite";
    auto opened = db::open_database(database);
    if (!opened) fail("open", opened.error());
    db::SharedConnection shared(std::move(*opened));
    fill_products(shared);
    build_ledger(shared);

    const auto clock = std::make_shared<SystemClock>();
    ProductRepo products(shared, clock);
    JournalRepo journal(shared);

    std::string workbook;
    const double products_ms = median_ms([&] {
        auto bytes = spreadsheet::export_products_xlsx(products);
        if (!bytes) fail("products export", bytes.error());
        workbook = std::move(*bytes);
    });
    print_pair("products_export_100k", products_ms, openpyxl_ms(database, "products"));
    fmt::print("products_workbook_100k: {} bytes\n", workbook.size());
    std::size_t encoded_size = 0;
    const double encode_ms = median_ms([&] { encoded_size = base64::encode(workbook).size(); });
    fmt::print("products_base64_encode_100k: {:.1f} ms\n", encode_ms);
    fmt::print("products_base64_100k: {} bytes\n", encoded_size);

    const double balance_sheet_ms = median_ms([&] {
        auto bytes = spreadsheet::export_balance_sheet_xlsx(journal, std::string(as_of_date));
        if (!bytes) fail("balance sheet export", bytes.error());
    });
    print_pair("balance_sheet_export_1m_lines", balance_sheet_ms,
               openpyxl_ms(database, fmt::format("balance_sheet {}", as_of_date)));

    // The imports' figures belong here, over the same database and the
    // products workbook just made (`workbook`), each beside openpyxl's time
    // for the same work through openpyxl_bench.py.
    return 0;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "spreadsheets-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder(pattern);
    const int status = run(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
