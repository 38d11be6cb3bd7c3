// Times the product import on a workbook of 10,000 products that openpyxl
// writes, beside openpyxl's own read of the same file on this machine, and
// measures the import's peak memory against the workbook's uncompressed
// size. The import runs into a fresh database with both accounts given, so
// every row books its opening stock. Times are the median of a few runs.
// The reader's figure includes the first touch of every page it allocates,
// as an import meets it; on a virtual machine with slow page faults that is
// most of it.
//
// Needs Debian's python3 with openpyxl (python3-openpyxl).
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/account_repo.hpp"
#include "repositories/product_repo.hpp"
#include "spreadsheet/product_import.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace {

using namespace shop;

constexpr int products = 10'000;
constexpr int runs = 5;
// Each imported row commits on its own, so an import takes seconds.
constexpr int import_runs = 3;

const char* const write_script = R"py(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["SKU", "Name", "Price (USD)", "Cost (USD)", "Currency", "Store Qty", "Warehouse Qty", "Active", "Taxable"])
for i in range(int(sys.argv[2])):
    sheet.append([f"SKU-{i:06}", f"Product {i:06}", 1.99 + i % 50, 0.75 + i % 20, "USD", i % 40, i % 7, "Yes", "Yes"])
book.save(sys.argv[1])
)py";

// The read an import needs of the file: every cell's value, row by row.
const char* const read_script = R"py(
import sys, time, openpyxl
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    book = openpyxl.load_workbook(sys.argv[1], read_only=True)
    cells = sum(1 for row in book.worksheets[0].iter_rows(values_only=True) for value in row if value is not None)
    book.close()
    times.append((time.perf_counter() - start) * 1000)
times.sort()
print(times[len(times) // 2])
)py";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The script's standard output, or empty when it failed. The script goes to
// a file in `folder`, so no shell quoting touches it.
std::string python(const std::filesystem::path& folder, const char* script, const std::string& arguments) {
    const auto file = folder / "script.py";
    std::ofstream(file) << script;
    const std::string command = fmt::format("{} {} {}", PYTHON3_PATH, quoted(file.string()), arguments);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
    return out;
}

std::uint64_t uncompressed_size(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) return 0;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0) total += stat.size;
    }
    zip_discard(archive);
    return total;
}

// A line of /proc/self/status in kibibytes.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

double median(std::vector<double> times) {
    std::ranges::sort(times);
    return times[times.size() / 2];
}

struct Shop {
    db::SharedConnection shared;
    std::int64_t inventory;
    std::int64_t equity;
};

std::optional<Shop> fresh_shop(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    auto connection = db::open_database(file);
    if (!connection) return std::nullopt;
    db::SharedConnection shared(std::move(*connection));
    AccountRepo accounts(shared);
    Account account;
    account.name = "Inventory";
    account.account_type = AccountType::Asset;
    auto inventory = accounts.create_account(account);
    account.name = "Opening Balance Equity";
    account.account_type = AccountType::Equity;
    auto equity = accounts.create_account(account);
    if (!inventory || !equity) return std::nullopt;
    return Shop{std::move(shared), *inventory, *equity};
}

int run(const std::filesystem::path& folder) {
    const auto workbook = folder / "products.xlsx";
    python(folder, write_script, fmt::format("{} {}", quoted(workbook.string()), products));
    std::ifstream in(workbook, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        std::fprintf(stderr, "openpyxl wrote no workbook (is python3-openpyxl installed?)\n");
        return 1;
    }

    // The reader alone: open, read the sheet, take every cell's text.
    std::vector<double> read_times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto book = spreadsheet::Workbook::open(bytes);
        if (!book) return 1;
        auto range = book->read_sheet(book->sheet_names().at(0));
        if (!range || range->row_count() != products + 1) return 1;
        std::size_t characters = 0;
        for (std::uint32_t r = 0; r < range->row_count(); ++r) {
            for (std::uint32_t c = 0; c < range->column_count(); ++c) characters += range->text(r, c).size();
        }
        if (characters == 0) return 1;
        read_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

    const auto clock = std::make_shared<SystemClock>();
    std::vector<double> import_times;
    long peak_kib = 0;
    for (int i = 0; i < import_runs; ++i) {
        auto shop = fresh_shop(folder / "bench.sqlite");
        if (!shop) return 1;
        ProductRepo repository(shop->shared, clock);
        // The peak is measured from here: writing 5 to clear_refs resets the
        // process's high-water mark to what it holds now.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long before_kib = status_kib("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        auto result = spreadsheet::import_products_xlsx(repository, bytes, 1, shop->inventory, shop->equity);
        const auto stop = std::chrono::steady_clock::now();
        if (!result || result->imported_count != products) {
            std::fprintf(stderr, "import failed: %s\n", result ? "not every row was created" : result.error().display().c_str());
            return 1;
        }
        peak_kib = std::max(peak_kib, status_kib("VmHWM") - before_kib);
        import_times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }

    const double openpyxl_ms = std::strtod(python(folder, read_script, fmt::format("{} {}", quoted(workbook.string()), runs)).c_str(), nullptr);
    const double read_ms = median(read_times);
    const double import_ms = median(import_times);
    const double uncompressed_mib = static_cast<double>(uncompressed_size(bytes)) / (1024.0 * 1024.0);
    const double peak_mib = static_cast<double>(peak_kib) / 1024.0;

    std::printf("xlsx_read_10k_products: %.2f ms\n", read_ms);
    std::printf("xlsx_import_10k_products: %.2f ms\n", import_ms);
    std::printf("openpyxl_read_10k_products: %.2f ms\n", openpyxl_ms);
    std::printf("openpyxl_read_over_xlsx_read: %.2f x\n", openpyxl_ms / read_ms);
    std::printf("xlsx_import_over_openpyxl_read: %.2f x\n", import_ms / openpyxl_ms);
    std::printf("workbook_10k_products_uncompressed: %.2f MiB\n", uncompressed_mib);
    std::printf("xlsx_import_10k_products_peak_memory: %.2f MiB\n", peak_mib);
    std::printf("xlsx_import_peak_memory_over_uncompressed: %.2f x\n", peak_mib / uncompressed_mib);
    return 0;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "spreadsheet-bench-XXXXXX").string();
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
