// The xlsx reader over workbooks made by LibreOffice and by openpyxl, and
// over small workbooks made here: cell kinds and display texts, where a
// range begins, and the refusals of damaged, foreign and oversized files.
#include "spreadsheet/xlsx_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "spreadsheet/workbook_builder.hpp"

namespace shop::spreadsheet {
namespace {

using testing::Boolean;
using testing::Number;
using testing::Row;
using testing::workbook_of;
using testing::workbook_with_sheet_xml;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SPREADSHEET_FIXTURES_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every row of the range as its cells' texts joined by "|".
std::vector<std::string> rows_of(const SheetRange& range) {
    std::vector<std::string> rows;
    for (std::uint32_t r = 0; r < range.row_count(); ++r) {
        std::string line;
        for (std::uint32_t c = 0; c < range.column_count(); ++c) {
            // The bar goes before every cell but the first, so a row of n cells always has n-1
            // bars even when all are blank; nine blank cells read as "||||||||".
            if (c > 0) line += '|';
            line += range.text(r, c);
        }
        rows.push_back(line);
    }
    return rows;
}

// Puts the kind in front of the message so each expectation checks both. Every kind other than
// InvalidInput prints under "repository: ".
std::string error_text(const CoreError& error) {
    return (error.kind == CoreError::Kind::InvalidInput ? "invalid input: " : "repository: ") + error.message;
}

// Opens the bytes and reads the sheet the workbook lists first. A failure to open is passed on
// unchanged, so refusals of the zip or of the workbook part show up here alongside refusals of the
// sheet. If the workbook lists no sheet, at(0) throws.
Result<SheetRange> first_sheet(const std::string& bytes) {
    auto workbook = Workbook::open(bytes);
    if (!workbook) return std::unexpected(workbook.error());
    return workbook->read_sheet(workbook->sheet_names().at(0));
}

// The product list of make_fixtures.py as each writer stored it. openpyxl
// keeps booleans as booleans; LibreOffice writes them as the numbers 1 and 0.
struct WriterCase {
    std::string file;
    // The display texts expected of the true and the false flag cells; they differ between the two
    // writers.
    std::string yes;
    std::string no;
    // The kind expected of the Taxable cell in the first data row.
    CellKind flag_kind;
};

class WriterWorkbookTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterWorkbookTest, ReadsTheSheetsInTheWorkbooksOrderWithEachCellsDisplayText) {
    const std::string bytes = fixture(GetParam().file);
    auto workbook = Workbook::open(bytes);
    ASSERT_TRUE(workbook) << workbook.error().message;
    // The names come in the order the workbook lists them.
    EXPECT_EQ(workbook->sheet_names(), (std::vector<std::string>{"Products", "Notes"}));

    auto products = workbook->read_sheet("Products");
    ASSERT_TRUE(products) << products.error().message;
    // The blank fourth row stays inside the range rather than ending it, and " Salt " keeps its
    // surrounding spaces.
    EXPECT_EQ(rows_of(*products),
              (std::vector<std::string>{
                  "SKU|Name|Price (USD)|Cost (USD)|Currency|Store Qty|Warehouse Qty|Active|Taxable",
                  // 2024-01-15 is serial day 45306; noon is half a day.
                  "TEA-1|Green tea|2.5|1.25|USD|10|0|45306|" + GetParam().yes,
                  "305| Salt |12|abc|SOS|2.5||45306.5|no",
                  "||||||||",
                  "|Sugar|0.29|0.125|usd||||",
                  "ERR|Broken|#DIV/0!||||||" + GetParam().no,
              }));
    EXPECT_EQ(products->kind(1, 0), CellKind::Text);
    EXPECT_EQ(products->kind(1, 2), CellKind::Number);
    // "305" sits in the SKU column, yet it is a Number: kinds are decided cell by cell, not column
    // by column.
    EXPECT_EQ(products->kind(2, 0), CellKind::Number);
    EXPECT_EQ(products->kind(1, 7), CellKind::Date);
    EXPECT_EQ(products->kind(2, 7), CellKind::Date);
    EXPECT_EQ(products->kind(1, 8), GetParam().flag_kind);
    EXPECT_EQ(products->kind(5, 2), CellKind::Error);
    // This cell lies in the wholly blank row, so it is Empty rather than an empty Text.
    EXPECT_EQ(products->kind(3, 1), CellKind::Empty);
    // Past the range's last column and row.
    EXPECT_EQ(products->text(1, 9), "");
    EXPECT_EQ(products->text(6, 0), "");

    auto notes = workbook->read_sheet("Notes");
    ASSERT_TRUE(notes) << notes.error().message;
    EXPECT_EQ(rows_of(*notes), std::vector<std::string>{"X-1|Never imported|1"});
}

// Each instance is named by its file name up to the first underscore.
INSTANTIATE_TEST_SUITE_P(Writers, WriterWorkbookTest,
                         ::testing::Values(WriterCase{"openpyxl_products.xlsx", "true", "false", CellKind::Boolean},
                                           WriterCase{"libreoffice_products.xlsx", "1", "0", CellKind::Number}),
                         [](const auto& info) { return info.param.file.substr(0, info.param.file.find('_')); });

TEST(XlsxReaderTest, FollowsTheWorkbooksListNotThePartNamesOrTheZipOrder) {
    // The first sheet is stored as sheet2.xml, and the zip holds its entries backwards.
    const std::string bytes = fixture("sheets_out_of_order.xlsx");
    auto workbook = Workbook::open(bytes);
    ASSERT_TRUE(workbook) << workbook.error().message;
    // This is an ASSERT because the reads below go by these names.
    ASSERT_EQ(workbook->sheet_names(), (std::vector<std::string>{"Products", "Notes"}));
    auto products = workbook->read_sheet("Products");
    ASSERT_TRUE(products);
    // The SKU text shows that the sheet named Products was read from the part the workbook points
    // it to.
    EXPECT_EQ(products->text(1, 0), "TEA-1");
    auto notes = workbook->read_sheet("Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->text(0, 0), "X-1");
}

TEST(XlsxReaderTest, NumbersReadInTheirShortestExactDecimalFormWithoutExponent) {
    const std::string bytes = workbook_with_sheet_xml(
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\"><v>12.0</v></c><c r=\"B1\"><v>0.1</v></c><c r=\"C1\"><v>1E+20</v></c>"
        "<c r=\"D1\"><v>-5</v></c><c r=\"E1\"><v>0.30000000000000004</v></c><c r=\"F1\"><v>1.5e-7</v></c>"
        "<c r=\"G1\"><v> 7 </v></c>"
        "</row></sheetData>");
    auto range = first_sheet(bytes);
    ASSERT_TRUE(range) << range.error().message;
    // Trace: "12.0" loses its fraction, "1E+20" is written out in 21 digits, "1.5e-7" becomes
    // "0.00000015", and " 7 " is trimmed. 0.30000000000000004 keeps all 17 digits because that is
    // the shortest text that gives back the same double.
    EXPECT_EQ(rows_of(*range),
              std::vector<std::string>{"12|0.1|100000000000000000000|-5|0.30000000000000004|0.00000015|7"});
}

TEST(XlsxReaderTest, TextsOfEveryFormAndTheirEscapes) {
    // Entry 1 joins its rich runs and drops the phonetic run. Entry 2 decodes _x000D__x000A_ to CR
    // LF, while _x005F_ stands for a literal underscore, so the _x0041_ after it stays as text.
    // Entry 3 is a single preserved space.
    const std::string shared =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<si><t>plain</t></si>)"
        R"(<si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>phonetic</t></rPh></si>)"
        R"(<si><t>line_x000D__x000A_break and _x005F_x0041_</t></si>)"
        R"(<si><t xml:space="preserve"> </t></si>)"
        R"(</sst>)";
    const std::string bytes = workbook_with_sheet_xml(
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c>"
        "<c r=\"E1\" t=\"str\"><f>A1&amp;\"!\"</f><v>plain!</v></c>"
        "<c r=\"F1\" t=\"d\"><v>2024-01-15T10:30:00</v></c>"
        "<c r=\"G1\" t=\"inlineStr\"><is><t>caf\xC3\xA9 \xFF _xD800_</t></is></c>"
        "<c r=\"H1\" t=\"e\"><v>#N/A</v></c>"
        "</row></sheetData>",
        shared);
    auto range = first_sheet(bytes);
    ASSERT_TRUE(range) << range.error().message;
    // A byte that is no UTF-8, and an escaped surrogate, read as U+FFFD.
    EXPECT_EQ(rows_of(*range), std::vector<std::string>{"plain|rich text|line\r\nbreak and _x0041_| |plain!|"
                                                        "2024-01-15T10:30:00|caf\xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD|#N/A"});
    // Column 5 is the t="d" cell, and column 7 the t="e" cell.
    EXPECT_EQ(range->kind(0, 5), CellKind::Date);
    EXPECT_EQ(range->kind(0, 7), CellKind::Error);
}

TEST(XlsxReaderTest, TheRangeBeginsAtTheFirstUsedRowAndColumnAndIgnoresTheClaimedDimension) {
    // Cells without a position follow the one before; a cell given twice keeps its last value.
    const std::string bytes = workbook_with_sheet_xml(
        "<dimension ref=\"A1:XFD1048576\"/><sheetData>"
        "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>first</t></is></c><c><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"0\"/></row>"
        "<row><c r=\"E4\"><v>1</v></c><c r=\"E4\"><v>9</v></c></row>"
        "</sheetData>");
    auto range = first_sheet(bytes);
    ASSERT_TRUE(range) << range.error().message;
    // Positions here count from 1. C3 is the first used cell, so the range starts at row 3, column
    // 3. A2 holds only a style and no value, so it does not pull the start back to row 2, column
    // 1.
    EXPECT_EQ(range->first_row(), 3u);
    EXPECT_EQ(range->first_column(), 3u);
    // Trace: the unnamed cell after C3 is D3. The row without r follows row 3 as row 4. The second
    // E4 overwrites the first. So the range spans C3:E4, read as "first|2|" and "||9".
    EXPECT_EQ(rows_of(*range), (std::vector<std::string>{"first|2|", "||9"}));
}

TEST(XlsxReaderTest, AnEmptySheetIsAnEmptyRange) {
    auto range = first_sheet(workbook_with_sheet_xml("<sheetData/>"));
    ASSERT_TRUE(range) << range.error().message;
    EXPECT_TRUE(range->empty());
    EXPECT_EQ(range->row_count(), 0u);
    // Reading outside an empty range gives "" rather than failing.
    EXPECT_EQ(range->text(0, 0), "");
}

// A row of cells from column A to the given last column, and one more row
// at the given row number.
std::string cells_at(const std::string& last_cell) {
    // The row number is the reference from its first digit on, so "A100000" gives r="100000" and
    // the range spans from A1 to that cell. "CW1" puts both cells in row 1.
    return fmt::format("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                       "<row r=\"{}\"><c r=\"{}\"><v>2</v></c></row></sheetData>",
                       last_cell.substr(last_cell.find_first_of("0123456789")), last_cell);
}

struct RefusalCase {
    std::string name;
    // A function, so the bytes, including fixture reads and large texts, are built when the case
    // runs, not when the suite is instantiated.
    std::function<std::string()> bytes;
    std::string error;  // "" when the sheet reads
};

class XlsxReaderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(XlsxReaderRefusalTest, RefusesWithTheReadersText) {
    const std::string bytes = GetParam().bytes();
    auto range = first_sheet(bytes);
    if (GetParam().error.empty()) {
        // gtest evaluates the streamed message only on failure, so error() is read only when the
        // range holds an error.
        EXPECT_TRUE(range) << range.error().message;
    } else {
        ASSERT_FALSE(range);
        EXPECT_EQ(error_text(range.error()), GetParam().error);
    }
}

// One byte per character, so the length in characters and in bytes are the same.
std::string long_text(std::size_t characters) { return std::string(characters, 'x'); }

// Worked bounds: CV is column 3×26+22 = 100 and CW is 101, so CV reads and CW is refused. A100000
// reads and A100001 does not. XFD is the last column a sheet has, so XFE1 is refused as a
// position, not as a limit. When a cell passes both limits, as XFD1048576 does, the expected text
// is the row one. Keeping only the first 3000 bytes of a real workbook is refused with the same
// text as bytes that never were a zip.
INSTANTIATE_TEST_SUITE_P(
    Files, XlsxReaderRefusalTest,
    ::testing::Values(
        RefusalCase{"Empty", [] { return std::string(); }, "repository: not a zip archive"},
        RefusalCase{"NotAZip", [] { return std::string("SKU,Name\nA,Tea\n"); }, "repository: not a zip archive"},
        RefusalCase{"CutShort", [] { return fixture("openpyxl_products.xlsx").substr(0, 3000); },
                    "repository: not a zip archive"},
        RefusalCase{"NoWorkbookPart",
                    [] { return testing::zip_of({{"hello.txt", "hello"}}); },
                    "repository: the package has no workbook part `xl/workbook.xml`"},
        RefusalCase{"BrokenXml", [] { return workbook_with_sheet_xml("<sheetData><row>"); },
                    "repository: the workbook part `xl/worksheets/sheet1.xml` is not well-formed XML: start-end "
                    "tags mismatch at byte 133"},
        RefusalCase{"UnknownSharedString",
                    [] { return workbook_with_sheet_xml(R"(<sheetData><row><c t="s"><v>4</v></c></row></sheetData>)"); },
                    "repository: the sheet `Sheet1` names shared string `4`, which the workbook lacks"},
        RefusalCase{"NumberCellWithLetters",
                    [] { return workbook_with_sheet_xml(R"(<sheetData><row><c><v>12abc</v></c></row></sheetData>)"); },
                    "repository: the sheet `Sheet1` holds `12abc` in a number cell"},
        RefusalCase{"CellOffTheSheet",
                    [] { return workbook_with_sheet_xml(R"(<sheetData><row><c r="XFE1"><v>1</v></c></row></sheetData>)"); },
                    "repository: the sheet `Sheet1` has a cell at `XFE1`"},
        // The bounds: at them a sheet reads, one past them it is refused.
        RefusalCase{"HundredColumns", [] { return workbook_with_sheet_xml(cells_at("CV1")); }, ""},
        RefusalCase{"OverHundredColumns", [] { return workbook_with_sheet_xml(cells_at("CW1")); },
                    "invalid input: the sheet `Sheet1` uses more than 100 columns"},
        RefusalCase{"WholeWidth", [] { return workbook_with_sheet_xml(cells_at("XFD1")); },
                    "invalid input: the sheet `Sheet1` uses more than 100 columns"},
        RefusalCase{"HundredThousandRows", [] { return workbook_with_sheet_xml(cells_at("A100000")); }, ""},
        RefusalCase{"OverHundredThousandRows", [] { return workbook_with_sheet_xml(cells_at("A100001")); },
                    "invalid input: the sheet `Sheet1` has more than 100000 rows"},
        RefusalCase{"WholeHeight", [] { return workbook_with_sheet_xml(cells_at("XFD1048576")); },
                    "invalid input: the sheet `Sheet1` has more than 100000 rows"},
        RefusalCase{"CellAtItsLimit",
                    [] { return workbook_of({Row{long_text(max_cell_characters)}}); }, ""},
        RefusalCase{"CellPastItsLimit",
                    [] { return workbook_of({Row{long_text(max_cell_characters + 1)}}); },
                    "invalid input: the sheet `Sheet1` holds a text longer than 32767 characters"},
        RefusalCase{"SharedStringPastTheCellLimit",
                    [] {
                        // The sheet is empty, so the refusal comes from the shared strings alone,
                        // with no cell naming the long string.
                        return workbook_with_sheet_xml(R"(<sheetData/>)",
                                                       "<sst><si><t>" + long_text(max_cell_characters + 1) +
                                                           "</t></si></sst>");
                    },
                    "invalid input: the workbook's shared strings holds a text longer than 32767 characters"},
        // 200 MiB of blanks in a few hundred kilobytes, its directory telling
        // the truth: refused from the directory, before inflating anything.
        RefusalCase{"ZipBomb", [] { return fixture("zip_bomb.xlsx"); },
                    "invalid input: the workbook part `xl/worksheets/sheet1.xml` is larger than 64 MiB uncompressed"},
        // The same with the directory and the local header claiming 1,000
        // bytes: the inflated bytes are counted, not the claim believed.
        RefusalCase{"ZipBombThatLies", [] { return fixture("zip_bomb_lying.xlsx"); },
                    "invalid input: the workbook part `xl/worksheets/sheet1.xml` is larger than 64 MiB "
                    "uncompressed"}),
    [](const auto& info) { return info.param.name; });

TEST(XlsxReaderTest, AnUnknownSheetNameIsAnError) {
    const std::string bytes = workbook_of({Row{std::string("a")}});
    auto workbook = Workbook::open(bytes);
    ASSERT_TRUE(workbook);
    // A name that is not in the workbook's list is refused when the sheet is read, not when the
    // workbook is opened.
    auto range = workbook->read_sheet("Other");
    ASSERT_FALSE(range);
    EXPECT_EQ(error_text(range.error()), "repository: the workbook has no sheet `Other`");
}

TEST(XlsxReaderTest, BooleanAndNumberCellsOfTheBuilderReadAsTheImportsSeeThem) {
    auto range = first_sheet(workbook_of({Row{Boolean{true}, Boolean{false}, Number{1.0}, Number{-2.5}}}));
    ASSERT_TRUE(range) << range.error().message;
    // Builder booleans read as "true" and "false", and 1.0 drops its fraction, as the number cells
    // above do.
    EXPECT_EQ(rows_of(*range), std::vector<std::string>{"true|false|1|-2.5"});
    EXPECT_EQ(range->kind(0, 0), CellKind::Boolean);
}

}  // namespace
}  // namespace shop::spreadsheet
