// Reading an export back as another spreadsheet program would: the bytes go
// to a file that openpyxl opens, and its view of the first sheet comes back
// as rows of texts, a missing cell as none and any cell that is not text as
// a "<type:value>" text that no expected text matches.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/db_test_support.hpp"
#include "json/value.hpp"
#include "platform/file_io.hpp"

namespace shop::spreadsheet::testing {

// A row as read back, trailing missing cells dropped, so a blank row is {}.
using Row = std::vector<std::optional<std::string>>;
inline constexpr std::nullopt_t no_cell = std::nullopt;

struct ReadBack {
    std::vector<std::string> sheets;
    std::vector<Row> rows;
    std::vector<std::optional<double>> widths;  // per column from A; none where the file sets none
};

inline std::string run_and_capture(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    if (::pclose(pipe) != 0) throw std::runtime_error(fmt::format("{} failed: {}", command, output));
    return output;
}

inline ReadBack read_back_file(const std::filesystem::path& file) {
    const std::string output =
        run_and_capture(fmt::format("'{}' '{}' '{}' 2>&1", PYTHON3_PATH, READ_WORKBOOK_SCRIPT, file.string()));
    auto parsed = json::parse(output);
    if (!parsed) throw std::runtime_error("openpyxl's view is not JSON: " + output);
    ReadBack view;
    for (const auto& name : parsed->find("sheets")->as_array()) view.sheets.push_back(name.as_string());
    for (const auto& cells : parsed->find("rows")->as_array()) {
        Row row;
        for (const auto& cell : cells.as_array()) {
            row.push_back(cell.is_null() ? std::nullopt : std::optional<std::string>(cell.as_string()));
        }
        while (!row.empty() && !row.back()) row.pop_back();
        view.rows.push_back(std::move(row));
    }
    for (const auto& width : parsed->find("widths")->as_array()) {
        if (width.is_null()) view.widths.emplace_back();
        else view.widths.emplace_back(width.is_float() ? width.as_float() : static_cast<double>(width.as_uint()));
    }
    return view;
}

inline ReadBack read_back(const std::string& bytes) {
    const db::testing::TempFolder folder;
    const auto file = folder.path() / "export.xlsx";
    if (!platform::replace_file(file, bytes)) throw std::runtime_error("cannot write " + file.string());
    return read_back_file(file);
}

}  // namespace shop::spreadsheet::testing
