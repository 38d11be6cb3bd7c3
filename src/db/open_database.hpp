// Turning the path of the database file into one open, fully migrated
// connection: a staged restore swapped in, the pragmas, the schema, the
// carry-over of the paired devices after a restore, and the seeded owner.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/clock.hpp"

namespace shop::db {

inline constexpr std::string_view staged_restore_file_name = "pending_restore.sqlite";
// Written before the swap's first rename and removed once the swap is whole;
// while it exists, the next opening finishes or undoes the swap it names.
inline constexpr std::string_view swap_marker_file_name = "pending_restore.swap";

// What opening takes from its surroundings, so tests need neither the real
// time nor the real standard error, and can make a rename fail.
struct OpenOptions {
    // The kept copies are stamped with its time, in UTC. Never null.
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // The restore steps write their failures here.
    std::ostream* diagnostics = nullptr;  // standard error when null
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename =
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            std::error_code error;
            std::filesystem::rename(from, to, error);
            return error;
        };
    // Called after each step of a swap (the marker written or removed, a file
    // moved, the devices carried over); a test throws from it to stand for a
    // crash at that moment.
    std::function<void(std::string_view step)> reached;
    // Each failure of a restore is added here as well as written out, so that
    // the start-up can queue it as an error report.
    std::vector<std::string>* restore_failures = nullptr;
};

// The whole opening; the error is the engine's (or a failed step's) message.
// The connection has foreign keys on, write-ahead logging and user_version 43
// (or the newer version it already had).
Result<Connection> open_database(const std::filesystem::path& path, const OpenOptions& options = {});

// "%Y%m%d-%H%M%S" in UTC.
std::string restore_stamp(std::chrono::system_clock::time_point time);

// A path between double quotes, with backslashes and double quotes escaped.
std::string quote_path(const std::filesystem::path& path);

// The file, then its "-wal", then its "-shm" companion, each moved when it
// exists; a move that fails is skipped without a message. Never replaces an
// existing file.
void move_database_files(const std::filesystem::path& from, const std::filesystem::path& to,
                         const OpenOptions& options = {});

// Swaps a staged restore in beside `path`, first finishing or undoing a swap
// that a crash interrupted. Returns the path under which the replaced
// database was kept while the swap still waits for the carry-over (its
// marker stays until finish_swap), or none when there was none or the swap
// was given up (the staged file then stays for the next start).
std::optional<std::filesystem::path> swap_in_staged_restore(const std::filesystem::path& path,
                                                            const OpenOptions& options = {});

// Removes the swap's marker: the restored database is whole and carried over.
void finish_swap(const std::filesystem::path& path, const OpenOptions& options = {});

// The devices paired with this computer and its device identifier replace
// those of the restored database; a logo path naming no file is cleared.
Result<void> carry_over_after_restore(Connection& connection, const std::filesystem::path& previous);

// The owner who has no PIN yet, when the database has no users at all.
Result<void> seed_default_owner(Connection& connection);

}  // namespace shop::db
