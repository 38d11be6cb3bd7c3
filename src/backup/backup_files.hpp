// The backups folder: making a backup of the live database, listing the
// backups and keeping the ten newest. A backup is copied with SQLite's online
// backup a bounded number of pages at a time, the connection's lock taken for
// each step only, so a sale recorded meanwhile waits for one step, not for the
// whole copy. The pages go straight to a file under a temporary name in the
// backups folder, so the copy needs no more memory for a large database than
// for a small one; the file is synced and only then linked to its backup's
// name, so a backup that fails or is cut off by a crash never shows up under a
// backup's name.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/backup_records.hpp"
#include "domain/clock.hpp"
#include "platform/file_io.hpp"

struct sqlite3_backup;

namespace shop::backup {

inline constexpr std::string_view backups_folder_name = "backups";
inline constexpr std::size_t backups_kept = 10;

// How a backup copies, and the seams tests put in its way.
struct BackupOptions {
    // The backup's name carries its time in UTC. Never null.
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // About 4 MiB at the default page size: a few milliseconds under the lock.
    int pages_per_step = 1024;
    // A busy or locked engine is asked again until this much waiting has
    // passed; then the backup fails with the engine's text.
    std::chrono::milliseconds busy_limit{5000};
    std::chrono::milliseconds busy_pause{50};
    std::function<void(std::chrono::milliseconds)> wait;  // sleeps when empty
    // One step of the engine's copy; tests answer a failure after some pages.
    std::function<int(sqlite3_backup* backup, int pages)> step;  // sqlite3_backup_step when empty
    // Stands between the copy and the backup file: every write of the file's
    // pages, then its flush and sync, go through it. Tests fail the write.
    platform::WriterSeam seam;
    // Syncs the backups folder once the copy has its backup's name; tests
    // answer a failure. platform::sync_folder when empty.
    std::function<std::error_code(const std::filesystem::path& folder)> sync_folder;
    // Called between the steps of a backup with the step's name; a test
    // throws from it to stand for a crash at that moment.
    std::function<void(std::string_view step)> reached;
};

// Makes one backup in `folder` (created when missing) and returns its path,
// or the text of the failure, after which no new file is listed. A second
// backup in the same second takes the name with "-2" (then "-3", ...), so
// neither overwrites the other.
std::expected<std::filesystem::path, std::string> create_backup(const db::SharedConnection& connection,
                                                                const std::filesystem::path& folder,
                                                                const BackupOptions& options = {});

// Every entry whose name ends in ".sqlite", newest write first. A missing
// folder lists as empty; one that cannot be read (not a folder, no access) is
// a failure with the system's reason, never shown as "no backups".
std::expected<std::vector<BackupInfo>, std::string> list_backup_files(const std::filesystem::path& folder);

// Removes all but the ten newest backups by the time in their names. The
// backup `keep` (the one just made) stays whatever its name says, and files
// that are not named as backups are left alone. Failed removals are ignored.
void prune_backups(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& keep = {});

// "kyt-backup-YYYYMMDD-HHMMSS.sqlite", or with "-N" after the stamp for the
// N-th backup of that second.
std::string backup_file_name(std::chrono::system_clock::time_point time, int number = 1);

// RFC 3339 in UTC with "+00:00": a fraction only when not zero, of 3, 6 or 9
// digits, the shortest that is exact.
std::string time_text(std::chrono::system_clock::time_point time);
std::string time_text(std::int64_t seconds, std::int64_t nanoseconds);

// The listed record of one file; the file system's text when it cannot be read.
std::expected<BackupInfo, std::string> backup_info(const std::filesystem::path& file);

}  // namespace shop::backup
