// embed-assets DIST OUTPUT.cpp [--global-script FILE]...
// Writes the C++ table of the built interface in DIST. The output is replaced
// whole, so a failed run leaves no half table that the build would take as
// up to date.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/file_io.hpp"
#include "shell/embed/asset_table_builder.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::vector<fs::path> positional;
    std::vector<fs::path> global_scripts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--global-script" && i + 1 < args.size()) {
            global_scripts.emplace_back(args[++i]);
        } else if (args[i].starts_with("--")) {
            positional.clear();
            break;
        } else {
            positional.emplace_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        fmt::print(stderr, "usage: embed-assets DIST OUTPUT.cpp [--global-script FILE]...\n");
        return 2;
    }

    auto source = shop::shell::embed::build_table_source(positional[0], global_scripts);
    if (!source) {
        fmt::print(stderr, "embed-assets: {}\n", source.error());
        return 1;
    }
    if (auto written = shop::platform::replace_file(positional[1], *source); !written) {
        fmt::print(stderr, "embed-assets: {}\n", written.error().text);
        return 1;
    }
    return 0;
}
