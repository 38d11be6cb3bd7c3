// The workbook form that every export shares: one worksheet with the writer's
// default name, Sheet1; the header texts in row 1 and one row per record
// after it; text cells only, never numbers or formulas, so an amount, a
// quantity or a name that begins with "=" reads back exactly as written; each
// column as wide as its widest text. The workbook is built whole before any
// file is touched, so a refused cell never leaves half an export on disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/error.hpp"
#include "platform/file_io.hpp"

namespace shop::spreadsheet {

class TextWorkbook {
public:
    explicit TextWorkbook(std::span<const std::string_view> header);
    ~TextWorkbook();
    TextWorkbook(const TextWorkbook&) = delete;
    TextWorkbook& operator=(const TextWorkbook&) = delete;
    TextWorkbook(TextWorkbook&&) = delete;
    TextWorkbook& operator=(TextWorkbook&&) = delete;

    // The next row, from column A. An empty text writes no cell, so an absent
    // value leaves its cell out of the file rather than holding "". The first
    // cell the writer refuses ends the workbook: later rows are dropped and
    // finish() answers that refusal as a repository error in the writer's
    // words ("String exceeds Excel's limit of 32,767 characters.").
    void add_row(std::span<const std::string_view> cells);

    // Fits the column widths, closes the workbook and answers the complete
    // xlsx file. Call it once.
    Result<std::string> finish();

private:
    struct Writer;
    void write_row(std::span<const std::string_view> cells);

    std::unique_ptr<Writer> writer_;
    std::vector<std::size_t> widest_;  // characters of the widest text per column
    std::size_t next_row_ = 0;
};

// The file form of every export: the bytes replace the file at `path` through
// the file module (a temporary file beside it, flushed, renamed over it). An
// error of the build comes back unchanged and nothing is touched; a failed
// write is a repository error with the file module's text and leaves the
// target as it was. `options` is the tests' way in.
Result<void> write_workbook_file(const Result<std::string>& workbook, const std::filesystem::path& path,
                                 const platform::ReplaceOptions& options = {});

}  // namespace shop::spreadsheet
