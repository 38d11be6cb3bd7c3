#include "spreadsheet/xlsx_export.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "domain/text.hpp"

namespace shop::spreadsheet {
namespace {

// Excel holds a column at most this many characters wide.
constexpr double widest_column = 255;

CoreError writer_error(lxw_error error) { return CoreError::repository(lxw_strerror(error)); }

}  // namespace

// The writer of this libxlsxwriter names its output by path and writes it
// only when the workbook closes. The path is that of an anonymous file in
// memory, so the byte form never puts the workbook on disk and nothing is
// left behind however the export ends.
struct TextWorkbook::Writer {
    platform::FileDescriptor memory;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::optional<CoreError> failure;
    std::string cell;  // the C API's copy of one text, with its terminating NUL

    Writer() {
        memory = platform::FileDescriptor(::memfd_create("workbook.xlsx", MFD_CLOEXEC));
        if (!memory.is_open()) {
            failure = CoreError::repository(platform::last_system_error().message());
            return;
        }
        const std::string path = fmt::format("/proc/self/fd/{}", memory.get());
        // Rows go out as they are written, as inline texts: the exports write
        // row by row in order, and a shared-string table of a large list
        // costs more time and memory than it saves in the file.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook = workbook_new_opt(path.c_str(), &options);
        if (workbook != nullptr) sheet = workbook_add_worksheet(workbook, nullptr);
        if (sheet == nullptr) failure = writer_error(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }

    ~Writer() {
        // A workbook that never closed is dropped without being written.
        if (workbook != nullptr) lxw_workbook_free(workbook);
    }

    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

TextWorkbook::TextWorkbook(std::span<const std::string_view> header) : writer_(std::make_unique<Writer>()) {
    write_row(header);
}

TextWorkbook::~TextWorkbook() = default;

void TextWorkbook::add_row(std::span<const std::string_view> cells) { write_row(cells); }

void TextWorkbook::write_row(std::span<const std::string_view> cells) {
    Writer& writer = *writer_;
    if (writer.failure) return;
    // Past the sheet's last row the writer refuses the cell itself; the index
    // is held there so that it never wraps round to a row that exists.
    const auto row = static_cast<lxw_row_t>(std::min<std::size_t>(next_row_++, LXW_ROW_MAX));
    if (widest_.size() < cells.size()) widest_.resize(cells.size(), 0);
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const std::string_view text = cells[column];
        if (text.empty()) continue;
        writer.cell.assign(text);
        // The C API ends a text at its first NUL, which would drop the rest
        // of it without a word; no cell can hold one anyway.
        for (std::size_t at = writer.cell.find('\0'); at != std::string::npos; at = writer.cell.find('\0', at)) {
            writer.cell.replace(at, 1, replacement_character);
        }
        const lxw_error written = worksheet_write_string(
            writer.sheet, row, static_cast<lxw_col_t>(std::min<std::size_t>(column, LXW_COL_MAX)),
            writer.cell.c_str(), nullptr);
        if (written != LXW_NO_ERROR) {
            writer.failure = writer_error(written);
            return;
        }
        widest_[column] = std::max(widest_[column], count_characters(text));
    }
}

Result<std::string> TextWorkbook::finish() {
    Writer& writer = *writer_;
    if (writer.failure) return std::unexpected(*writer.failure);
    if (writer.workbook == nullptr) return repository_error("the workbook was already finished");

    for (std::size_t column = 0; column < widest_.size(); ++column) {
        if (widest_[column] == 0) continue;
        const auto index = static_cast<lxw_col_t>(column);
        const double width = std::min(static_cast<double>(widest_[column]), widest_column);
        const lxw_error set = worksheet_set_column(writer.sheet, index, index, width, nullptr);
        if (set != LXW_NO_ERROR) return std::unexpected(writer_error(set));
    }

    // Closing writes the file and frees the workbook, whatever it answers.
    const lxw_error closed = workbook_close(std::exchange(writer.workbook, nullptr));
    writer.sheet = nullptr;
    if (closed != LXW_NO_ERROR) return std::unexpected(writer_error(closed));

    if (::lseek(writer.memory.get(), 0, SEEK_SET) != 0) {
        return repository_error(platform::last_system_error().message());
    }
    auto bytes = platform::read_all(writer.memory.get());
    if (!bytes) return repository_error(bytes.error().message());
    return std::move(*bytes);
}

Result<void> write_workbook_file(const Result<std::string>& workbook, const std::filesystem::path& path,
                                 const platform::ReplaceOptions& options) {
    if (!workbook) return std::unexpected(workbook.error());
    auto written = platform::replace_file(path, *workbook, options);
    if (!written) return repository_error(std::move(written.error().text));
    return {};
}

}  // namespace shop::spreadsheet
