// Reads xlsx workbooks held in memory: the sheets in the workbook's order
// and one sheet's cells as a range of typed cells with their display texts.
// The zip container is libzip's and the XML pugixml's.
//
// A workbook comes from outside, so every part is read with a bound: a part
// that inflates past `max_part_bytes` is refused while it is being read,
// whatever its directory entry claims, and a sheet whose cells span more than
// `max_sheet_rows` rows or `max_sheet_columns` columns, or a text longer than
// a cell can hold, is refused before any caller sees a row. Cells are kept sparsely: a sheet's claimed dimension is
// never trusted, only the cells that hold a value take memory.
//
// Damaged or foreign files fail as `Repository` errors with the reader's
// text; files past a bound fail as `InvalidInput` naming the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/error.hpp"

namespace shop::spreadsheet {

inline constexpr std::size_t max_part_bytes = 64u * 1024u * 1024u;
inline constexpr std::uint32_t max_sheet_rows = 100'000;
inline constexpr std::uint32_t max_sheet_columns = 100;
// What one cell of a spreadsheet program holds at most.
inline constexpr std::size_t max_cell_characters = 32'767;

enum class CellKind { Empty, Text, Number, Boolean, Date, Duration, Error };

// A sheet's used cells: the smallest rectangle holding every cell with a
// value, addressed from its own top-left corner (row 0, column 0), which is
// not A1 when the sheet's first rows or columns are empty.
class SheetRange {
public:
    [[nodiscard]] std::uint32_t row_count() const { return row_count_; }
    [[nodiscard]] std::uint32_t column_count() const { return column_count_; }
    [[nodiscard]] bool empty() const { return cells_.empty(); }
    // The sheet's own numbers of the range's first row and column, from 1.
    [[nodiscard]] std::uint32_t first_row() const { return first_row_; }
    [[nodiscard]] std::uint32_t first_column() const { return first_column_; }

    // Empty for a cell without a value and for one outside the range.
    [[nodiscard]] CellKind kind(std::uint32_t row, std::uint32_t column) const;
    // The display text: text as it is, a number (a date's or a time's serial
    // number too) in its shortest exact decimal form without exponent or a
    // fraction of zero, "true" or "false", an error value's code; the empty
    // text for no value. Valid while the range lives.
    [[nodiscard]] std::string_view text(std::uint32_t row, std::uint32_t column) const;

private:
    friend class Workbook;

    struct StoredCell {
        std::uint32_t row;     // the sheet's own numbers while reading, the range's once read
        std::uint32_t column;
        CellKind kind;
        bool shared;           // the text is a shared string, not in the sheet's own texts
        std::uint32_t length;
        std::size_t offset;    // into the shared strings' or the sheet's texts
    };

    [[nodiscard]] const StoredCell* find(std::uint32_t row, std::uint32_t column) const;

    std::uint32_t first_row_ = 0;
    std::uint32_t first_column_ = 0;
    std::uint32_t row_count_ = 0;
    std::uint32_t column_count_ = 0;
    std::vector<StoredCell> cells_;       // by row, then column
    std::vector<std::uint32_t> row_starts_;  // cells_ index of each range row's first cell, and the end
    std::string texts_;                   // the texts of this sheet's own cells
    std::shared_ptr<const std::string> shared_texts_;  // the workbook's shared strings, one after another
};

class Workbook {
public:
    // Opens the zip container and reads the workbook's sheet list, shared
    // strings and cell formats. `bytes` must outlive the workbook: the
    // sheets are read from it later.
    static Result<Workbook> open(std::string_view bytes);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // The worksheets in the workbook's order (chart sheets are not listed).
    [[nodiscard]] std::vector<std::string> sheet_names() const;

    // The sheet's used cells; an unknown name is an error.
    [[nodiscard]] Result<SheetRange> read_sheet(std::string_view name) const;

private:
    struct Parts;
    explicit Workbook(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace shop::spreadsheet
