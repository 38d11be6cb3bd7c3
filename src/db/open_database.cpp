// open_database and the restore swap around it.
#include "db/open_database.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/schema.hpp"
#include "db/token_digest.hpp"
#include "db/transaction.hpp"
#include "platform/file_io.hpp"
#include "platform/folder_sync.hpp"

namespace shop::db {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> companion_suffixes{"", "-wal", "-shm"};

std::ostream& diagnostics(const OpenOptions& options) {
    return options.diagnostics ? *options.diagnostics : std::cerr;
}

void reached(const OpenOptions& options, std::string_view step) {
    if (options.reached) options.reached(step);
}

// Written out, and kept for the start-up's error report.
void report(const OpenOptions& options, std::string text) {
    diagnostics(options) << text << '\n';
    if (options.restore_failures) options.restore_failures->push_back(std::move(text));
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool file_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A rename would silently replace a file at the target, and the kept copies
// are never to be lost: two restores stamped in the same second must not
// overwrite the first one's copy.
std::error_code move_file(const fs::path& from, const fs::path& to, const OpenOptions& options) {
    if (file_exists(to)) return std::make_error_code(std::errc::file_exists);
    std::error_code error = options.rename(from, to);
    if (!error) {
        // Best effort: the move is made, and the swap cannot stop half-way
        // for a folder that will not sync.
        (void)platform::sync_folder(to.parent_path());
        reached(options, "file moved");
    }
    return error;
}

void move_back(const std::vector<std::pair<fs::path, fs::path>>& moved, const OpenOptions& options) {
    for (const auto& [original, aside] : moved) (void)move_file(aside, original, options);
}

// What a swap has done so far, kept on disk: a crash between two of its
// renames would otherwise leave the next start unable to tell a restored
// database from a previous one, or with no database at all.
struct SwapMarker {
    bool rolling_back = false;
    std::string aside;   // the replaced database's kept name
    std::string failed;  // while rolling back: where the restored one goes
};

fs::path marker_path(const fs::path& database) { return database.parent_path() / swap_marker_file_name; }

bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<SwapMarker> read_marker(const fs::path& database, const OpenOptions& options) {
    const fs::path marker = marker_path(database);
    if (!file_exists(marker)) return std::nullopt;
    auto text = platform::read_file(marker, 4096);
    SwapMarker read;
    bool known = false;
    if (text) {
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line == "swap" || line == "rollback") {
                known = true;
                read.rolling_back = line == "rollback";
            } else if (line.starts_with("aside ")) {
                read.aside = std::string(line.substr(6));
            } else if (line.starts_with("failed ")) {
                read.failed = std::string(line.substr(7));
            }
        }
    }
    if (!known || !plain_name(read.aside) || (read.rolling_back && !plain_name(read.failed))) {
        report(options, fmt::format("restore: the record of an interrupted swap cannot be read: {}",
                                    text ? std::string("unknown content") : text.error().text));
        return std::nullopt;
    }
    return read;
}

std::expected<void, std::string> write_marker(const fs::path& database, const SwapMarker& marker,
                                              const OpenOptions& options) {
    std::string text = marker.rolling_back ? "rollback\n" : "swap\n";
    text += "aside " + marker.aside + "\n";
    if (marker.rolling_back) text += "failed " + marker.failed + "\n";
    auto written = platform::replace_file(marker_path(database), text, {.mode = 0600});
    if (!written) return std::unexpected(std::move(written.error().text));
    reached(options, "marker written");
    return {};
}

void remove_marker(const fs::path& database, const OpenOptions& options) {
    const fs::path marker = marker_path(database);
    if (::unlink(marker.c_str()) != 0) return;
    // Best effort, as for every move of the swap.
    (void)platform::sync_folder(database.parent_path());
    reached(options, "marker removed");
}

// A swap cut off while the staged file still waited: what moved aside goes
// back. The live file moves first, so while it is in place nothing else of
// it has moved either.
void undo_moves_aside(const fs::path& path, const fs::path& aside, const OpenOptions& options) {
    if (file_exists(path)) return;
    for (const auto suffix : companion_suffixes) {
        const fs::path kept = with_suffix(aside, suffix);
        if (file_exists(kept)) (void)move_file(kept, with_suffix(path, suffix), options);
    }
}

// A roll-back cut off: the restored files that are still live go to their
// failed name, then the previous database comes back.
void finish_rollback(const fs::path& path, const fs::path& aside, const fs::path& failed,
                     const OpenOptions& options) {
    if (file_exists(aside)) move_database_files(path, failed, options);
    move_database_files(aside, path, options);
}

}  // namespace

std::string restore_stamp(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &utc);
    return std::string(text.data(), length);
}

std::string quote_path(const fs::path& path) {
    std::string quoted = "\"";
    for (const char c : path.string()) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void move_database_files(const fs::path& from, const fs::path& to, const OpenOptions& options) {
    for (const auto suffix : companion_suffixes) {
        const fs::path source = with_suffix(from, suffix);
        if (file_exists(source)) (void)move_file(source, with_suffix(to, suffix), options);
    }
}

std::optional<fs::path> swap_in_staged_restore(const fs::path& path, const OpenOptions& options) {
    const fs::path folder = path.parent_path();
    const fs::path staged = folder / staged_restore_file_name;

    if (auto marker = read_marker(path, options)) {
        const fs::path aside = folder / marker->aside;
        if (marker->rolling_back) {
            finish_rollback(path, aside, folder / marker->failed, options);
            remove_marker(path, options);
        } else if (file_exists(staged) || !file_exists(path)) {
            // The restored file had not moved in: the previous one comes back
            // and the swap starts again below.
            undo_moves_aside(path, aside, options);
            remove_marker(path, options);
        } else if (file_exists(aside)) {
            // The restored file is live; only its carry-over is still to do.
            return aside;
        } else {
            remove_marker(path, options);
            return std::nullopt;
        }
    }

    std::error_code error;
    if (!fs::exists(fs::status(staged, error)) || error) return std::nullopt;

    const fs::path aside = folder / fmt::format("harbek.before-restore-{}.sqlite", restore_stamp(options.clock->now()));
    if (auto recorded = write_marker(path, {.rolling_back = false, .aside = aside.filename().string(), .failed = {}}, options); !recorded) {
        report(options, fmt::format("restore: could not record the swap: {}", recorded.error()));
        return std::nullopt;
    }
    const auto give_up = [&](const std::vector<std::pair<fs::path, fs::path>>& moved) {
        move_back(moved, options);
        remove_marker(path, options);
        return std::nullopt;
    };
    std::vector<std::pair<fs::path, fs::path>> moved;
    bool database_moved = false;
    for (const auto suffix : companion_suffixes) {
        const fs::path source = with_suffix(path, suffix);
        if (!file_exists(source)) continue;
        const fs::path target = with_suffix(aside, suffix);
        if (auto failed = move_file(source, target, options)) {
            report(options, fmt::format("restore: could not move {} aside: {}", quote_path(source), failed.message()));
            return give_up(moved);
        }
        moved.emplace_back(source, target);
        if (suffix.empty()) database_moved = true;
    }

    if (auto failed = move_file(staged, path, options)) {
        report(options, fmt::format("restore: could not move the restored file into place: {}", failed.message()));
        return give_up(moved);
    }
    // Companions without their database hold nothing to carry over, and
    // attaching the missing file would only create an empty one.
    if (!database_moved) {
        remove_marker(path, options);
        return std::nullopt;
    }
    return aside;
}

void finish_swap(const fs::path& path, const OpenOptions& options) {
    if (file_exists(marker_path(path))) remove_marker(path, options);
}

Result<void> carry_over_after_restore(Connection& connection, const fs::path& previous) {
    auto attached = connection.execute("ATTACH DATABASE ?1 AS old", {previous.string()});
    if (!attached) return std::unexpected(attached.error());

    auto copied = with_transaction(connection, [](Connection& c) -> Result<void> {
        auto carry = embedded_script("carry_over_after_restore");
        if (!carry) return std::unexpected(carry.error());
        if (auto done = c.execute_batch(*carry); !done) return done;
        // The replaced database may predate the digests; only digests are kept.
        auto digest = embedded_script("0041_digest_device_tokens");
        if (!digest) return std::unexpected(digest.error());
        return c.execute_batch(*digest);
    });
    (void)connection.execute_batch("DETACH DATABASE old");
    if (!copied) return copied;

    // The restored logo may live on another computer; a failing read changes nothing.
    auto logo = query_single_row_sql(connection, "SELECT logo_path FROM app_settings WHERE id = 1", {},
                                     [](const Row& row) { return row.optional_text(0); });
    if (logo && *logo && !file_exists(fs::path(**logo))) {
        (void)connection.execute("UPDATE app_settings SET logo_path = NULL WHERE id = 1");
    }
    return {};
}

Result<void> seed_default_owner(Connection& connection) {
    auto users = query_single_row_sql(connection, "SELECT COUNT(*) FROM users", {},
                                      [](const Row& row) { return row.integer(0); });
    if (!users) return std::unexpected(users.error());
    if (*users != 0) return {};
    // "unset" is no bcrypt hash: it marks an owner who has not chosen a PIN.
    auto seeded = connection.execute(
        "INSERT INTO users (name, pin_hash, role) VALUES ('Default Owner', 'unset', 'owner')");
    if (!seeded) return std::unexpected(seeded.error());
    return {};
}

Result<Connection> open_database(const fs::path& path, const OpenOptions& options) {
    const std::optional<fs::path> previous = swap_in_staged_restore(path, options);

    // No engine mutex: the SharedConnection's lock serialises every use.
    auto opened = Connection::open(
        path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!opened) return std::unexpected(opened.error());
    Connection connection = std::move(*opened);

    if (auto set = connection.execute_batch("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"); !set) {
        return std::unexpected(set.error());
    }
    if (auto registered = register_sha256_function(connection); !registered) {
        return std::unexpected(registered.error());
    }

    auto existing = table_exists(connection, "accounts");
    if (!existing) return std::unexpected(existing.error());
    auto schema = *existing ? upgrade_existing_schema(connection) : create_new_schema(connection);
    if (!schema) return std::unexpected(schema.error());
    if (auto migrated = run_versioned_migrations(connection); !migrated) return std::unexpected(migrated.error());
    if (auto digested = digest_device_tokens(connection); !digested) return std::unexpected(digested.error());
    auto indexes = embedded_script("performance_indexes");
    if (!indexes) return std::unexpected(indexes.error());
    if (auto created = connection.execute_batch(*indexes); !created) return std::unexpected(created.error());

    if (previous) {
        if (auto carried = carry_over_after_restore(connection, *previous); !carried) {
            report(options, fmt::format("restore: carrying the paired devices over failed ({}); rolling the "
                                        "restore back",
                                        carried.error().message));
            connection.close();
            const fs::path failed = path.parent_path() / fmt::format("harbek.restore-failed-{}.sqlite",
                                                                     restore_stamp(options.clock->now()));
            // Unrecorded, a crash in the roll-back would leave it half done;
            // recorded or not, the roll-back goes ahead.
            (void)write_marker(path, {.rolling_back = true, .aside = previous->filename().string(),
                                      .failed = failed.filename().string()}, options);
            finish_rollback(path, *previous, failed, options);
            remove_marker(path, options);
            // No staged file is left, so this opens the previous database.
            return open_database(path, options);
        }
        reached(options, "devices carried over");
    }
    finish_swap(path, options);

    if (auto seeded = seed_default_owner(connection); !seeded) return std::unexpected(seeded.error());
    return connection;
}

}  // namespace shop::db
