// open_database around a staged restore: the swap, the kept copies, the
// carry-over of paired devices, the roll-back of a failed carry-over, and the
// seeded owner. The clock, standard error and renames are injected.
#include "db/open_database.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "db/db_test_support.hpp"
#include "db/token_digest.hpp"
#include "fakes/fake_clock.hpp"

namespace shop::db {
namespace {

namespace fs = std::filesystem;
using testing::int_of;
using testing::text_of;
using testing::texts_of;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// 2024-03-05 06:07:08 UTC
constexpr std::chrono::sys_seconds fixed_now{std::chrono::seconds{1709618828}};
// fixed_now as UTC, written yyyymmdd-hhmmss; open_database puts it in the names of the copies a
// restore keeps.
constexpr const char* stamp = "20240305-060708";

// Every open goes through options_, which injects a fake clock fixed at fixed_now, a stream for
// diagnostics and a rename function. Setting fail_rename_ makes chosen renames fail, and renames_
// records the ones that succeed.
class RestoreTest : public ::testing::Test {
protected:
    RestoreTest() {
        options_.clock = std::make_shared<shop::testing::FakeClock>(fixed_now);
        options_.diagnostics = &diagnostics_;
        // A rename that fail_rename_ picks returns permission_denied without touching the disk;
        // any other really happens and is recorded as from -> to by file name only, and only if it
        // succeeded.
        options_.rename = [this](const fs::path& from, const fs::path& to) -> std::error_code {
            if (fail_rename_ && fail_rename_(from, to)) return std::make_error_code(std::errc::permission_denied);
            std::error_code error;
            fs::rename(from, to, error);
            if (!error) renames_.push_back(from.filename().string() + " -> " + to.filename().string());
            return error;
        };
    }

    fs::path folder() const { return folder_.path(); }
    fs::path live() const { return folder() / "harbek.sqlite"; }
    fs::path staged() const { return folder() / "pending_restore.sqlite"; }
    // The name the live file gets when a restore moves it aside; the companion files keep their
    // -wal and -shm suffixes after it.
    fs::path aside() const { return folder() / fmt::format("harbek.before-restore-{}.sqlite", stamp); }

    // A current database at `path`, built elsewhere so that its own opening
    // never sees the staged file, with `sql` run on it.
    void make_database(const fs::path& path, const std::string& sql) {
        // The build folder sits under the test folder and is removed once the file has been moved
        // to `path`.
        const fs::path build = folder() / "build" / "db.sqlite";
        fs::create_directories(build.parent_path());
        {
            auto opened = open_database(build);
            ASSERT_TRUE(opened) << opened.error().message;
            testing::exec(*opened, sql);
        }
        fs::rename(build, path);
        fs::remove_all(build.parent_path());
    }

    // Throws rather than returning a Result so that tests can use the Connection directly.
    Connection open() {
        auto opened = open_database(live(), options_);
        if (!opened) throw std::runtime_error(opened.error().message);
        return std::move(*opened);
    }

    // The file names in the test folder, used to check which copies exist and to clear the folder
    // between cases.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) names.insert(entry.path().filename().string());
        return names;
    }

    // Joins the names with a trailing semicolon each, so one customer named Live gives "Live;".
    static std::string customers(Connection& connection) {
        auto names = texts_of(connection, "SELECT name FROM customers ORDER BY id");
        std::string joined;
        for (const auto& name : names) joined += name + ";";
        return joined;
    }

    testing::TempFolder folder_;
    std::ostringstream diagnostics_;
    OpenOptions options_;
    std::function<bool(const fs::path&, const fs::path&)> fail_rename_;
    std::vector<std::string> renames_;
};

TEST_F(RestoreTest, WithoutAStagedFileNothingMoves) {
    make_database(live(), "INSERT INTO customers (name, phone) VALUES ('Live', '1')");
    auto connection = open();
    EXPECT_EQ(customers(connection), "Live;");
    EXPECT_THAT(renames_, IsEmpty());
    EXPECT_EQ(diagnostics_.str(), "");
}

// The staged backup has its own device and device identifier. After opening, the customers come
// from the backup, but the devices and device identifier are those of the replaced database:
// live-id, not backup-id.
TEST_F(RestoreTest, SwapsTheStagedFileInAndCarriesThisComputersDevicesOver) {
    make_database(staged(),
                  "INSERT INTO customers (name, phone) VALUES ('From backup', '1');"
                  "INSERT INTO authorized_devices (device_name, token) VALUES ('Backup till', 'backup-token');"
                  "UPDATE app_settings SET device_identifier = 'backup-id'");
    // The live database with companions: its last device sits only in the
    // write-ahead file, so it is carried over only if the companions moved too.
    {
        const fs::path work = folder() / "work";
        fs::create_directories(work);
        make_database(work / "harbek.sqlite",
                      "INSERT INTO customers (name, phone) VALUES ('Live', '1');"
                      "UPDATE app_settings SET device_identifier = 'live-id'");
        // The writer stays open until the end of the block; with automatic checkpoints off, device
        // 5 stays in the write-ahead file instead of the main file.
        auto writer = testing::open_raw(work / "harbek.sqlite");
        testing::exec(writer, "PRAGMA wal_autocheckpoint = 0;"
                              "INSERT INTO authorized_devices (id, device_name, token, revoked) VALUES (5, 'Counter "
                              "till', 'CounterTillToken0123456789abcdef', 1)");
        // The main file and both companions are copied while the writer is still open, so the live
        // folder holds a write-ahead file with unapplied changes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::copy_file(work / (std::string("harbek.sqlite") + suffix), folder() / (std::string("harbek.sqlite") + suffix));
        }
    }

    auto connection = open();
    // The order is the live file, then each companion, moved aside, and only then the staged file
    // moved into place.
    EXPECT_THAT(renames_, ElementsAre(fmt::format("harbek.sqlite -> harbek.before-restore-{}.sqlite", stamp),
                                      fmt::format("harbek.sqlite-wal -> harbek.before-restore-{}.sqlite-wal", stamp),
                                      fmt::format("harbek.sqlite-shm -> harbek.before-restore-{}.sqlite-shm", stamp),
                                      "pending_restore.sqlite -> harbek.sqlite"));
    EXPECT_EQ(customers(connection), "From backup;");
    // The plain token of the replaced database arrives as its digest.
    EXPECT_THAT(texts_of(connection, "SELECT id, device_name, token, revoked FROM authorized_devices"),
                ElementsAre("5|Counter till|" + sha256_hex("CounterTillToken0123456789abcdef") + "|1"));
    EXPECT_EQ(text_of(connection, "SELECT device_identifier FROM app_settings"), "live-id");
    EXPECT_FALSE(fs::exists(staged()));
    EXPECT_TRUE(fs::exists(aside()));
    EXPECT_EQ(diagnostics_.str(), "");
}

// With no live database only one rename happens, the backup's devices stay as they are, and no
// copy is kept aside.
TEST_F(RestoreTest, WithoutALiveDatabaseTheStagedFileSimplyBecomesIt) {
    make_database(staged(), "INSERT INTO authorized_devices (device_name, token) VALUES ('Backup till', '" +
                                sha256_hex("t") + "');"
                                "UPDATE app_settings SET logo_path = '/nowhere/logo.png'");
    auto connection = open();
    EXPECT_THAT(renames_, ElementsAre("pending_restore.sqlite -> harbek.sqlite"));
    EXPECT_THAT(texts_of(connection, "SELECT device_name FROM authorized_devices"), ElementsAre("Backup till"));
    // Nothing is carried over, so the logo is not checked either.
    EXPECT_EQ(text_of(connection, "SELECT logo_path FROM app_settings"), "/nowhere/logo.png");
    EXPECT_FALSE(files().contains(fmt::format("harbek.before-restore-{}.sqlite", stamp)));
}

// The main file moves aside but its write-ahead file does not, so the restore is given up and the
// main file comes back.
TEST_F(RestoreTest, ALiveFileThatCannotMoveAsideGivesTheRestoreUp) {
    // A folder name that needs escaping in the message.
    const fs::path odd = folder() / "shop \"main\" \\ data";
    fs::create_directories(odd);
    const fs::path odd_live = odd / "harbek.sqlite";
    make_database(odd_live, "INSERT INTO customers (name, phone) VALUES ('Live', '1')");
    std::ofstream(odd / "harbek.sqlite-wal").close();  // an empty log is a valid one
    make_database(odd / "pending_restore.sqlite", "INSERT INTO customers (name, phone) VALUES ('From backup', '1')");
    // Only the write-ahead file's rename fails; the main file's rename goes through first.
    fail_rename_ = [](const fs::path& from, const fs::path&) { return from.filename() == "harbek.sqlite-wal"; };

    auto opened = open_database(odd_live, options_);
    ASSERT_TRUE(opened) << opened.error().message;
    // The path in the message is quoted, with each double quote and backslash in it escaped by a
    // backslash.
    EXPECT_EQ(diagnostics_.str(), "restore: could not move \"" + folder().string() +
                                      "/shop \\\"main\\\" \\\\ data/harbek.sqlite-wal\" aside: Permission denied\n");
    // What had moved is back, the staged file waits for the next start.
    EXPECT_EQ(customers(*opened), "Live;");
    EXPECT_TRUE(fs::exists(odd / "pending_restore.sqlite"));
    EXPECT_FALSE(fs::exists(odd / fmt::format("harbek.before-restore-{}.sqlite", stamp)));
}

// Here the live files have already moved aside when the staged file fails to move, so they are
// moved back and the staged file stays for the next start.
TEST_F(RestoreTest, AStagedFileThatCannotMoveIntoPlaceGivesTheRestoreUp) {
    make_database(live(), "INSERT INTO customers (name, phone) VALUES ('Live', '1')");
    make_database(staged(), "INSERT INTO customers (name, phone) VALUES ('From backup', '1')");
    fail_rename_ = [this](const fs::path& from, const fs::path&) { return from == staged(); };

    auto connection = open();
    EXPECT_EQ(diagnostics_.str(), "restore: could not move the restored file into place: Permission denied\n");
    EXPECT_EQ(customers(connection), "Live;");
    EXPECT_TRUE(fs::exists(staged()));
    EXPECT_FALSE(fs::exists(aside()));
}

// A copy with this stamp already exists, as it would after a second restore in the same second;
// moving the live file aside fails with File exists, and that copy's content is unchanged.
TEST_F(RestoreTest, AnEarlierKeptCopyIsNeverReplaced) {
    make_database(live(), "INSERT INTO customers (name, phone) VALUES ('Live', '1')");
    make_database(staged(), "INSERT INTO customers (name, phone) VALUES ('From backup', '1')");
    std::ofstream(aside()) << "the copy kept by a restore earlier in this second";

    auto connection = open();
    EXPECT_EQ(diagnostics_.str(), "restore: could not move \"" + live().string() + "\" aside: File exists\n");
    EXPECT_EQ(customers(connection), "Live;");
    std::ifstream kept(aside());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the copy kept by a restore earlier in this second");
    EXPECT_TRUE(fs::exists(staged()));
}

// A stored logo path whose file exists in this folder is kept; a path to a file that is not here
// becomes NULL, which is what a nullopt `after` means.
TEST_F(RestoreTest, ALogoPathIsKeptOnlyWhenItsFileExistsHere) {
    const fs::path logo = folder() / "business_logo.png";
    std::ofstream(logo) << "png";
    struct Case {
        std::string stored;
        std::optional<std::string> after;
    };
    const Case cases[] = {{logo.string(), logo.string()}, {"C:\\Users\\shop\\logo.png", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears all but the logo so that each case starts with neither a live nor a staged
        // database.
        for (const auto& name : files()) {
            if (name != "business_logo.png") fs::remove(folder() / name);
        }
        make_database(live(), "");
        make_database(staged(), "UPDATE app_settings SET logo_path = '" + c.stored + "'");
        auto connection = open();
        EXPECT_EQ(text_of(connection, "SELECT logo_path FROM app_settings"), c.after);
    }
}

// The live database has no authorized_devices table, so carrying its devices over fails. The
// restore is rolled back: the restored file is kept as a restore-failed copy, the live database
// goes back in place, and neither the aside copy nor the staged file is left.
TEST_F(RestoreTest, AFailedCarryOverRollsTheRestoreBack) {
    make_database(live(), "INSERT INTO customers (name, phone) VALUES ('Live', '1'); DROP TABLE authorized_devices");
    make_database(staged(), "INSERT INTO customers (name, phone) VALUES ('From backup', '1')");

    auto connection = open();
    EXPECT_THAT(diagnostics_.str(), HasSubstr("no such table: old.authorized_devices"));
    EXPECT_THAT(diagnostics_.str(), HasSubstr("rolling the restore back"));
    EXPECT_EQ(customers(connection), "Live;");
    EXPECT_TRUE(files().contains(fmt::format("harbek.restore-failed-{}.sqlite", stamp)));
    EXPECT_FALSE(fs::exists(aside()));
    EXPECT_FALSE(fs::exists(staged()));
    {
        auto failed = testing::open_raw(folder() / fmt::format("harbek.restore-failed-{}.sqlite", stamp));
        EXPECT_EQ(customers(failed), "From backup;");
    }
    // The previous database opens as usual, its missing table made again.
    EXPECT_EQ(int_of(connection, "SELECT COUNT(*) FROM authorized_devices"), 0);
}

// The staged database gets a Default Owner when it is built. In the first case that owner is
// deleted and a new one is seeded on opening; in the second it is only renamed and deactivated,
// and no owner is added, because a deactivated user still counts.
TEST_F(RestoreTest, TheOwnerIsSeededOnlyWhenThereAreNoUsersAtAll) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<std::string> users;
    };
    const std::vector<Case> cases = {
        {"a restored backup without users", "DELETE FROM users", {"Default Owner|unset|owner|1"}},
        {"only deactivated users", "UPDATE users SET is_active = 0, name = 'Former'", {"Former|unset|owner|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes every file so that the staged file is simply renamed into place with no
        // carry-over.
        for (const auto& name : files()) fs::remove(folder() / name);
        make_database(staged(), c.sql);
        auto connection = open();
        EXPECT_EQ(texts_of(connection, "SELECT name, pin_hash, role, is_active FROM users"), c.users);
    }
}

TEST(OpenDatabaseTest, AFileThatCannotBeOpenedIsAnError) {
    testing::TempFolder folder;
    auto opened = open_database(folder.path() / "missing" / "harbek.sqlite");
    ASSERT_FALSE(opened);
    // The parent folder does not exist; the engine's message comes back as a repository error.
    EXPECT_EQ(opened.error(), CoreError::repository("unable to open database file"));
}

TEST(OpenDatabaseTest, RestoreStampsAreUtcToTheSecond) {
    EXPECT_EQ(restore_stamp(fixed_now), stamp);
    // Each field is zero-padded, so 23:59:09 on 31 December 2031 gives 20311231-235909.
    EXPECT_EQ(restore_stamp(std::chrono::sys_days{std::chrono::year{2031} / 12 / 31} + std::chrono::hours{23} +
                            std::chrono::minutes{59} + std::chrono::seconds{9}),
              "20311231-235909");
}

}  // namespace
}  // namespace shop::db
