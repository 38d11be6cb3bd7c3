// open_database and the restore swap around it.
#include "db/open_database.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <ctime>
#include <iostream>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/schema.hpp"
#include "db/token_digest.hpp"
#include "db/transaction.hpp"

namespace shop::db {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> companion_suffixes{"", "-wal", "-shm"};

std::ostream& diagnostics(const OpenOptions& options) {
    return options.diagnostics ? *options.diagnostics : std::cerr;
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
    return options.rename(from, to);
}

void move_back(const std::vector<std::pair<fs::path, fs::path>>& moved, const OpenOptions& options) {
    for (const auto& [original, aside] : moved) (void)move_file(aside, original, options);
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
    std::error_code error;
    if (!fs::exists(fs::status(staged, error)) || error) return std::nullopt;

    const fs::path aside = folder / fmt::format("harbek.before-restore-{}.sqlite", restore_stamp(options.clock->now()));
    std::vector<std::pair<fs::path, fs::path>> moved;
    bool database_moved = false;
    for (const auto suffix : companion_suffixes) {
        const fs::path source = with_suffix(path, suffix);
        if (!file_exists(source)) continue;
        const fs::path target = with_suffix(aside, suffix);
        if (auto failed = move_file(source, target, options)) {
            diagnostics(options) << fmt::format("restore: could not move {} aside: {}\n", quote_path(source),
                                                failed.message());
            move_back(moved, options);
            return std::nullopt;
        }
        moved.emplace_back(source, target);
        if (suffix.empty()) database_moved = true;
    }

    if (auto failed = move_file(staged, path, options)) {
        diagnostics(options) << fmt::format("restore: could not move the restored file into place: {}\n",
                                            failed.message());
        move_back(moved, options);
        return std::nullopt;
    }
    // Companions without their database hold nothing to carry over, and
    // attaching the missing file would only create an empty one.
    if (!database_moved) return std::nullopt;
    return aside;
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
            diagnostics(options) << fmt::format(
                "restore: carrying the paired devices over failed ({}); rolling the restore back\n",
                carried.error().message);
            connection.close();
            const fs::path failed = path.parent_path() / fmt::format("harbek.restore-failed-{}.sqlite",
                                                                     restore_stamp(options.clock->now()));
            move_database_files(path, failed, options);
            move_database_files(*previous, path, options);
            // No staged file is left, so this opens the previous database.
            return open_database(path, options);
        }
    }

    if (auto seeded = seed_default_owner(connection); !seeded) return std::unexpected(seeded.error());
    return connection;
}

}  // namespace shop::db
