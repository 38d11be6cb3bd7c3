// The copy straight into a file beside the backups, step by step, put in
// place once it is whole and on the disk; and the folder's listing and
// pruning.
#include "backup/backup_files.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <exception>
#include <memory>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "platform/folder_sync.hpp"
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

// Every write of a backup file passes through a small file-system layer over
// the engine's own, which hands the bytes of the main database file to a
// FileWriter chain: the program's chain writes them where the engine asked,
// and a test puts a failing or crashing device in front of it, as for every
// other file the program writes. Nothing thrown may unwind through the
// engine, so a device's exception is kept and thrown again once the engine
// has returned.
struct SeamState;

struct SeamFile {
    sqlite3_file base;
    SeamState* state;
    sqlite3_file* real;  // the engine's own file, laid out just after this one
};

struct SeamState {
    sqlite3_file* main_file = nullptr;
    sqlite3_int64 offset = 0;
    std::unique_ptr<platform::FileWriter> writer;
    std::error_code failure;
    std::exception_ptr thrown;
};

// The end of the chain: the bytes go to the engine's file at the offset the
// engine asked for.
class EngineFileWriter final : public platform::FileWriter {
public:
    explicit EngineFileWriter(SeamState& state) : state_(&state) {}
    std::error_code write(std::string_view bytes) override {
        if (bytes.empty()) return {};
        sqlite3_file* file = state_->main_file;
        const int written = file->pMethods->xWrite(file, bytes.data(), static_cast<int>(bytes.size()), state_->offset);
        if (written != SQLITE_OK) return engine_error(written);
        state_->offset += static_cast<sqlite3_int64>(bytes.size());
        return {};
    }
    std::error_code flush() override { return {}; }
    std::error_code sync() override {
        sqlite3_file* file = state_->main_file;
        const int synced = file->pMethods->xSync(file, SQLITE_SYNC_FULL);
        return synced == SQLITE_OK ? std::error_code() : engine_error(synced);
    }

private:
    static std::error_code engine_error(int code) {
        return std::make_error_code((code & 0xff) == SQLITE_FULL ? std::errc::no_space_on_device : std::errc::io_error);
    }
    SeamState* state_;
};

// Set only while the backup file is opened, so that its open finds its state.
thread_local SeamState* opening_state = nullptr;

sqlite3_vfs* engine_vfs() { return sqlite3_vfs_find(nullptr); }

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<SeamFile*>(file)->real; }

int seam_close(sqlite3_file* file) {
    sqlite3_file* real = real_of(file);
    const int closed = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
    if (SeamState* state = reinterpret_cast<SeamFile*>(file)->state; state && state->main_file == real) {
        state->main_file = nullptr;
    }
    return closed;
}
int seam_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xRead(real, data, amount, offset);
}
int seam_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* seam = reinterpret_cast<SeamFile*>(file);
    SeamState* state = seam->state;
    if (state == nullptr || state->thrown) {
        if (state != nullptr) return SQLITE_IOERR_WRITE;
        return seam->real->pMethods->xWrite(seam->real, data, amount, offset);
    }
    state->offset = offset;
    std::error_code error;
    try {
        error = state->writer->write(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(amount)));
    } catch (...) {
        state->thrown = std::current_exception();
        return SQLITE_IOERR_WRITE;
    }
    if (!error) return SQLITE_OK;
    if (!state->failure) state->failure = error;
    return error == std::errc::no_space_on_device ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}
int seam_truncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xTruncate(real, size);
}
int seam_sync(sqlite3_file* file, int flags) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xSync(real, flags);
}
int seam_file_size(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xFileSize(real, size);
}
int seam_lock(sqlite3_file* file, int level) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xLock(real, level);
}
int seam_unlock(sqlite3_file* file, int level) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xUnlock(real, level);
}
int seam_check_reserved_lock(sqlite3_file* file, int* out) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xCheckReservedLock(real, out);
}
int seam_file_control(sqlite3_file* file, int operation, void* argument) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xFileControl(real, operation, argument);
}
int seam_sector_size(sqlite3_file* file) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xSectorSize(real);
}
int seam_device_characteristics(sqlite3_file* file) {
    sqlite3_file* real = real_of(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1 of the methods: no shared memory (the copy uses no write-ahead
// log) and no memory mapping.
constexpr sqlite3_io_methods seam_methods{
    1,
    seam_close,
    seam_read,
    seam_write,
    seam_truncate,
    seam_sync,
    seam_file_size,
    seam_lock,
    seam_unlock,
    seam_check_reserved_lock,
    seam_file_control,
    seam_sector_size,
    seam_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int seam_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* seam = reinterpret_cast<SeamFile*>(file);
    seam->real = reinterpret_cast<sqlite3_file*>(seam + 1);
    seam->state = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? opening_state : nullptr;
    auto* real_vfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    const int opened = real_vfs->xOpen(real_vfs, name, seam->real, flags, out_flags);
    // The engine calls xClose only when methods are set, so a failed open sets none.
    file->pMethods = seam->real->pMethods != nullptr ? &seam_methods : nullptr;
    if (opened == SQLITE_OK && seam->state != nullptr) seam->state->main_file = seam->real;
    return opened;
}

sqlite3_vfs make_seam_vfs() {
    sqlite3_vfs* real = engine_vfs();
    // The engine's own calls, but for opening; each that takes the layer is
    // handed the engine's own in its place.
    sqlite3_vfs layer = *real;
    layer.iVersion = std::min(real->iVersion, 3);
    layer.szOsFile = static_cast<int>(sizeof(SeamFile)) + real->szOsFile;
    layer.pNext = nullptr;
    layer.zName = "velmor-backup";
    layer.pAppData = real;
    layer.xOpen = seam_open;
    layer.xDelete = [](sqlite3_vfs* vfs, const char* name, int sync) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xDelete(engine, name, sync);
    };
    layer.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xAccess(engine, name, flags, out);
    };
    layer.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xFullPathname(engine, name, size, out);
    };
    layer.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xRandomness(engine, size, out);
    };
    layer.xSleep = [](sqlite3_vfs* vfs, int microseconds) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xSleep(engine, microseconds);
    };
    layer.xCurrentTime = [](sqlite3_vfs* vfs, double* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xCurrentTime(engine, out);
    };
    layer.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xGetLastError != nullptr ? engine->xGetLastError(engine, size, out) : 0;
    };
    layer.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* out) {
        auto* engine = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return engine->xCurrentTimeInt64(engine, out);
    };
    return layer;
}

// Registered once, on first use, and never as the default.
const char* seam_vfs_name() {
    static sqlite3_vfs layer = make_seam_vfs();
    static const bool registered = sqlite3_vfs_register(&layer, 0) == SQLITE_OK;
    return registered ? layer.zName : nullptr;
}

// The copy under its temporary name: closed and, unless it was put in place,
// removed when it goes, an exception's path included.
struct TemporaryCopy {
    fs::path path;
    sqlite3* connection = nullptr;
    bool placed = false;
    TemporaryCopy() = default;
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    ~TemporaryCopy() {
        sqlite3_close_v2(connection);
        if (!placed && !path.empty()) ::unlink(path.c_str());
    }
};

// A new empty file beside the backups that nothing else has opened: O_EXCL
// under a random name. Its name ends in ".tmp", so it is never listed.
std::expected<fs::path, std::error_code> create_temporary(const fs::path& folder, const std::string& name) {
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path path = folder / fmt::format(".{}.{:08x}.tmp", name, random());
        const platform::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.is_open()) return path;
        error = platform::last_system_error();
        if (error != std::errc::file_exists) break;
    }
    return std::unexpected(error);
}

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

    const auto now = options.clock->now();
    const fs::path first_choice = folder / backup_file_name(now, 1);
    const auto write_failure = [&](std::error_code error) {
        return std::unexpected(fmt::format("cannot write {}: {}", first_choice.string(), error.message()));
    };

    auto temporary = create_temporary(folder, first_choice.filename().string());
    if (!temporary) {
        return std::unexpected(fmt::format("cannot write in {}: {}", folder.string(), temporary.error().message()));
    }
    // Outlives the copy's connection, whose closing still reaches it.
    SeamState seam;
    seam.writer = std::make_unique<EngineFileWriter>(seam);
    TemporaryCopy copy;
    copy.path = *temporary;

    if (options.seam) seam.writer = options.seam(std::move(seam.writer));
    opening_state = &seam;
    const int opened = sqlite3_open_v2(copy.path.c_str(), &copy.connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                       seam_vfs_name());
    opening_state = nullptr;
    if (opened != SQLITE_OK) return std::unexpected(engine_text(copy.connection, opened));
    // The file is thrown away whole when the copy fails, so it needs no
    // journal, and it is synced once at the end rather than at every commit.
    if (const int set = sqlite3_exec(copy.connection, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr,
                                     nullptr, nullptr);
        set != SQLITE_OK) {
        return std::unexpected(engine_text(copy.connection, set));
    }
    const auto rethrow_crash = [&] {
        if (seam.thrown) std::rethrow_exception(std::exchange(seam.thrown, nullptr));
    };

    const auto step = options.step ? options.step : [](sqlite3_backup* b, int pages) {
        return sqlite3_backup_step(b, pages);
    };
    const auto wait = options.wait ? options.wait : [](std::chrono::milliseconds pause) {
        std::this_thread::sleep_for(pause);
    };
    const auto sync_folder = options.sync_folder ? options.sync_folder : [](const fs::path& synced) {
        return platform::sync_folder(synced);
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
        rethrow_crash();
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
        failure = seam.failure ? write_failure(seam.failure).error() : engine_text(copy.connection, result);
        break;
    }
    const int finished = run.finish();
    rethrow_crash();
    if (failure.empty() && finished != SQLITE_OK) {
        failure = seam.failure ? write_failure(seam.failure).error() : engine_text(copy.connection, finished);
    }
    if (!failure.empty()) return std::unexpected(std::move(failure));
    reached(options, "copy finished");

    // On the disk before it takes a backup's name, so a power cut never
    // leaves a listed backup that is not whole.
    std::error_code synced = seam.writer->flush();
    if (!synced) synced = seam.writer->sync();
    if (synced) return write_failure(synced);
    if (const int closed = sqlite3_close(std::exchange(copy.connection, nullptr)); closed != SQLITE_OK) {
        return std::unexpected(std::string(sqlite3_errstr(closed)));
    }

    // Placed only where nothing has the name, so a backup of the same second
    // is never written over: a link, unlike a rename, fails when the name is
    // taken.
    for (int number = 1;; ++number) {
        const fs::path target = folder / backup_file_name(now, number);
        if (::link(copy.path.c_str(), target.c_str()) == 0) {
            ::unlink(copy.path.c_str());
            copy.placed = true;
            // A name that may not outlast a power cut is no backup made: it is
            // taken back, so a failed backup is never listed as whole.
            if (const std::error_code unsynced = sync_folder(folder)) {
                ::unlink(target.c_str());
                return std::unexpected(fmt::format("cannot write {}: {}", target.string(), unsynced.message()));
            }
            reached(options, "backup written");
            return target;
        }
        const std::error_code error = platform::last_system_error();
        if (error != std::errc::file_exists || number >= 1000) {
            return std::unexpected(fmt::format("cannot write {}: {}", target.string(), error.message()));
        }
    }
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
