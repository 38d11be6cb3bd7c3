// What the backup tests share: a shop's database with a few customers and a
// balanced sale entry, a reading of that data by which two databases are
// compared, and the crash a test stands in for by throwing.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "repositories/health_check_repo.hpp"
#include "fakes/fake_clock.hpp"

namespace shop::backup::testing {

namespace fs = std::filesystem;
using db::testing::TempFolder;

// Thrown from a step hook: everything after that moment never happens.
struct SimulatedCrash {};

// A current database at `path` holding the customer `name` and one sale of
// 12.50 posted as a balanced entry, made elsewhere and moved in, so that its
// own opening never sees a staged file beside `path`.
inline void make_shop(const fs::path& path, const std::string& name, const std::string& extra_sql = "") {
    const fs::path build = path.parent_path() / ".build" / "shop.sqlite";
    fs::create_directories(build.parent_path());
    {
        auto connection = db::testing::open_fresh_database(build);
        if (!connection) throw std::runtime_error(connection.error().message);
        db::testing::exec(*connection,
                          "INSERT INTO customers (name, phone) VALUES ('" + name + "', '1');"
                          "INSERT INTO accounts (id, name, type) VALUES (901, 'Till', 'asset'), (902, 'Sales', 'income');"
                          "INSERT INTO journal_entries (id, entry_date, memo, source_type) "
                          "VALUES (901, '2024-03-05', 'sale', 'manual');"
                          "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) "
                          "VALUES (901, 901, 1250, 0), (901, 902, 0, 1250);" +
                              extra_sql);
    }
    fs::rename(build, path);
    fs::remove_all(build.parent_path());
}

// The business data by which a whole database is known: its customers and
// its journal lines.
inline std::string shop_data(db::Connection& connection) {
    std::string text;
    for (const auto& row : db::testing::texts_of(connection, "SELECT name FROM customers ORDER BY id")) {
        text += row + ";";
    }
    for (const auto& row : db::testing::texts_of(
             connection, "SELECT entry_id, account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id")) {
        text += row + ";";
    }
    return text;
}

inline std::string shop_data_of(const fs::path& path) {
    auto connection = db::testing::open_raw(path);
    return shop_data(connection);
}

// What a shop made by make_shop(path, name) reads as.
inline std::string expected_shop(const std::string& name) {
    return name + ";901|901|1250|0;901|902|0|1250;";
}

inline std::size_t ledger_issues(db::Connection connection) {
    db::SharedConnection shared(std::move(connection));
    HealthCheckRepo health(shared, std::make_shared<shop::testing::FakeClock>());
    auto report = health.check_ledger_health();
    if (!report) throw std::runtime_error(report.error().display());
    return report->issues.size();
}

inline std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

inline std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The modification time to the nanosecond.
inline timespec modified_at(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("stat failed: " + path.string());
    return status.st_mtim;
}

}  // namespace shop::backup::testing
