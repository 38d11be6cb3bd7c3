// The leftovers of a crash in the middle of a backup or a restore check are
// removed at the next start; every file under its own name stays.
#include "backup/leftovers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup_test_support.hpp"

namespace shop::backup {
namespace {

using namespace testing;

TEST(InterruptedLeftovers, OnlyTheProgramsOwnTemporaryFilesAndCheckFoldersGo) {
    TempFolder folder;
    const fs::path data = folder.path();
    const fs::path backups = data / "backups";
    fs::create_directories(backups);
    fs::create_directories(data / ".restore-check-Ab12Cd");
    write_text(data / ".restore-check-Ab12Cd" / "copy.sqlite", "half a copy");
    const std::vector<std::string> leftovers{
        "backups/.kyt-backup-20240305-060708.sqlite.1a2b3c4d.tmp",
        ".pending_restore.sqlite.part.0badf00d.tmp",
        ".terminal_config.json.00c0ffee.tmp",
    };
    // What stays: the database and its companions, backups, a staged restore
    // and a swap under way, and names the program does not make.
    const std::vector<std::string> kept{
        "harbek.sqlite",
        "harbek.sqlite-wal",
        "harbek.before-restore-20240305-060708.sqlite",
        "pending_restore.sqlite",
        "pending_restore.swap",
        "pending_restore.sqlite.part",
        "notes.tmp",
        ".hidden.tmp",
        ".kyt-backup.sqlite.NOTHEXXX.tmp",
        "backups/kyt-backup-20240305-060708.sqlite",
        "backups/copy.sqlite",
        "backups/.kyt-backup-20240305-060708.sqlite.1a2b3c4d.tmp.sqlite",
    };
    for (const auto& name : leftovers) write_text(data / name, "left");
    for (const auto& name : kept) write_text(data / name, "kept");
    fs::create_directories(data / ".restore-check-folder-of-the-user");

    const auto removed = remove_interrupted_leftovers(data);

    std::vector<fs::path> expected{data / ".restore-check-Ab12Cd"};
    for (const auto& name : leftovers) expected.push_back(data / name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const auto& path : expected) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& name : kept) EXPECT_EQ(bytes_of(data / name), "kept") << name;
    EXPECT_TRUE(fs::exists(data / ".restore-check-folder-of-the-user"));
    // Nothing left the second time.
    EXPECT_THAT(remove_interrupted_leftovers(data), ::testing::IsEmpty());
}

}  // namespace
}  // namespace shop::backup
