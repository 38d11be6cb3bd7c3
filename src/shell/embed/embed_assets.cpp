// embed-assets DIST OUTPUT.cpp [--global-script FILE]...
// Writes the C++ table of the built interface in DIST. The output is written
// under a temporary name and renamed, so a failed run leaves no half table
// that the build would take as up to date.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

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
    const fs::path& output = positional[1];
    fs::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *source;
        out.flush();
        if (!out) {
            fmt::print(stderr, "embed-assets: cannot write {}\n", temporary.string());
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return 1;
        }
    }
    std::error_code error;
    fs::rename(temporary, output, error);
    if (error) {
        fmt::print(stderr, "embed-assets: cannot rename {} to {}: {}\n", temporary.string(), output.string(),
                   error.message());
        fs::remove(temporary, error);
        return 1;
    }
    return 0;
}
