// The record of the paths the dialogs of a run returned.
#include "commands/file_dialogs.hpp"

#include <gtest/gtest.h>

namespace shop::commands {
namespace {

TEST(AdmittedPaths, OnlyAbsolutePathsOnceAdmitted) {
    AdmittedPaths paths;
    EXPECT_FALSE(paths.admitted("/tmp/a.xlsx"));
    paths.admit("/tmp/a.xlsx");
    EXPECT_TRUE(paths.admitted("/tmp/a.xlsx"));
    EXPECT_TRUE(paths.admitted("/tmp/./x/../a.xlsx"));
    EXPECT_FALSE(paths.admitted("/tmp/A.xlsx"));
    EXPECT_FALSE(paths.admitted("a.xlsx"));
    EXPECT_FALSE(paths.admitted("/tmp"));
}

}  // namespace
}  // namespace shop::commands
