// Writes the shared large ledger of 1,000,000 journal lines into a new
// database file for the interface's timings (ui/bench/reports.bench.ts),
// which then starts the command bridge on the folder that holds it. The two
// years end today in UTC, so that the report screens' own periods (this
// month, as of today) fall inside the ledger rather than after it.
#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "large_ledger.hpp"

int main(int argc, char** argv) {
    using namespace shop;
    if (argc != 2) {
        fmt::print(stderr, "usage: large_ledger_database DATABASE_FILE\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    if (std::filesystem::exists(file)) {
        fmt::print(stderr, "{} already exists\n", file.string());
        return 1;
    }
    auto opened = db::open_database(file);
    if (!opened) bench::fail("open", opened.error());
    const db::SharedConnection shared(std::move(*opened));

    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    bench::build_ledger(shared, today - std::chrono::days{bench::days - 1});
    return 0;
}
