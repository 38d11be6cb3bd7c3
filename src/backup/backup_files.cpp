// The copy into memory step by step, the write through the file module, and
// the folder's listing and pruning.
#include "backup/backup_files.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "platform/folders.hpp"

namespace shop::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view name_prefix = "kyt-backup-";
constexpr std::string_view name_extension = ".sqlite";

void reached(const BackupOptions& options, std::string_view step) {
    if (options.reached) options.reached(step);
}

// The engine's own words: the connection's message when it has one, else the
// text of the code (a step's busy answer sets no message).
std::string engine_text(sqlite3* connection, int code) {
    if (connection != nullptr && sqlite3_errcode(connection) != SQLITE_OK) return sqlite3_errmsg(connection);
    return sqlite3_errstr(code);
}

// The copy is made in memory: the file module then writes it whole under a
// temporary name, so no half-copied database is ever under a backup's name.
struct MemoryCopy {
    sqlite3* connection = nullptr;
    MemoryCopy() = default;
    MemoryCopy(const MemoryCopy&) = delete;
    MemoryCopy& operator=(const MemoryCopy&) = delete;
    ~MemoryCopy() { sqlite3_close_v2(connection); }
};

// The stamp and the number of a backup's name, for pruning; none for any
// other name.
std::optional<std::tuple<std::string, int>> stamp_of(std::string_view name) {
    if (!name.starts_with(name_prefix) || !name.ends_with(name_extension)) return std::nullopt;
    name.remove_prefix(name_prefix.size());
    name.remove_suffix(name_extension.size());
    if (name.size() < 15 || name[8] != '-') return std::nullopt;
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view stamp = name.substr(0, 15);
    if (!digits(stamp.substr(0, 8)) || !digits(stamp.substr(9, 6))) return std::nullopt;
    int number = 1;
    const std::string_view rest = name.substr(15);
    if (!rest.empty()) {
        if (rest[0] != '-' || !digits(rest.substr(1))) return std::nullopt;
        const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), number);
        if (error != std::errc() || end != rest.data() + rest.size() || number < 2) return std::nullopt;
    }
    return std::tuple<std::string, int>{std::string(stamp), number};
}

std::optional<BackupInfo> info_of(const fs::path& file, const struct stat& status) {
    BackupInfo info;
    info.file_name = replace_invalid_utf8(file.filename().string());
    info.size_bytes = static_cast<std::uint64_t>(status.st_size);
    info.created_at = time_text(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    return info;
}

}  // namespace

std::string backup_file_name(std::chrono::system_clock::time_point time, int number) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 32> stamp{};
    const std::size_t length = std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &utc);
    const std::string_view text(stamp.data(), length);
    if (number <= 1) return fmt::format("{}{}{}", name_prefix, text, name_extension);
    return fmt::format("{}{}-{}{}", name_prefix, text, number, name_extension);
}

std::string time_text(std::int64_t seconds, std::int64_t nanoseconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                                   utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (nanoseconds % 1'000'000 == 0 && nanoseconds != 0) {
        text += fmt::format(".{:03}", nanoseconds / 1'000'000);
    } else if (nanoseconds % 1'000 == 0 && nanoseconds != 0) {
        text += fmt::format(".{:06}", nanoseconds / 1'000);
    } else if (nanoseconds != 0) {
        text += fmt::format(".{:09}", nanoseconds);
    }
    return text + "+00:00";
}

std::string time_text(std::chrono::system_clock::time_point time) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return time_text(seconds.count(), (since - seconds).count());
}

std::expected<BackupInfo, std::string> backup_info(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()).message());
    }
    return *info_of(file, status);
}

std::expected<fs::path, std::string> create_backup(const db::SharedConnection& connection, const fs::path& folder,
                                                   const BackupOptions& options) {
    if (auto made = platform::create_private_folder(folder); !made) return std::unexpected(made.error());

    MemoryCopy copy;
    // A private in-memory database (no leading slash: not shared), allowed to
    // grow past the engine's default limit of one GiB.
    if (const int opened = sqlite3_open_v2("backup-copy", &copy.connection,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "memdb");
        opened != SQLITE_OK) {
        return std::unexpected(engine_text(copy.connection, opened));
    }
    sqlite3_int64 size_limit = sqlite3_int64{1} << 42;
    (void)sqlite3_file_control(copy.connection, "main", SQLITE_FCNTL_SIZE_LIMIT, &size_limit);

    const auto step = options.step ? options.step : [](sqlite3_backup* b, int pages) {
        return sqlite3_backup_step(b, pages);
    };
    const auto wait = options.wait ? options.wait : [](std::chrono::milliseconds pause) {
        std::this_thread::sleep_for(pause);
    };

    // The backup object reads the live connection, and the live connection's
    // writes update the copy, so both are touched only under the lock. Between
    // steps the lock is free: a write made then by this same connection is
    // carried into the copy by the engine, which keeps the copy consistent.
    // Finished under the lock on every path, an exception's included.
    struct Running {
        const db::SharedConnection& connection;
        sqlite3_backup* backup = nullptr;
        explicit Running(const db::SharedConnection& shared) : connection(shared) {}
        int finish() {
            auto guard = connection.lock();
            return sqlite3_backup_finish(std::exchange(backup, nullptr));
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running() {
            if (backup != nullptr) (void)finish();
        }
    } run(connection);
    {
        auto guard = connection.lock();
        run.backup = sqlite3_backup_init(copy.connection, "main", guard.connection().handle(), "main");
        if (run.backup == nullptr) return std::unexpected(engine_text(copy.connection, SQLITE_ERROR));
    }
    reached(options, "copy started");
    std::chrono::milliseconds waited{0};
    int result = SQLITE_OK;
    std::string failure;
    while (true) {
        {
            auto guard = connection.lock();
            result = step(run.backup, options.pages_per_step);
        }
        if (result == SQLITE_DONE) break;
        if (result == SQLITE_OK) {
            reached(options, "pages copied");
            continue;
        }
        if ((result == SQLITE_BUSY || result == SQLITE_LOCKED) && waited < options.busy_limit) {
            wait(options.busy_pause);
            waited += options.busy_pause;
            continue;
        }
        failure = engine_text(copy.connection, result);
        break;
    }
    if (const int finished = run.finish(); failure.empty() && finished != SQLITE_OK) {
        failure = engine_text(copy.connection, finished);
    }
    if (!failure.empty()) return std::unexpected(std::move(failure));
    reached(options, "copy finished");

    sqlite3_int64 size = 0;
    // memdb keeps the database as one buffer, which the write can take as it is.
    unsigned char* bytes = sqlite3_serialize(copy.connection, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    unsigned char* owned = nullptr;
    if (bytes == nullptr) {
        owned = sqlite3_serialize(copy.connection, "main", &size, 0);
        if (owned == nullptr) return std::unexpected(std::string(sqlite3_errstr(SQLITE_NOMEM)));
        bytes = owned;
    }
    const std::string_view content(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));

    const auto now = options.clock->now();
    std::expected<fs::path, std::string> outcome = std::unexpected(std::string());
    // Placed only where nothing has the name, so a backup of the same second
    // is never written over.
    for (int number = 1;; ++number) {
        const fs::path target = folder / backup_file_name(now, number);
        auto written = platform::replace_file(
            target, content, {.placement = platform::Placement::create_new, .seam = options.seam});
        if (written) {
            outcome = target;
            break;
        }
        if (written.error().code != std::errc::file_exists || number >= 1000) {
            outcome = std::unexpected(std::move(written.error().text));
            break;
        }
    }
    sqlite3_free(owned);
    if (outcome) reached(options, "backup written");
    return outcome;
}

std::expected<std::vector<BackupInfo>, std::string> list_backup_files(const fs::path& folder) {
    std::vector<BackupInfo> listed;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory) return listed;
    const auto unreadable = [&] {
        return std::unexpected(fmt::format("cannot read {}: {}", folder.string(), error.message()));
    };
    if (error) return unreadable();
    for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(error)) {
        if (error) return unreadable();
        const fs::path& path = entry->path();
        const std::string name = path.filename().string();
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || std::string_view(name).substr(dot + 1) != "sqlite") continue;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;
        if (auto info = info_of(path, status)) listed.push_back(std::move(*info));
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const BackupInfo& a, const BackupInfo& b) { return a.created_at > b.created_at; });
    return listed;
}

void prune_backups(const fs::path& folder, const std::optional<fs::path>& keep) {
    struct Named {
        std::string name;
        std::tuple<std::string, int> stamp;
    };
    std::vector<Named> backups;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return;
    for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(error)) {
        if (error) break;
        std::string name = entry->path().filename().string();
        if (auto stamp = stamp_of(name)) backups.push_back({std::move(name), std::move(*stamp)});
    }
    std::sort(backups.begin(), backups.end(), [](const Named& a, const Named& b) { return a.stamp > b.stamp; });
    if (keep) {
        const std::string kept = keep->filename().string();
        const auto just_made = std::find_if(backups.begin(), backups.end(),
                                            [&](const Named& named) { return named.name == kept; });
        if (just_made != backups.end()) std::rotate(backups.begin(), just_made, just_made + 1);
    }
    for (std::size_t i = backups_kept; i < backups.size(); ++i) {
        std::error_code ignored;
        fs::remove(folder / backups[i].name, ignored);
    }
}

}  // namespace shop::backup
