// Which addresses belong to the program's own pages: only those may use the
// command channel and the shell operations.
#include "shell/app_configuration.hpp"

#include <gtest/gtest.h>

namespace shop::shell {
namespace {

TEST(ProgramPages, OnlyTheProgramsOwnOriginCounts) {
    struct Case {
        std::string_view address;
        bool program;
    };
    const Case cases[] = {
        {"app://localhost/", true},
        {"app://localhost/pos", true},
        {"app://localhost/settings?tab=backup#top", true},
        {"app://localhost", false},
        {"app://localhost.evil.example/", false},
        {"app://localhostx/", false},
        {"app://localhost:8080/", false},
        {"app://other/", false},
        {"http://localhost/", false},
        {"asset://localhost/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [address, program] : cases) {
        EXPECT_EQ(is_program_page(address), program) << address;
    }
    EXPECT_EQ(path_at_origin("asset://localhost/%2Fdata%2Flogo.png", "asset://localhost"), "/%2Fdata%2Flogo.png");
}

TEST(ProgramPages, TheConfiguredStartAddressIsAProgramPage) {
    const auto configuration = build_app_configuration();
    EXPECT_TRUE(is_program_page(configuration.start_address));
    EXPECT_EQ(configuration.version, "0.1.21");
}

}  // namespace
}  // namespace shop::shell
