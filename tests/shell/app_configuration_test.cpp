// Which addresses belong to the program's own pages: only those may use the
// command channel and the shell operations; and the size the window opens at.
#include "shell/app_configuration.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace shop::shell {
namespace {

// Only the exact origin followed by '/' counts. A missing slash, a longer host, a port, another
// host or another scheme all fail.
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
    // The origin is stripped and the rest comes back still percent-encoded, without decoding.
    EXPECT_EQ(path_at_origin("asset://localhost/%2Fdata%2Flogo.png", "asset://localhost"), "/%2Fdata%2Flogo.png");
}

TEST(ProgramPages, TheConfiguredStartAddressIsAProgramPage) {
    const auto configuration = build_app_configuration();
    EXPECT_TRUE(is_program_page(configuration.start_address));
    // The command channel tests expect this same version string from get_app_version.
    EXPECT_EQ(configuration.version, "0.1.21");
}

TEST(WindowOpeningSize, TheConfiguredSizeShrinksToTheWorkAreaButNotBelowTheMinimum) {
    const WindowConfiguration window;  // 1920×1080, at least 800×600
    struct Case {
        const char* screen;
        std::optional<WindowSize> work_area;
        WindowSize expected;
    };
    // Each dimension is handled on its own. Portrait: the width shrinks to 1080 and the height
    // stays at the configured 1080 although more room exists. Narrow but tall: the width rises to
    // the 800 minimum, past the work area, while the height shrinks to 1000.
    const Case cases[] = {
        {"no monitor known", std::nullopt, {1920, 1080}},
        {"a 4K monitor", WindowSize{3840, 2112}, {1920, 1080}},
        {"exactly full HD", WindowSize{1920, 1080}, {1920, 1080}},
        {"full HD less a panel", WindowSize{1920, 1053}, {1920, 1053}},
        {"a 1366×768 laptop less its panel", WindowSize{1366, 741}, {1366, 741}},
        {"a portrait monitor", WindowSize{1080, 1890}, {1080, 1080}},
        {"smaller than the minimum", WindowSize{640, 480}, {800, 600}},
        {"narrow but tall", WindowSize{700, 1000}, {800, 1000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opening_size(window, c.work_area), c.expected) << c.screen;
    }
}

}  // namespace
}  // namespace shop::shell
