// Small workbooks made in the test itself, for the cases that a committed
// file would hide: a sheet's rows written out beside the expected outcome.
// Text cells are inline strings, numbers and booleans typed cells; a sheet
// can also be given as raw sheet XML for the damaged and oversized cases.
// The container is written with libzip, the program's own zip library.
#pragma once

#include <zip.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace shop::spreadsheet::testing {

// Builds xlsx workbook bytes in memory for the import tests, either from rows of cells or from raw
// worksheet XML. sheet_data turns rows into a sheetData element with A1-style references, and
// worksheet wraps it. workbook_entries adds the package, workbook and relationship parts around
// the worksheets, plus a shared strings part when one is passed. zip_of packs the entries with
// libzip into one string. Text cells are written inline, so a shared strings part exists only when
// a test supplies it, and Number and Boolean let a typed cell be told apart from text holding the
// same characters.
struct Number {
    double value;
};
struct Boolean {
    bool value;
};
// A cell with no value, text, a number cell or a boolean cell.
using Cell = std::variant<std::monostate, std::string, Number, Boolean>;
using Row = std::vector<Cell>;

// An apostrophe is left as it is: it needs no escape in element text or in a double-quoted
// attribute, and those are the only places this file writes text.
inline std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

inline std::string column_letters(std::size_t column) {  // from 1
    std::string letters;
    // Columns are numbered from 1 with no zero digit, so 26 is "Z" and 27 is "AA". For 28, (27 %
    // 26) gives 'B', then column becomes 27 / 26 = 1, which gives 'A', making "AB".
    for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

// The <sheetData> of the rows, from A1.
inline std::string sheet_data(const std::vector<Row>& rows) {
    std::string xml = "<sheetData>";
    // Every row writes a row element, even an empty one, so row numbers always match the rows'
    // positions.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xml += fmt::format("<row r=\"{}\">", r + 1);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string at = column_letters(c + 1) + std::to_string(r + 1);
            const Cell& cell = rows[r][c];
            if (const auto* text = std::get_if<std::string>(&cell)) {
                // xml:space="preserve" keeps leading and trailing spaces such as " 612 " when the
                // cell is read.
                xml += fmt::format(R"(<c r="{}" t="inlineStr"><is><t xml:space="preserve">{}</t></is></c>)", at,
                                   xml_escaped(*text));
            } else if (const auto* number = std::get_if<Number>(&cell)) {
                // fmt writes a whole double without a fraction, so 613 becomes "613".
                xml += fmt::format(R"(<c r="{}"><v>{}</v></c>)", at, number->value);
            } else if (const auto* flag = std::get_if<Boolean>(&cell)) {
                // An empty cell writes nothing, and later cells keep the letters of their own
                // positions.
                xml += fmt::format(R"(<c r="{}" t="b"><v>{}</v></c>)", at, flag->value ? 1 : 0);
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData>";
}

inline std::string worksheet(const std::string& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           inner + "</worksheet>";
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries, in their order, deflated.
inline std::string zip_of(const Entries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into this initially empty buffer. Keeping an extra reference lets the
    // buffer outlive zip_close, which releases the archive's hold on it, so the bytes can then be
    // read back.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw std::runtime_error("zip buffer");
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip open");
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            throw std::runtime_error("zip add " + name);
        }
    }
    // The archive's bytes exist in the buffer only after zip_close succeeds.
    if (zip_close(archive) < 0) throw std::runtime_error("zip close");
    std::string bytes;
    if (zip_source_open(buffer) < 0) throw std::runtime_error("zip reopen");
    char chunk[65536];
    // Reading stops at end of data (0) or on an error (negative).
    for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// A workbook whose sheets are the given worksheet XML texts, in order.
inline Entries workbook_entries(const std::vector<std::pair<std::string, std::string>>& sheets,
                                const std::optional<std::string>& shared_strings = std::nullopt) {
    std::string list;
    std::string links;
    Entries entries;
    // The content types part lists no types.
    entries.emplace_back("[Content_Types].xml",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
    entries.emplace_back("_rels/.rels",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
                         R"(</Relationships>)");
    // Sheet i gets relationship rId{i+1} and part sheet{i+1}.xml, so workbook.xml and its
    // relationships match by the same number.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        list += fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)", xml_escaped(sheets[i].first), i + 1,
                            i + 1);
        links += fmt::format(
            R"(<Relationship Id="rId{}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{}.xml"/>)",
            i + 1, i + 1);
        entries.emplace_back(fmt::format("xl/worksheets/sheet{}.xml", i + 1), sheets[i].second);
    }
    if (shared_strings) {
        // The shared strings relationship uses the id rIdS so it cannot collide with the numbered
        // sheet ids.
        links +=
            R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
        entries.emplace_back("xl/sharedStrings.xml", *shared_strings);
    }
    entries.emplace_back("xl/workbook.xml",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
                             list + "</sheets></workbook>");
    entries.emplace_back("xl/_rels/workbook.xml.rels",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
                             links + "</Relationships>");
    return entries;
}

// One sheet named Sheet1 holding the rows.
inline std::string workbook_of(const std::vector<Row>& rows) {
    return zip_of(workbook_entries({{"Sheet1", worksheet(sheet_data(rows))}}));
}

// One sheet named Sheet1 whose worksheet element holds `inner`.
inline std::string workbook_with_sheet_xml(const std::string& inner,
                                           const std::optional<std::string>& shared_strings = std::nullopt) {
    return zip_of(workbook_entries({{"Sheet1", worksheet(inner)}}, shared_strings));
}

}  // namespace shop::spreadsheet::testing
