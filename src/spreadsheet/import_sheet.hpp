// What the product, customer and supplier imports share: the file read from
// a path, the first sheet of a workbook with the checks made before any row
// is created, and the rules that turn a cell's text into a field.
//
// Money and quantities arrive as decimal text. A text that is no number at
// all (letters, a blank) is "unreadable" and each column says what that
// means; a number that no amount can stand for (infinity, not-a-number,
// beyond 64 bits after scaling) is refused with the row's error, never read
// as 0 or as the largest amount.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace shop::spreadsheet {

// The whole file, or `Repository` with the file module's text, which holds
// the operating system's. Only a regular file is read, and one larger than
// any workbook an import takes is refused before it is read.
Result<std::string> read_workbook_file(const std::filesystem::path& path);

// The first cell's trimmed text that marks a list's file, and the refusal
// for any other.
struct HeaderCheck {
    std::string_view word;
    std::string_view wrong_file_message;
};

// The first sheet's range. Without a header check an empty sheet is an
// empty range; with one it is "the file is empty", and a first cell other
// than the word is the check's message.
Result<SheetRange> read_import_sheet(std::string_view bytes, std::optional<HeaderCheck> header);

// One data row; columns are counted from 1 as the list layouts name them,
// and a column past the range's last reads as the empty text.
class SheetRow {
public:
    SheetRow(const SheetRange& range, std::uint32_t index) : range_(range), index_(index) {}
    // The row's number, the range's first row being 1.
    [[nodiscard]] std::uint64_t number() const { return std::uint64_t{index_} + 1; }
    [[nodiscard]] std::string_view text(std::uint32_t column) const { return range_.text(index_, column - 1); }
    [[nodiscard]] CellKind kind(std::uint32_t column) const { return range_.kind(index_, column - 1); }

private:
    const SheetRange& range_;
    std::uint32_t index_;
};

// The trimmed text, or the limit's refusal naming `field` when it is longer
// than a name may be; nothing is copied before the length is known.
std::expected<std::string, std::string> short_text_cell(std::string_view field, std::string_view text);

// The key that finds a SKU or a name again whatever its letter case.
std::string key_of(std::string_view trimmed);

enum class NumberReading { Value, Unreadable, Unrepresentable };

struct CellNumber {
    NumberReading reading = NumberReading::Unreadable;
    std::int64_t value = 0;
};

// Decimal dollars to cents, rounded half away from zero ("0.125" gives 13,
// "1.015" gives 101, as 1.015 times 100 lies just below 101.5).
CellNumber cents_of_cell(std::string_view text);

// The same without the factor 100 ("2.5" gives 3, "-2.5" gives -3).
CellNumber quantity_of_cell(std::string_view text);

// A customer's or supplier's opening balance in cents: unreadable gives 0;
// one past the 64-bit range or the amount ceiling is the row's refusal.
std::expected<std::int64_t, std::string> opening_balance_cell(std::string_view text);

// "SOS" exactly, trimmed, is SOS; anything else is USD.
Currency currency_of_cell(std::string_view text);

enum class YesNo { Yes, No, Invalid };

// Blank, "yes", "y", "1" and "true" in any letter case are yes; "no", "n",
// "0" and "false" are no; anything else is invalid.
YesNo parse_yes_no_cell(std::string_view text);

// The text unchanged, not trimmed, unless it is blank; the limit's refusal
// naming `field` when it is too long.
std::expected<std::optional<std::string>, std::string> optional_cell_text(std::string_view field,
                                                                          std::string_view text);

}  // namespace shop::spreadsheet
