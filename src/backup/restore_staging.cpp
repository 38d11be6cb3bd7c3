// The check of a backup, the private copies it runs on, and the staging.
#include "backup/restore_staging.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/open_database.hpp"
#include "db/sqlite.hpp"
#include "platform/folder_sync.hpp"

namespace shop::backup {
namespace {

namespace fs = std::filesystem;

void reached(const StagingOptions& options, std::string_view step) {
    if (options.reached) options.reached(step);
}

std::unexpected<std::string> refused(std::string_view text) { return std::unexpected(std::string(text)); }

std::string system_text(std::error_code error) { return error.message(); }

// A folder of its own for one check, removed with everything in it.
class ScratchFolder {
public:
    static std::expected<ScratchFolder, std::string> make(const fs::path& parent) {
        std::string pattern = (parent / ".restore-check-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return std::unexpected(fmt::format("cannot write in {}: {}", parent.string(),
                                               system_text(platform::last_system_error())));
        }
        return ScratchFolder(fs::path(pattern));
    }
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
    fs::path path_;
};

// A database header that says write-ahead log (file format 2) makes even a
// read-only open look for companion files; the copy says rollback journal
// instead, which the live database's opening turns back into a log.
void mark_for_rollback_journal(std::string& first_bytes) {
    static constexpr std::string_view magic{"SQLite format 3\0", 16};
    if (first_bytes.size() < 20 || std::string_view(first_bytes).substr(0, 16) != magic) return;
    if (first_bytes[18] == 2) first_bytes[18] = 1;
    if (first_bytes[19] == 2) first_bytes[19] = 1;
}

}  // namespace

std::expected<void, std::string> validate_backup_file(const fs::path& copy) {
    // Read-only and no create: a missing file is not made, a file is not changed.
    auto opened = db::Connection::open(copy, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened) return refused(not_a_backup_text);
    db::Connection connection = std::move(*opened);

    for (const char* table : {"accounts", "journal_entries", "app_settings"}) {
        auto count = db::query_single_row_sql(connection,
                                              "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1",
                                              {std::string(table)}, [](const db::Row& row) { return row.integer(0); });
        if (!count || *count == 0) return refused(not_a_backup_text);
    }
    auto version = db::query_single_row_sql(connection, "PRAGMA user_version", {},
                                            [](const db::Row& row) { return row.integer(0); });
    if (!version) return refused(not_a_backup_text);
    if (static_cast<std::int32_t>(*version) > newest_schema_version) return refused(newer_version_text);
    auto check = db::query_single_row_sql(connection, "PRAGMA quick_check", {},
                                          [](const db::Row& row) { return row.text(0); });
    if (!check) return refused(not_a_backup_text);
    if (*check != "ok") return refused(damaged_backup_text);
    return {};
}

namespace {

std::expected<void, std::string> copy_whole(const fs::path& source, const fs::path& target,
                                            const platform::WriterSeam& seam, bool for_check) {
    // Without O_NONBLOCK a pipe would wait for a writer that never comes.
    platform::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.is_open()) {
        return std::unexpected(
            fmt::format("cannot open {}: {}", source.string(), system_text(platform::last_system_error())));
    }
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) {
        return std::unexpected(
            fmt::format("cannot read {}: {}", source.string(), system_text(platform::last_system_error())));
    }
    if (!S_ISREG(status.st_mode)) return std::unexpected(fmt::format("{} is not a file", source.string()));

    std::error_code read_failure;
    auto written = platform::replace_file(
        target,
        [&](platform::FileWriter& out) -> std::error_code {
            std::vector<char> buffer(std::size_t{1} << 20);
            bool first = true;
            while (true) {
                const ssize_t count = ::read(in.get(), buffer.data(), buffer.size());
                if (count < 0) {
                    if (errno == EINTR) continue;
                    read_failure = platform::last_system_error();
                    return read_failure;
                }
                if (count == 0) return {};
                std::string chunk(buffer.data(), static_cast<std::size_t>(count));
                if (first && for_check) mark_for_rollback_journal(chunk);
                first = false;
                if (auto error = out.write(chunk)) return error;
            }
        },
        {.seam = seam});
    if (read_failure) {
        return std::unexpected(fmt::format("cannot read {}: {}", source.string(), system_text(read_failure)));
    }
    if (!written) return std::unexpected(std::move(written.error().text));
    return {};
}

}  // namespace

std::expected<void, std::string> copy_database_file(const fs::path& source, const fs::path& target,
                                                    const platform::WriterSeam& seam) {
    return copy_whole(source, target, seam, true);
}

std::expected<void, std::string> copy_backup_file(const fs::path& source, const fs::path& target,
                                                  const platform::WriterSeam& seam) {
    return copy_whole(source, target, seam, false);
}

std::expected<void, std::string> check_chosen_backup(const fs::path& chosen, const fs::path& scratch_parent,
                                                     const StagingOptions& options) {
    auto scratch = ScratchFolder::make(scratch_parent);
    if (!scratch) return std::unexpected(std::move(scratch.error()));
    const fs::path copy = scratch->path() / "copy.sqlite";
    if (auto copied = copy_database_file(chosen, copy, options.seam); !copied) return copied;
    reached(options, "private copy made");
    return validate_backup_file(copy);
}

std::expected<void, std::string> stage_restore(const fs::path& source, const fs::path& data_folder,
                                               const StagingOptions& options) {
    const fs::path part = data_folder / staging_file_name;
    if (auto copied = copy_database_file(source, part, options.seam); !copied) return copied;
    reached(options, "copy written");
    // The copy is judged, not the source: a source changed after it was
    // picked is judged as copied.
    if (auto valid = validate_backup_file(part); !valid) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return valid;
    }
    reached(options, "copy checked");
    const fs::path staged = data_folder / db::staged_restore_file_name;
    if (::rename(part.c_str(), staged.c_str()) != 0) {
        return std::unexpected(fmt::format("cannot write {}: {}", staged.string(),
                                           system_text(platform::last_system_error())));
    }
    // The staged name must outlast a power cut before the restart is asked
    // for. Best effort: the restart of this run finds it either way, and one
    // lost to a power cut only means no restore, the live database untouched.
    (void)platform::sync_folder(data_folder);
    reached(options, "copy staged");
    return {};
}

}  // namespace shop::backup
