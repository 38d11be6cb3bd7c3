// Checking a file before it may replace the live database, and staging it as
// pending_restore.sqlite for the next start. The file the user chose is only
// ever read: every check runs on a private copy, opened read-only, so neither
// the engine nor a hot journal can change the chosen file.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "db/schema.hpp"
#include "platform/file_io.hpp"

namespace shop::backup {

inline constexpr std::string_view not_a_backup_text = "This doesn't look like a Velmor backup file.";
inline constexpr std::string_view newer_version_text =
    "This backup was made by a newer version of Velmor. Update the app first, then restore it.";
inline constexpr std::string_view damaged_backup_text = "This backup file is damaged.";

inline constexpr std::string_view staging_file_name = "pending_restore.sqlite.part";

// The newest user_version that this build's migrations know.
inline constexpr int newest_schema_version = db::current_schema_version;

struct StagingOptions {
    platform::WriterSeam seam = nullptr;
    // Called between the steps of a staging; a test throws to stand for a crash.
    std::function<void(std::string_view step)> reached = nullptr;
};

// The check itself, on a file that is this program's own copy: opened
// read-only, never created. Success, or one of the three sentences above.
std::expected<void, std::string> validate_backup_file(const std::filesystem::path& copy);

// The check of a file the user chose: it is copied into a private folder made
// inside `scratch_parent`, checked there, and the copy removed. The chosen
// file is only read. A failed copy is the file system's text.
std::expected<void, std::string> check_chosen_backup(const std::filesystem::path& chosen,
                                                     const std::filesystem::path& scratch_parent,
                                                     const StagingOptions& options = {});

// Copies `source` to pending_restore.sqlite.part in `data_folder`, checks the
// copy and renames it to pending_restore.sqlite, replacing an earlier staged
// file. A failed check removes the copy and leaves an earlier staged file as
// it was.
std::expected<void, std::string> stage_restore(const std::filesystem::path& source,
                                               const std::filesystem::path& data_folder,
                                               const StagingOptions& options = {});

// Copies a file whole through the file module. The copy is marked for the
// rollback journal, so opening it read-only needs no companion files; the
// source is only read.
std::expected<void, std::string> copy_database_file(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    const platform::WriterSeam& seam = {});

// The same copy byte for byte, for a backup exported where the user chose.
std::expected<void, std::string> copy_backup_file(const std::filesystem::path& source,
                                                  const std::filesystem::path& target,
                                                  const platform::WriterSeam& seam = {});

}  // namespace shop::backup
