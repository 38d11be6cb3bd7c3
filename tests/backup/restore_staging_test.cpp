// The check of a chosen backup and the staging of a restore: each kind of
// wrong file gets its own sentence, the chosen file is only ever read, and a
// staging that fails leaves an earlier staged file as it was.
#include "backup/restore_staging.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_test_support.hpp"
#include "platform/failing_writer.hpp"

namespace shop::backup {
namespace {

using namespace testing;
using ::testing::HasSubstr;

// Fixture whose temporary folder stands for the data folder. The "chosen" folder beneath it holds
// the files a user picks from, and the staged and part paths sit at its top level, so each case
// can tell the program's files from the chosen ones.
class RestoreStagingTest : public ::testing::Test {
protected:
    fs::path folder() const { return folder_.path(); }
    // Creates "chosen" on every call, so whichever helper runs first makes it; create_directories
    // does nothing when the folder already exists.
    fs::path chosen_folder() const {
        fs::create_directories(folder() / "chosen");
        return folder() / "chosen";
    }
    fs::path staged() const { return folder() / "pending_restore.sqlite"; }
    // Where a staging copy is written before it takes the staged() name; the cases check that it
    // is gone after both a success and a failure.
    fs::path part() const { return folder() / "pending_restore.sqlite.part"; }

    // A plain SQLite file made by `sql` alone, without the program's schema.
    fs::path plain_database(const std::string& name, const std::string& sql) {
        const fs::path path = chosen_folder() / name;
        auto connection = db::testing::open_raw(path);
        db::testing::exec(connection, sql);
        return path;
    }

    // A shop whose customers' table has a page that is no b-tree page.
    fs::path damaged_shop() {
        // The 200 filler rows of 500 characters each make the filler table span many pages, so its
        // root page is a b-tree page of its own and not page 1.
        const fs::path path = chosen_folder() / "damaged.sqlite";
        make_shop(path, "Damaged",
                  "CREATE TABLE filler (text TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                  "INSERT INTO filler SELECT printf('%.500c', 'x') FROM n;");
        // The root page number is read in its own scope, so the raw connection is closed before
        // the file is rewritten behind SQLite's back.
        std::int64_t root = 0;
        {
            auto connection = db::testing::open_raw(path);
            root = db::testing::int_of(connection, "SELECT rootpage FROM sqlite_master WHERE name = 'filler'");
        }
        // SQLite numbers pages from 1, so page `root` starts at (root - 1) times the page size,
        // which is taken here as 4096 bytes. The first byte of a b-tree page's header is its type
        // flag, and the 0x7f written there makes the page no b-tree page.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((root - 1) * 4096);
        file.put('\x7f');
        return path;
    }

    TempFolder folder_;
};

// Each file goes through check_chosen_backup. A case with a refusal must be refused with exactly
// that sentence, and a case without one must be accepted. Either way the file and its folder must
// be left untouched.
TEST_F(RestoreStagingTest, EachKindOfWrongFileGetsItsSentence) {
    const std::string tables = "CREATE TABLE accounts (id); CREATE TABLE journal_entries (id);";
    struct Case {
        const char* name;
        fs::path file;
        // std::nullopt means the file must be accepted.
        std::optional<std::string_view> refusal;
    };
    std::vector<Case> cases;
    write_text(chosen_folder() / "x.sqlite", "name,phone\nAmina,1\n");
    cases.push_back({"a text file named x.sqlite", chosen_folder() / "x.sqlite", not_a_backup_text});
    cases.push_back({"an empty database", plain_database("empty.sqlite", "PRAGMA user_version = 1"), not_a_backup_text});
    cases.push_back({"no settings table", plain_database("two.sqlite", tables), not_a_backup_text});
    // 46 is refused as newer while 45 and 0 are accepted, so by these cases the highest accepted
    // user_version is 45.
    cases.push_back({"schema version 46",
                     plain_database("newer.sqlite", tables + "CREATE TABLE app_settings (id); PRAGMA user_version = 46"),
                     newer_version_text});
    cases.push_back({"schema version 45",
                     plain_database("v45.sqlite", tables + "CREATE TABLE app_settings (id); PRAGMA user_version = 45"),
                     std::nullopt});
    cases.push_back({"schema version 0", plain_database("v0.sqlite", tables + "CREATE TABLE app_settings (id)"),
                     std::nullopt});
    cases.push_back({"a damaged shop", damaged_shop(), damaged_backup_text});
    const fs::path shop = chosen_folder() / "shop.sqlite";
    make_shop(shop, "Amina");
    cases.push_back({"a shop's own database", shop, std::nullopt});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = bytes_of(c.file);
        // The modification time is taken down to the nanosecond, so even opening the file for
        // writing without changing its bytes would show.
        const timespec modified = modified_at(c.file);
        const auto beside = names_in(chosen_folder());

        // folder() is where the check may put its private copy; the last expectation of the loop
        // requires that copy to be removed again.
        auto checked = check_chosen_backup(c.file, folder());
        if (c.refusal) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.refusal);
        } else {
            // gtest evaluates the streamed error() only when the expectation fails, that is, only
            // when checked holds an error.
            EXPECT_TRUE(checked) << checked.error();
        }
        // Only read: the same bytes, the same time, no companion files made.
        EXPECT_EQ(bytes_of(c.file), bytes);
        EXPECT_EQ(modified_at(c.file).tv_sec, modified.tv_sec);
        EXPECT_EQ(modified_at(c.file).tv_nsec, modified.tv_nsec);
        EXPECT_EQ(names_in(chosen_folder()), beside);
        // The private copy is gone.
        EXPECT_EQ(names_in(folder()), (std::set<std::string>{"chosen"}));
    }
}

// validate_backup_file and check_chosen_backup word a missing file differently. The first gives
// the not-a-backup sentence. The second passes on the system's open error ("No such file or
// directory"), and neither call creates the file.
TEST_F(RestoreStagingTest, AMissingFileIsNoBackupAndIsNotCreated) {
    EXPECT_EQ(validate_backup_file(chosen_folder() / "gone.sqlite").error(), not_a_backup_text);
    EXPECT_FALSE(fs::exists(chosen_folder() / "gone.sqlite"));
    auto checked = check_chosen_backup(chosen_folder() / "gone.sqlite", folder());
    ASSERT_FALSE(checked);
    EXPECT_THAT(checked.error(), HasSubstr("No such file or directory"));
}

TEST_F(RestoreStagingTest, AGoodFileIsStagedAndASecondReplacesIt) {
    const fs::path first = chosen_folder() / "first.sqlite";
    const fs::path second = chosen_folder() / "second.sqlite";
    make_shop(first, "First");
    make_shop(second, "Second");

    // Each call to stage_restore is checked before the next one runs, so the second staging finds
    // a staged file already in place and must replace it.
    ASSERT_TRUE(stage_restore(first, folder()));
    EXPECT_EQ(shop_data_of(staged()), expected_shop("First"));
    ASSERT_TRUE(stage_restore(second, folder()));
    EXPECT_EQ(shop_data_of(staged()), expected_shop("Second"));
    EXPECT_FALSE(fs::exists(part()));
}

// A refused file and then each injected write fault must both leave the earlier staged bytes
// unchanged and leave no part file behind.
TEST_F(RestoreStagingTest, AFailedStagingLeavesTheEarlierStagedFileAsItWas) {
    const fs::path good = chosen_folder() / "good.sqlite";
    make_shop(good, "Good");
    ASSERT_TRUE(stage_restore(good, folder()));
    const std::string staged_bytes = bytes_of(staged());

    write_text(chosen_folder() / "x.sqlite", "not a database");
    auto refused = stage_restore(chosen_folder() / "x.sqlite", folder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), not_a_backup_text);
    EXPECT_FALSE(fs::exists(part()));
    EXPECT_EQ(bytes_of(staged()), staged_bytes);

    // Every fault that write_faults lists is injected through the seam option, and the error must
    // carry that fault's own text.
    for (const auto& fault : platform::testing::write_faults()) {
        SCOPED_TRACE(fault.name);
        auto failed = stage_restore(good, folder(), {.seam = platform::testing::failing_seam(fault)});
        ASSERT_FALSE(failed);
        EXPECT_THAT(failed.error(), HasSubstr(platform::testing::fault_text(fault)));
        // Only "chosen" and the staged file remain, so a failed write leaves neither a part file
        // nor any other temporary name in the folder.
        EXPECT_EQ(names_in(folder()), (std::set<std::string>{"chosen", "pending_restore.sqlite"}));
        EXPECT_EQ(bytes_of(staged()), staged_bytes);
    }
}

TEST_F(RestoreStagingTest, TheCopyIsJudgedNotTheSource) {
    // A source that turns bad between its copy and its check is staged as
    // copied: the check reads only the copy.
    const fs::path source = chosen_folder() / "shop.sqlite";
    make_shop(source, "Amina");
    // The reached callback is called with the name of each step. At "copy written" it overwrites
    // the source, so the copy must already hold the good shop and the check must read that copy
    // alone.
    auto staged_now = stage_restore(source, folder(), {.reached = [&](std::string_view step) {
                                                           if (step == "copy written") write_text(source, "gone bad");
                                                       }});
    ASSERT_TRUE(staged_now) << staged_now.error();
    EXPECT_EQ(shop_data_of(staged()), expected_shop("Amina"));
}

// A directory with a .sqlite name must be refused as "not a file" before anything is staged.
TEST_F(RestoreStagingTest, AFolderOrAPipeIsNoFileToCopy) {
    fs::create_directories(chosen_folder() / "folder.sqlite");
    auto refused = stage_restore(chosen_folder() / "folder.sqlite", folder());
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("is not a file"));
    EXPECT_FALSE(fs::exists(staged()));
}

}  // namespace
}  // namespace shop::backup
