// The cell rules the imports share: amounts and quantities from decimal text,
// the Yes/No and currency cells, optional texts, the keys that ignore letter
// case, and reading a workbook's file from a path.
#include "spreadsheet/import_sheet.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_support.hpp"

namespace shop::spreadsheet {
namespace {

// Checks the cell readers the imports share by feeding them literal cell texts and comparing what
// comes back. Number cases pair a text with the expected reading and value, and both sides go
// through shown(), so a failure prints one word or number instead of a struct. The yes/no,
// currency, text and key readers are called directly. The last test builds files in a temporary
// folder and checks that read_workbook_file returns the bytes, an open error with the system's
// message, or a refusal for a folder or an oversized file.
struct NumberCase {
    std::string text;
    NumberReading reading;
    std::int64_t value;
};

// Turns a reading into one text that EXPECT_EQ can compare and print. The value appears only for
// Value, so two failed readings compare equal whatever value they carry.
std::string shown(const CellNumber& number) {
    switch (number.reading) {
        case NumberReading::Value: return std::to_string(number.value);
        case NumberReading::Unreadable: return "unreadable";
        case NumberReading::Unrepresentable: return "unrepresentable";
    }
    return "?";
}

// Wraps the expectation in a CellNumber so both sides of each comparison pass through the same
// shown().
std::string shown(const NumberCase& expected) { return shown(CellNumber{expected.reading, expected.value}); }

constexpr auto value = NumberReading::Value;
constexpr auto unreadable = NumberReading::Unreadable;
constexpr auto unrepresentable = NumberReading::Unrepresentable;

TEST(ImportCellsTest, DecimalDollarsBecomeCentsRoundedHalfAwayFromZero) {
    // Traced: 0.125 dollars is 12.5 cents and rounds away from zero to 13, and -0.005 is -0.5
    // cents and becomes -1. 1e2 is 100 dollars, which is 10000 cents. 1E-400 is too small for a
    // double and reads as 0 rather than being refused. 9e16 dollars still gives a value near the
    // top of a 64-bit integer, while 1e17 does not, so the bound lies between them.
    const std::vector<NumberCase> cases{
        {"0.29", value, 29},
        {"0.125", value, 13},
        // 1.015 times 100 lies just below 101.5 in binary floating point.
        {"1.015", value, 101},
        {"7", value, 700},
        {" 5 ", value, 500},
        {"+5", value, 500},
        {"-2.5", value, -250},
        {"-0.005", value, -1},
        {".5", value, 50},
        {"5.", value, 500},
        {"1e2", value, 10000},
        {"1E-400", value, 0},
        {"90000000000000000", value, 9'000'000'000'000'000'000},
        // No number at all: each column says what that means.
        {"", unreadable, 0},
        {"   ", unreadable, 0},
        {"abc", unreadable, 0},
        {"1,000.50", unreadable, 0},
        {"5 USD", unreadable, 0},
        {"$5", unreadable, 0},
        {"0x10", unreadable, 0},
        {"+-5", unreadable, 0},
        {"-", unreadable, 0},
        // Numbers that no amount stands for: never 0, never the largest amount.
        {"inf", unrepresentable, 0},
        {"-Infinity", unrepresentable, 0},
        {"NaN", unrepresentable, 0},
        {"1e400", unrepresentable, 0},
        {"1e17", unrepresentable, 0},
        {"-1e17", unrepresentable, 0},
    };
    // The cell text is printed between backquotes so that blanks and empty cells show plainly in a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(shown(cents_of_cell(c.text)), shown(c)) << "`" << c.text << "`";
}

// The same rounding applies without the factor of 100: 2.5 becomes 3, 0.4 becomes 0, and 1e19 is
// refused rather than clamped.
TEST(ImportCellsTest, QuantitiesRoundHalfAwayFromZeroWithoutTheFactor) {
    const std::vector<NumberCase> cases{
        {"2.5", value, 3},    {"-2.5", value, -3},         {"10", value, 10},
        {"0.4", value, 0},    {"abc", unreadable, 0},       {"", unreadable, 0},
        {"inf", unrepresentable, 0}, {"1e19", unrepresentable, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(quantity_of_cell(c.text)), shown(c)) << "`" << c.text << "`";
}

TEST(ImportCellsTest, YesNoCellsInAnyLetterCase) {
    // An empty or blank cell counts as Yes, so an unfilled column gives the default. Blanks and
    // letter case are ignored, but only whole words count, so yess and 1.0 are Invalid.
    for (const char* yes : {"", "  ", "yes", "Y", "YES", "1", "true", "True", " y "}) {
        EXPECT_EQ(parse_yes_no_cell(yes), YesNo::Yes) << yes;
    }
    for (const char* no : {"no", "N", "NO", "0", "false", "FALSE", " n "}) {
        EXPECT_EQ(parse_yes_no_cell(no), YesNo::No) << no;
    }
    for (const char* neither : {"maybe", "2", "ja", "yess", "1.0", "no way"}) {
        EXPECT_EQ(parse_yes_no_cell(neither), YesNo::Invalid) << neither;
    }
}

// Only the exact capitals, after trimming, choose shillings; any other text, empty included, falls
// back to USD rather than failing.
TEST(ImportCellsTest, OnlySosInCapitalsIsSos) {
    EXPECT_EQ(currency_of_cell("SOS"), Currency::SOS);
    EXPECT_EQ(currency_of_cell(" SOS "), Currency::SOS);
    for (const char* usd : {"sos", "Sos", "USD", "usd", "", "EUR"}) EXPECT_EQ(currency_of_cell(usd), Currency::USD) << usd;
}

TEST(ImportCellsTest, TextCellsAreHeldToTheLengthOfAName) {
    // Blanks are trimmed at both ends, including the no-break space, before the length is
    // measured. 200 characters are accepted and 201 fail with a message built from the field
    // label.
    EXPECT_EQ(short_text_cell("name", "  Tea\u00a0").value(), "Tea");
    EXPECT_EQ(short_text_cell("name", " " + std::string(200, 'a') + " ").value(), std::string(200, 'a'));
    EXPECT_EQ(short_text_cell("name", std::string(201, 'a')).error(), "name is too long (at most 200 characters)");

    // Optional texts keep their blanks; a blank one is absent.
    EXPECT_EQ(optional_cell_text("guarantor name", " Ali ").value(), std::optional<std::string>(" Ali "));
    EXPECT_EQ(optional_cell_text("guarantor name", "  ").value(), std::optional<std::string>());
    EXPECT_EQ(optional_cell_text("guarantor name", "").value(), std::optional<std::string>());
    // Optional texts keep the same 200-character limit and name their label in the error.
    EXPECT_EQ(optional_cell_text("guarantor name", std::string(201, 'a')).error(),
              "guarantor name is too long (at most 200 characters)");
}

TEST(ImportCellsTest, KeysIgnoreLetterCaseInEveryScript) {
    EXPECT_EQ(key_of("SOAP-1"), "soap-1");
    // Letters outside ASCII are lowered too, as the German, Greek and Cyrillic pairs show, while
    // digits, hyphens and text that is already lower stay as they are.
    EXPECT_EQ(key_of("\u00c4RGER"), "\u00e4rger");
    EXPECT_EQ(key_of("\u03a3\u0391\u039b\u0399"), "\u03c3\u03b1\u03bb\u03b9");
    EXPECT_EQ(key_of("\u0421\u041e\u041b\u042c"), "\u0441\u043e\u043b\u044c");
    EXPECT_EQ(key_of("caf\u00e9"), "caf\u00e9");
}

TEST(ImportCellsTest, AWorkbookFileIsReadWholeOrRefusedWithTheSystemsText) {
    db::testing::TempFolder folder;
    const auto file = folder.path() / "list.xlsx";
    {
        // Raw POSIX calls write exactly four bytes, so the expected read-back is known to the
        // byte.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "PK\x03\x04", 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(read_workbook_file(file).value(), std::string("PK\x03\x04"));

    const auto missing = folder.path() / "missing.xlsx";
    // A missing file gives a repository error with the system's open message appended after the
    // path.
    EXPECT_EQ(read_workbook_file(missing).error(),
              CoreError::repository("cannot open " + missing.string() + ": No such file or directory"));
    EXPECT_EQ(read_workbook_file(folder.path()).error(),
              CoreError::repository(folder.path().string() + " is not a file"));

    // A file larger than any part may inflate to is no workbook to import.
    const auto huge = folder.path() / "huge.xlsx";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate makes the file one byte past max_part_bytes without writing any content, so
        // the refusal rests on size alone.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(max_part_bytes) + 1), 0);
        ::close(fd);
    }
    EXPECT_EQ(read_workbook_file(huge).error(), CoreError::repository(huge.string() + " is larger than 64 MiB"));
}

}  // namespace
}  // namespace shop::spreadsheet
