// The workbook form every export shares, read back with openpyxl: one sheet
// named Sheet1, text cells only, no cell for an empty text, each column as
// wide as its widest text; the writer's refusals; and the file form, which
// puts a workbook in place whole or leaves the target as it was.
#include "spreadsheet/xlsx_export.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failing_writer.hpp"
#include "spreadsheet/export_test_support.hpp"

namespace shop::spreadsheet {
namespace {

using testing::no_cell;
using testing::read_back;
using testing::Row;

// Checks TextWorkbook, which writes a fixed header and then rows of text into workbook bytes, by
// reading those bytes back, and checks write_workbook_file, which puts bytes at a path. The local
// workbook_of passes the three-column header and each row and turns a refused finish into an
// exception. For that reason the tests that expect a refusal build their own TextWorkbook. The
// WorkbookFile tests seed the target with older content and then compare its bytes and the
// folder's file names, so a failed write must leave both as they were.
constexpr std::array<std::string_view, 3> header{"Name", "Amount (USD)", "Note"};

std::string workbook_of(const std::vector<std::vector<std::string_view>>& rows) {
    TextWorkbook workbook(header);
    for (const auto& row : rows) workbook.add_row(row);
    auto bytes = workbook.finish();
    if (!bytes) throw std::runtime_error(bytes.error().display());
    return *bytes;
}

TEST(TextWorkbook, EveryCellIsTextAsWrittenAndAnEmptyTextWritesNone) {
    // A formula, leading zeros, "TRUE", a date and markup all come back as the same text. An empty
    // text gives no cell, and an empty row gives an empty row.
    const auto view = read_back(workbook_of({
        {"Widget", "1.50", "=SUM(A1:A9)"},
        {"", "-2.50"},
        {},
        {"0042", "", "TRUE"},
        {"Caf\xC3\xA9 \xD8\xB3\xD9\x88\xD9\x82", "2024-01-31", "@x"},
        {"tab\there", "<b>&amp;</b>", "\"quoted\""},
    }));
    EXPECT_EQ(view.sheets, std::vector<std::string>{"Sheet1"});
    const std::vector<Row> expected{
        {"Name", "Amount (USD)", "Note"},
        {"Widget", "1.50", "=SUM(A1:A9)"},
        {no_cell, "-2.50"},
        {},
        {"0042", no_cell, "TRUE"},
        {"Caf\xC3\xA9 \xD8\xB3\xD9\x88\xD9\x82", "2024-01-31", "@x"},
        {"tab\there", "<b>&amp;</b>", "\"quoted\""},
    };
    EXPECT_EQ(view.rows, expected);
}

TEST(TextWorkbook, EachColumnIsAsWideAsItsWidestText) {
    const auto view = read_back(workbook_of({
        {"A much longer product name", "1.50"},
        // Ten characters in sixteen bytes: the width counts characters.
        {"Pen", "12345678901234567890", "\xD8\xB3\xD9\x88\xD9\x82 \xD8\xB3\xD9\x88\xD9\x82 ab"},
    }));
    // 26 is the length of "A much longer product name" and 20 is the number of digits; the headers
    // are shorter in each column.
    const std::array<std::size_t, 3> widest{26, 20, 10};
    ASSERT_EQ(view.widths.size(), widest.size());
    for (std::size_t column = 0; column < widest.size(); ++column) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(view.widths[column].has_value());
        EXPECT_GE(*view.widths[column], static_cast<double>(widest[column]));
        // The read width may exceed the widest text by up to 2.
        EXPECT_LE(*view.widths[column], static_cast<double>(widest[column]) + 2);
    }
}

TEST(TextWorkbook, OnlyTheHeaderWhenThereAreNoRows) {
    const auto view = read_back(workbook_of({}));
    EXPECT_EQ(view.sheets, std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(view.rows, std::vector<Row>{Row({"Name", "Amount (USD)", "Note"})});
}

TEST(TextWorkbook, ANulInATextDoesNotCutItShort) {
    // The explicit length of 12 keeps the NUL inside the string.
    const std::string text("before\0after", 12);
    const auto view = read_back(workbook_of({{text}}));
    ASSERT_EQ(view.rows.size(), 2u);
    // The NUL comes back as other characters, but the text on both sides of it survives.
    EXPECT_EQ(view.rows[1], Row({"before\xEF\xBF\xBD" "after"}));
}

TEST(TextWorkbook, TheFirstRefusedCellEndsTheWorkbook) {
    const std::string longest(32'767, 'x');
    const std::string too_long(32'768, 'x');
    {
        TextWorkbook workbook(header);
        workbook.add_row(std::array<std::string_view, 1>{longest});
        auto bytes = workbook.finish();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().display();
        EXPECT_EQ(read_back(*bytes).rows.at(1), Row({longest}));
    }
    TextWorkbook workbook(header);
    // The refusal in this row is kept: the next add_row writes nothing more, and finish reports
    // the first refused cell.
    workbook.add_row(std::array<std::string_view, 2>{"fine", too_long});
    workbook.add_row(std::array<std::string_view, 1>{"never written"});
    auto bytes = workbook.finish();
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().display(), "repository error: String exceeds Excel's limit of 32,767 characters.");
}

TEST(TextWorkbook, NoRowPastTheSheetsLastOne) {
    TextWorkbook workbook(header);
    // Rows of empty texts write no cells, so reaching the last row costs nothing.
    constexpr std::size_t sheet_rows = 1'048'576;
    // The header is sheet row 1, and this loop fills rows 2 through 1,048,575, so "the last row"
    // lands on 1,048,576.
    for (std::size_t row = 1; row < sheet_rows - 1; ++row) workbook.add_row({});
    workbook.add_row(std::array<std::string_view, 1>{"the last row"});
    workbook.add_row(std::array<std::string_view, 1>{"one too many"});
    auto bytes = workbook.finish();
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().display(), "repository error: Worksheet row or column index out of range.");
}

class WorkbookFile : public ::testing::Test {
protected:
    std::filesystem::path target() const { return folder_.path() / "Products.xlsx"; }
    static std::string contents(const std::filesystem::path& file) {
        // If the file cannot be read the result is an empty string, so the comparison fails
        // instead of throwing.
        const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        auto bytes = platform::read_all(fd.get());
        return bytes ? *bytes : std::string();
    }
    // Listing the folder shows that no temporary or extra file was left beside the target.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    db::testing::TempFolder folder_;
};

TEST_F(WorkbookFile, ReplacesAnExistingFileWithTheWholeWorkbook) {
    ASSERT_TRUE(platform::replace_file(target(), "an older export"));
    const std::string workbook = workbook_of({{"Widget", "1.50"}});
    ASSERT_TRUE(write_workbook_file(workbook, target()).has_value());
    EXPECT_EQ(contents(target()), workbook);
    EXPECT_EQ(files(), std::vector<std::string>{"Products.xlsx"});
}

TEST_F(WorkbookFile, AWorkbookThatWasNotBuiltTouchesNothing) {
    ASSERT_TRUE(platform::replace_file(target(), "an older export"));
    // A Result that already holds an error is returned as it is, without opening the target.
    const Result<std::string> refused = repository_error("String exceeds Excel's limit of 32,767 characters.");
    EXPECT_EQ(write_workbook_file(refused, target()), std::unexpected(refused.error()));
    EXPECT_EQ(contents(target()), "an older export");
    EXPECT_EQ(files(), std::vector<std::string>{"Products.xlsx"});
}

TEST_F(WorkbookFile, AMissingFolderFailsAndCreatesNothing) {
    const auto missing = folder_.path() / "no such folder" / "Products.xlsx";
    auto written = write_workbook_file(workbook_of({}), missing);
    ASSERT_FALSE(written.has_value());
    // The error names the parent folder that could not be written in, not the file.
    EXPECT_EQ(written.error().display(),
              "repository error: cannot write in " + missing.parent_path().string() + ": No such file or directory");
    EXPECT_TRUE(files().empty());
}

TEST_F(WorkbookFile, AWriteThatFailsHalfWayLeavesTheOldFile) {
    const std::string workbook = workbook_of({{"Widget", "1.50"}});
    for (const auto& fault : platform::testing::write_faults()) {
        SCOPED_TRACE(fault.name);
        ASSERT_TRUE(platform::replace_file(target(), "an older export"));
        // Each fault is injected through the seam. The error must be a repository error naming the
        // fault, and the old content must remain as the only file.
        auto written = write_workbook_file(workbook, target(), {.seam = platform::testing::failing_seam(fault)});
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, CoreError::Kind::Repository);
        EXPECT_NE(written.error().message.find(platform::testing::fault_text(fault)), std::string::npos)
            << written.error().message;
        EXPECT_EQ(contents(target()), "an older export");
        EXPECT_EQ(files(), std::vector<std::string>{"Products.xlsx"});
    }
}

}  // namespace
}  // namespace shop::spreadsheet
