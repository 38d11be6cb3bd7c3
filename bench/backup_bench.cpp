// Times the backups over a large database: the shared large ledger of
// 1,000,000 journal lines, copied with the online backup while the live
// connection stays open; the check of a chosen backup on its private copy;
// its staging for the next start; and that next start's opening, which swaps
// the staged file in. Each figure is the median of a few runs; the copy's
// rate is the database's size over the median time.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_files.hpp"
#include "backup/restore_staging.hpp"
#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "large_ledger.hpp"

namespace {

using namespace shop;
using namespace shop::bench;
using Stopwatch = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int runs = 3;

// An hour further on at each reading: every swap moves the live database aside
// under its own time stamp, so runs within one second do not collide.
class AdvancingClock final : public Clock {
public:
    [[nodiscard]] TimePoint now() const override {
        next_ += std::chrono::hours{1};
        return next_;
    }

private:
    mutable TimePoint next_ = std::chrono::system_clock::now();
};

[[noreturn]] void fail_text(std::string_view what, const std::string& text) {
    fmt::print(stderr, "{}: {}\n", what, text);
    std::exit(1);
}

double elapsed_ms(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

double median(std::vector<double> times) {
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// Median wall time of `work` in milliseconds; `prepare` runs untimed before each run.
double median_ms(const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const auto start = Stopwatch::now();
        work();
        times.push_back(elapsed_ms(start));
    }
    return median(times);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "backup-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail_text("folder", "cannot create a temporary folder");
    const fs::path folder = pattern;
    const fs::path data = folder / "data";
    const fs::path live = data / "shop.sqlite";
    const fs::path backups = data / std::string(backup::backups_folder_name);
    fs::create_directories(data);

    fs::path latest;
    {
        auto opened = db::open_database(live);
        if (!opened) fail("open", opened.error());
        db::SharedConnection shared(std::move(*opened));
        build_ledger(shared);
        // The copy reads the main file; the log folded in first makes its size the database's.
        auto folded = shared.with_connection(
            [](db::Connection& c) { return c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"); });
        if (!folded) fail("checkpoint", folded.error());
        const double megabytes = static_cast<double>(fs::file_size(live)) / (1024.0 * 1024.0);
        fmt::print("database_size: {:.1f} MiB\n", megabytes);

        const double create = median_ms([&] {
            auto made = backup::create_backup(shared, backups);
            if (!made) fail_text("create_backup", made.error());
            latest = *made;
        });
        fmt::print("backup_create: {:.1f} ms\n", create);
        fmt::print("backup_create_rate: {:.1f} MiB/s\n", megabytes / (create / 1000.0));
    }

    const double check = median_ms([&] {
        auto checked = backup::check_chosen_backup(latest, folder);
        if (!checked) fail_text("check_chosen_backup", checked.error());
    });
    fmt::print("restore_check: {:.1f} ms\n", check);

    const double stage = median_ms([&] {
        auto staged = backup::stage_restore(latest, data);
        if (!staged) fail_text("stage_restore", staged.error());
    });
    fmt::print("restore_stage: {:.1f} ms\n", stage);

    // Each run stages the backup again untimed, then times the opening that swaps it in.
    const auto clock = std::make_shared<AdvancingClock>();
    const double swap = median_ms(
        [&] {
            std::vector<std::string> failures;
            db::OpenOptions options;
            options.clock = clock;
            options.restore_failures = &failures;
            auto reopened = db::open_database(live, options);
            if (!reopened) fail("open with a staged restore", reopened.error());
            if (!failures.empty()) fail_text("restore at open", failures.front());
        },
        [&] {
            auto staged = backup::stage_restore(latest, data);
            if (!staged) fail_text("stage_restore", staged.error());
        });
    fmt::print("restore_at_open: {:.1f} ms\n", swap);

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
