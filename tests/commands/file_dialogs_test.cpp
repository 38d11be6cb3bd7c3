// The record of the paths the dialogs of a run returned: a path is admitted
// as the system would open it, so dots and symbolic links cannot lead a path
// the page sends out of the place the user chose.
#include "commands/file_dialogs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "db/db_test_support.hpp"

namespace shop::commands {
namespace {

namespace fs = std::filesystem;

class AdmittedPathsTest : public ::testing::Test {
protected:
    AdmittedPathsTest() {
        fs::create_directories(chosen());
        fs::create_directories(elsewhere() / "inner");
        // A link in the chosen folder to a folder outside it.
        fs::create_directory_symlink(elsewhere() / "inner", chosen() / "link");
    }

    fs::path root() const { return fs::weakly_canonical(folder_.path()); }
    fs::path chosen() const { return root() / "chosen"; }
    fs::path elsewhere() const { return root() / "elsewhere"; }

    db::testing::TempFolder folder_;
    AdmittedPaths paths_;
};

TEST_F(AdmittedPathsTest, OnlyAbsolutePathsOnceAdmitted) {
    const fs::path file = chosen() / "a.xlsx";
    EXPECT_FALSE(paths_.admitted(file));
    paths_.admit(file);
    EXPECT_EQ(paths_.admitted(file), file);
    // Dots that the system folds the same way lead to the same file.
    EXPECT_EQ(paths_.admitted(chosen() / "." / "x" / ".." / "a.xlsx"), file);
    EXPECT_FALSE(paths_.admitted(chosen() / "A.xlsx"));
    EXPECT_FALSE(paths_.admitted("a.xlsx"));
    EXPECT_FALSE(paths_.admitted(chosen()));
}

TEST_F(AdmittedPathsTest, ALinkCannotLeadOutOfTheChosenFolder) {
    paths_.admit(chosen() / "a.xlsx");
    // Folded by its text this is chosen/a.xlsx, but the system goes through
    // the link and opens elsewhere/a.xlsx.
    const fs::path through_link = chosen() / "link" / ".." / "a.xlsx";
    EXPECT_EQ(through_link.lexically_normal(), chosen() / "a.xlsx");
    EXPECT_FALSE(paths_.admitted(through_link));

    // A path chosen through a link is admitted as the file it reaches, and
    // that resolved path is the one to open.
    paths_.admit(chosen() / "link" / "b.xlsx");
    EXPECT_EQ(paths_.admitted(chosen() / "link" / "b.xlsx"), elsewhere() / "inner" / "b.xlsx");
    EXPECT_EQ(paths_.admitted(elsewhere() / "inner" / "b.xlsx"), elsewhere() / "inner" / "b.xlsx");
    // The link turned to another folder afterwards no longer leads to it.
    fs::remove(chosen() / "link");
    fs::create_directory_symlink(elsewhere(), chosen() / "link");
    EXPECT_FALSE(paths_.admitted(chosen() / "link" / "b.xlsx"));
}

}  // namespace
}  // namespace shop::commands
