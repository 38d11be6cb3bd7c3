// Times the backups over a large database: the shared large ledger of
// 1,000,000 journal lines, copied with the online backup while the live
// connection stays open, beside the sqlite3 shell's .backup of the same file;
// the memory the copy takes beyond what the process held before it; the check
// of a chosen backup on its private copy; its staging for the next start; and
// that next start's opening, which swaps the staged file in. Each time is the
// median of a few runs; the copy's rate is the database's size over the
// median time.
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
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

// A line of /proc/self/status such as VmRSS or VmHWM, in KiB.
std::int64_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::stoll(line.substr(field.size() + 1));
        }
    }
    fail_text("memory", fmt::format("no {} in /proc/self/status", field));
}

// The high-water mark of the resident set starts again from what is resident now.
void reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear.flush()) fail_text("memory", "cannot reset the peak through /proc/self/clear_refs");
}

// The sqlite3 shell's own backup of the same file, for comparison.
void shell_backup(const fs::path& live, const fs::path& target) {
    const std::string command = fmt::format("sqlite3 '{}' \".backup '{}'\"", live.string(), target.string());
    if (std::system(command.c_str()) != 0) fail_text("sqlite3 .backup", command);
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

        const fs::path shell_copy = folder / "shell-copy.sqlite";
        const double shell = median_ms([&] { shell_backup(live, shell_copy); },
                                       [&] {
                                           std::error_code ignored;
                                           fs::remove(shell_copy, ignored);
                                       });
        fmt::print("sqlite3_shell_backup: {:.1f} ms\n", shell);
        fmt::print("backup_create_vs_sqlite3_shell: {:.2f} x\n", create / shell);

        // What one more backup adds to the resident set at its peak.
        reset_peak_memory();
        const std::int64_t before = status_kib("VmRSS");
        auto made = backup::create_backup(shared, backups);
        if (!made) fail_text("create_backup", made.error());
        const std::int64_t peak = status_kib("VmHWM");
        fmt::print("backup_create_peak_memory: {:.1f} MiB\n", static_cast<double>(peak - before) / 1024.0);
        fmt::print("backup_create_peak_memory_share_of_database: {:.1f} %\n",
                   100.0 * static_cast<double>(peak - before) / 1024.0 / megabytes);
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
