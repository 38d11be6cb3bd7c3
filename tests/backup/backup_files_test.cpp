// Making, listing and pruning backups against real files: the copy is whole
// and consistent even with a sale recorded between its steps, a copy that
// fails part-way, a write that meets a full disk or a folder that will not
// sync leaves nothing listed, and the folder keeps the ten newest backups.
#include "backup/backup_files.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "backup/backup_test_support.hpp"
#include "backup/restore_staging.hpp"
#include "platform/failing_writer.hpp"

namespace shop::backup {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 2024-03-05 06:07:08 UTC
constexpr std::chrono::sys_seconds fixed_now{std::chrono::seconds{1709618828}};

// Each test gets a fresh temporary folder holding a live shop database opened as a shared
// connection, with backup options whose clock is fixed and whose waits are only added up.
class BackupFilesTest : public ::testing::Test {
protected:
    BackupFilesTest() {
        make_shop(live(), "Amina");
        auto opened = db::open_database(live());
        if (!opened) throw std::runtime_error(opened.error().message);
        connection_.emplace(std::move(*opened));
        options_.clock = clock_;
        // Retries pause through this hook, so no test sleeps and waited_ holds the total pause
        // requested.
        options_.wait = [this](std::chrono::milliseconds pause) { waited_ += pause; };
    }

    fs::path live() const { return folder_.path() / "harbek.sqlite"; }
    fs::path backups() const { return folder_.path() / "backups"; }

    // value() throws if the listing fails, so a failed listing cannot pass for an empty one.
    std::vector<std::string> listed_names() const {
        std::vector<std::string> names;
        const auto listed = list_backup_files(backups()).value();
        for (const auto& info : listed) names.push_back(info.file_name);
        return names;
    }

    TempFolder folder_;
    std::optional<db::SharedConnection> connection_;
    std::shared_ptr<shop::testing::FakeClock> clock_ = std::make_shared<shop::testing::FakeClock>(fixed_now);
    BackupOptions options_;
    std::chrono::milliseconds waited_{0};
};

TEST_F(BackupFilesTest, ABackupIsAWholeCopyNamedByItsTimeInUtc) {
    // 01:30 in a zone three hours ahead of UTC is 22:30 of the day before.
    const shop::testing::ScopedTimeZone zone("UTC-3");
    // The clock stands 90 minutes before midnight UTC, so the name reads 20240305-223000; a name
    // in local time would read 20240306-013000.
    clock_->set(std::chrono::sys_days{std::chrono::year{2024} / 3 / 6} + std::chrono::hours{-1} +
                std::chrono::minutes{-30});
    auto made = create_backup(*connection_, backups(), options_);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->filename(), "kyt-backup-20240305-223000.sqlite");
    EXPECT_EQ(shop_data_of(*made), expected_shop("Amina"));
    // Beyond equal data, the copy must pass the same check a restore applies to a chosen file, and
    // its listed size must match the file on disk.
    EXPECT_TRUE(check_chosen_backup(*made, folder_.path()));
    EXPECT_THAT(listed_names(), ElementsAre("kyt-backup-20240305-223000.sqlite"));
    EXPECT_EQ(list_backup_files(backups())->at(0).size_bytes, fs::file_size(*made));
}

TEST_F(BackupFilesTest, ASaleRecordedBetweenTwoStepsIsInTheCopy) {
    // One page a step, so the copy takes many steps; the lock is free between
    // them (a held lock would deadlock this hook).
    options_.pages_per_step = 1;
    // Capped at three so the remaining steps run untouched and the copy can finish.
    int sales = 0;
    options_.reached = [&](std::string_view step) {
        if (step != "pages copied" || sales == 3) return;
        ++sales;
        connection_->with_connection([&](db::Connection& c) {
            db::testing::exec(c, "INSERT INTO customers (name, phone) VALUES ('During " + std::to_string(sales) +
                                     "', '2')");
            return 0;
        });
    };
    auto made = create_backup(*connection_, backups(), options_);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(sales, 3);
    auto copy = db::testing::open_raw(*made);
    // All four rows, in id order, must be in the copy; a clean ledger check then shows it is
    // consistent as well as complete.
    EXPECT_THAT(db::testing::texts_of(copy, "SELECT name FROM customers ORDER BY id"),
                ElementsAre("Amina", "During 1", "During 2", "During 3"));
    EXPECT_EQ(ledger_issues(std::move(copy)), 0u);
}

TEST_F(BackupFilesTest, TwoBackupsInOneSecondAreBothKept) {
    // The clock never moves, so all three fall in the same second: the first takes the plain name
    // and later ones add -2 and -3 rather than overwriting it.
    auto first = create_backup(*connection_, backups(), options_);
    auto second = create_backup(*connection_, backups(), options_);
    auto third = create_backup(*connection_, backups(), options_);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), "kyt-backup-20240305-060708.sqlite");
    EXPECT_EQ(second->filename(), "kyt-backup-20240305-060708-2.sqlite");
    EXPECT_EQ(third->filename(), "kyt-backup-20240305-060708-3.sqlite");
    EXPECT_EQ(list_backup_files(backups())->size(), 3u);
}

TEST_F(BackupFilesTest, ACopyThatFailsPartWayLeavesNothingListed) {
    struct Case {
        const char* name;
        int fail_at_step;  // the step that answers `answer`, counted from 1
        int answer;
        const char* text;
    };
    const Case cases[] = {
        {"the first step fails", 1, SQLITE_IOERR, "disk I/O error"},
        {"a failure after three pages", 4, SQLITE_IOERR, "disk I/O error"},
        {"the disk fills during the copy", 2, SQLITE_FULL, "database or disk is full"},
        {"the engine runs out of memory", 3, SQLITE_NOMEM, "out of memory"},
    };
    // One page a step makes the copy long enough that the fourth step still falls in the middle of
    // it.
    options_.pages_per_step = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int steps = 0;
        // Replaces sqlite3_backup_step: the chosen call answers the error code without copying,
        // and every other call copies for real. steps is declared inside the loop, so each case
        // counts from zero.
        options_.step = [&](sqlite3_backup* b, int pages) {
            return ++steps == c.fail_at_step ? c.answer : sqlite3_backup_step(b, pages);
        };
        auto made = create_backup(*connection_, backups(), options_);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), c.text);
        // names_in sees hidden temporary files too and returns empty for a folder never made, so
        // this rules out leftovers, not only listed backups.
        EXPECT_THAT(names_in(backups()), IsEmpty());
    }
}

TEST_F(BackupFilesTest, AWriteThatFailsLeavesNothingInTheFolder) {
    for (const auto& fault : platform::testing::write_faults()) {
        SCOPED_TRACE(fault.name);
        options_.seam = platform::testing::failing_seam(fault);
        auto made = create_backup(*connection_, backups(), options_);
        ASSERT_FALSE(made);
        EXPECT_THAT(made.error(), ::testing::HasSubstr(platform::testing::fault_text(fault)));
        EXPECT_THAT(names_in(backups()), IsEmpty());
    }
    // A large write that meets a full disk half-way.
    options_.seam = platform::testing::failing_seam({.name = "full", .bytes_before_failure = 20'000});
    EXPECT_FALSE(create_backup(*connection_, backups(), options_));
    EXPECT_THAT(names_in(backups()), IsEmpty());
}

TEST_F(BackupFilesTest, AFolderThatWillNotSyncAfterTheLinkLeavesNoBackup) {
    const std::string name = "kyt-backup-20240305-060708.sqlite";
    std::set<std::string> named_at_sync;
    // Records what the folder holds when it is synced, then fails as EIO would, which gives the
    // "Input/output error" text.
    options_.sync_folder = [&](const fs::path& folder) {
        named_at_sync = names_in(folder);
        return platform::testing::io_failure();
    };
    auto made = create_backup(*connection_, backups(), options_);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "cannot write " + (backups() / name).string() + ": Input/output error");
    // The copy had its backup's name when the sync failed, and has it no more.
    EXPECT_EQ(named_at_sync, std::set<std::string>{name});
    EXPECT_THAT(names_in(backups()), IsEmpty());
}

TEST_F(BackupFilesTest, ABusyEngineIsAskedAgainForFiveSecondsThenTheBackupFails) {
    int busy_answers = 0;
    options_.step = [&](sqlite3_backup* b, int pages) {
        // Post-decrement: with busy_answers at 3 the engine answers busy three times, then copies
        // normally.
        return busy_answers-- > 0 ? SQLITE_BUSY : sqlite3_backup_step(b, pages);
    };
    busy_answers = 3;
    ASSERT_TRUE(create_backup(*connection_, backups(), options_));
    // Three busy answers cost 150 ms, 50 ms a wait.
    EXPECT_EQ(waited_, std::chrono::milliseconds(150));

    waited_ = {};
    // Locked is retried like busy; answered every time, it uses up the five-second budget, 100
    // waits at 50 ms each.
    options_.step = [](sqlite3_backup*, int) { return SQLITE_LOCKED; };
    auto made = create_backup(*connection_, backups(), options_);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "database table is locked");
    EXPECT_EQ(waited_, std::chrono::milliseconds(5000));
    // Only the backup from the first run is there; the failed one adds nothing.
    EXPECT_EQ(list_backup_files(backups())->size(), 1u);
}

TEST_F(BackupFilesTest, AFolderThatCannotBeMadeIsTheFailure) {
    // A regular file stands where the folder must be made, so creating the folder fails with
    // ENOTDIR.
    write_text(backups(), "a file where the folder should be");
    auto made = create_backup(*connection_, backups(), options_);
    ASSERT_FALSE(made);
    EXPECT_THAT(made.error(), ::testing::HasSubstr("Not a directory"));
}

// No database here: files are placed by hand with chosen modification times, so listing and
// pruning are exercised alone.
class BackupFolderTest : public ::testing::Test {
protected:
    fs::path folder() const { return folder_.path(); }

    // A file with its modification time set to `seconds` and `nanoseconds` after the epoch.
    void place(const std::string& name, std::int64_t seconds, long nanoseconds = 0, const std::string& text = "x") {
        write_text(folder() / name, text);
        const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                   {static_cast<time_t>(seconds), nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder() / name).c_str(), times, 0), 0);
    }

    TempFolder folder_;
};

TEST_F(BackupFolderTest, ListsEverySqliteFileNewestWriteFirstWithItsSizeAndTime) {
    // 2024-03-05 10:20:30 UTC
    constexpr std::int64_t base = 1709634030;
    // Only names ending exactly in lowercase .sqlite are listed, directories among them; the
    // uppercase suffix, a bare "sqlite", the hidden .tmp and the .part file are not.
    place("kyt-backup-20240305-102030.sqlite", base, 500'000'000, "12345");
    place("copy.sqlite", base + 60);
    place("notes.txt", base + 120);
    place("old.SQLITE", base + 120);
    place("sqlite", base + 120);
    place(".kyt-backup-20240305-102030.sqlite.1a2b3c4d.tmp", base + 120);
    place("kyt-backup-20240305-102030.sqlite.part", base + 120);
    fs::create_directory(folder() / "inner.sqlite");

    auto listed = list_backup_files(folder()).value();
    ASSERT_EQ(listed.size(), 3u);
    // Sizes are byte counts: "x" is 1 and "12345" is 5; the half second shows as .500.
    EXPECT_EQ(listed[1], (BackupInfo{"copy.sqlite", "2024-03-05T10:21:30+00:00", 1}));
    EXPECT_EQ(listed[2], (BackupInfo{"kyt-backup-20240305-102030.sqlite", "2024-03-05T10:20:30.500+00:00", 5}));
    // The directory carries the real current time, newer than every placed time, so it sorts first
    // and only its name is checked.
    EXPECT_EQ(listed[0].file_name, "inner.sqlite");
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_THAT(list_backup_files(folder() / "missing").value(), IsEmpty());
    // A folder that cannot be read is a failure, not an empty list.
    auto unreadable = list_backup_files(folder() / "notes.txt");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "cannot read " + (folder() / "notes.txt").string() + ": Not a directory");
}

TEST(BackupTimeTextTest, TheFractionIsTheShortestExactOne) {
    struct Case {
        long nanoseconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "2024-03-05T10:20:30+00:00"},
        {500'000'000, "2024-03-05T10:20:30.500+00:00"},
        {123'456'000, "2024-03-05T10:20:30.123456+00:00"},
        {123'456'700, "2024-03-05T10:20:30.123456700+00:00"},
        {100, "2024-03-05T10:20:30.000000100+00:00"},
        {1'000, "2024-03-05T10:20:30.000001+00:00"},
    };
    // The fraction keeps 0, 3, 6 or 9 digits, the fewest that show the nanoseconds exactly:
    // 123456700 needs all nine, 1000 needs six (.000001), and 0 needs none.
    for (const auto& c : cases) EXPECT_EQ(time_text(1709634030, c.nanoseconds), c.text) << c.nanoseconds;
}

TEST_F(BackupFolderTest, TheTenNewestBackupsByTheirNamesAreKept) {
    // Written in the reverse order of their names, so a prune by write time
    // would keep the wrong ones.
    for (int day = 1; day <= 11; ++day) {
        // Modification times fall as the day rises, so the first day's file is the newest written
        // and the eleventh the oldest.
        place(fmt::format("kyt-backup-202403{:02}-120000.sqlite", day), 1'800'000'000 - day);
    }
    // Twelve backup names in all; the two of the first day have the oldest names, so they are the
    // ones removed.
    place("kyt-backup-20240301-120000-2.sqlite", 1);
    place("copy.sqlite", 0);
    place("notes.txt", 0);
    place("old.SQLITE", 0);
    prune_backups(folder());

    // copy.sqlite survives although it would be listed, so pruning counts only files named like
    // backups.
    std::set<std::string> expected{"copy.sqlite", "notes.txt", "old.SQLITE"};
    for (int day = 2; day <= 11; ++day) expected.insert(fmt::format("kyt-backup-202403{:02}-120000.sqlite", day));
    EXPECT_EQ(names_in(folder()), expected);

    // The backup just made stays even when its name is older than the rest
    // (a clock set back).
    place("kyt-backup-20200101-000000.sqlite", 2);
    // Naming the just-made file exempts it; of the other ten, the oldest name goes, so the count
    // stays at thirteen.
    prune_backups(folder(), folder() / "kyt-backup-20200101-000000.sqlite");
    EXPECT_TRUE(names_in(folder()).contains("kyt-backup-20200101-000000.sqlite"));
    EXPECT_FALSE(names_in(folder()).contains("kyt-backup-20240302-120000.sqlite"));
    EXPECT_EQ(names_in(folder()).size(), expected.size());

    prune_backups(folder() / "missing");
    EXPECT_FALSE(fs::exists(folder() / "missing"));
}

TEST_F(BackupFilesTest, ElevenBackupsMadeOneAfterAnotherKeepTen) {
    for (int i = 0; i < 11; ++i) {
        auto made = create_backup(*connection_, backups(), options_);
        ASSERT_TRUE(made) << made.error();
        prune_backups(backups(), *made);
        // Names run from 060708 to 060718, a second apart; after the eleventh prune only the first
        // is gone.
        clock_->advance(std::chrono::seconds(1));
    }
    auto listed = listed_names();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_FALSE(fs::exists(backups() / "kyt-backup-20240305-060708.sqlite"));
    EXPECT_TRUE(fs::exists(backups() / "kyt-backup-20240305-060718.sqlite"));
}

}  // namespace
}  // namespace shop::backup
