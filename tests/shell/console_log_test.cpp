// Which values of the log variable are filter directives and which are
// reported as not parsing.
#include "shell/console_log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shop::shell {
namespace {

// Level names match regardless of case, warn/warning and err/error are both accepted, empty
// entries between commas are skipped, and spaces around entries or around '=' are ignored.
TEST(LogFilter, DirectivesThatParse) {
    for (const std::string_view directives :
         {"info", "debug", "TRACE", "warn", "warning", "err", "error", "critical", "off", "off,Gtk=debug",
          "WebKit=warn, GLib-GObject = error", "info,,", " debug "}) {
        EXPECT_EQ(log_filter_problem(directives), std::nullopt) << directives;
    }
}

TEST(LogFilter, DirectivesThatDoNot) {
    struct Case {
        std::string directives;
        std::string problem;
    };
    // "Gtk=" reports an empty level, and "=debug" has a level but no target. "gtk::webkit" is read
    // as a bare level. 513 characters exceed the 512 cap.
    const Case cases[] = {
        {"verbose", "`verbose` is not a log level"},
        {"info,Gtk=loud", "`loud` is not a log level"},
        {"Gtk=", "`` is not a log level"},
        {"=debug", "`=debug` names no target"},
        {"gtk::webkit", "`gtk::webkit` is not a log level"},
        {std::string(513, 'a'), "longer than 512 characters"},
    };
    for (const auto& [directives, problem] : cases) {
        EXPECT_EQ(log_filter_problem(directives), problem) << directives;
    }
}

}  // namespace
}  // namespace shop::shell
