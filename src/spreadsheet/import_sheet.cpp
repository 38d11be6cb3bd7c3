#include "spreadsheet/import_sheet.hpp"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>

#include "domain/input_limits.hpp"
#include "domain/text.hpp"
#include "json/reader.hpp"
#include "platform/file_io.hpp"

namespace shop::spreadsheet {
namespace {

// The value of a number that the double cannot hold: zero when it is too
// small, an infinity when it is too large. strtod_l with the "C" locale,
// since the window's toolkit may have set a locale whose decimal mark is a
// comma.
double beyond_double_range(std::string_view number) {
    static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string terminated(number);
    return strtod_l(terminated.c_str(), nullptr, c_numbers);
}

// The standard decimal grammar: an optional sign, digits with an optional
// point, an optional exponent, and the words for infinity and not-a-number,
// which are numbers no amount stands for.
CellNumber scaled_number(std::string_view text, double factor) {
    std::string_view number = trimmed_view(text);
    // from_chars takes a minus sign only.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-' && number[1] != '+') number.remove_prefix(1);
    if (number.empty()) return {};
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (end != number.data() + number.size()) return {};
    if (error == std::errc::result_out_of_range) {
        value = beyond_double_range(number);
    } else if (error != std::errc{}) {
        return {};
    }
    const double scaled = std::round(value * factor);
    // 2^63 is exact in a double; every double below it fits the integer.
    constexpr double two_to_63 = 9'223'372'036'854'775'808.0;
    if (!std::isfinite(scaled) || scaled >= two_to_63 || scaled < -two_to_63) {
        return {NumberReading::Unrepresentable, 0};
    }
    return {NumberReading::Value, static_cast<std::int64_t>(scaled)};
}

}  // namespace

Result<std::string> read_workbook_file(const std::filesystem::path& path) {
    // No part may inflate past the bound, so no sensible workbook's file is
    // larger either.
    auto bytes = platform::read_file(path, max_part_bytes);
    if (!bytes) return repository_error(std::move(bytes.error().text));
    return std::move(*bytes);
}

Result<SheetRange> read_import_sheet(std::string_view bytes, std::optional<HeaderCheck> header) {
    auto workbook = Workbook::open(bytes);
    if (!workbook) {
        // A bound passed is the file's fault and says so on its own.
        if (workbook.error().kind != CoreError::Kind::Repository) return std::unexpected(std::move(workbook.error()));
        return repository_error("Failed to open workbook: " + workbook.error().message);
    }
    const auto names = workbook->sheet_names();
    if (names.empty()) return invalid_input("the file has no worksheet");
    auto range = workbook->read_sheet(names.front());
    if (!range) return std::unexpected(std::move(range.error()));
    if (header) {
        if (range->empty()) return invalid_input("the file is empty");
        if (trimmed_view(range->text(0, 0)) != header->word) {
            return invalid_input(std::string(header->wrong_file_message));
        }
    }
    return range;
}

std::expected<std::string, std::string> short_text_cell(std::string_view field, std::string_view text) {
    const std::string_view trimmed = trimmed_view(text);
    if (auto refusal = text_length_refusal(field, trimmed, short_text_characters)) {
        return std::unexpected(std::move(*refusal));
    }
    return std::string(trimmed);
}

std::string key_of(std::string_view trimmed) { return lower_case(trimmed); }

CellNumber cents_of_cell(std::string_view text) { return scaled_number(text, 100.0); }

CellNumber quantity_of_cell(std::string_view text) { return scaled_number(text, 1.0); }

std::expected<std::int64_t, std::string> opening_balance_cell(std::string_view text) {
    const CellNumber opening = cents_of_cell(text);
    if (opening.reading == NumberReading::Unrepresentable) return std::unexpected("invalid opening balance");
    if (auto refusal = json::check_rule(json::amount_ceiling, "opening balance", opening.value)) {
        return std::unexpected(std::move(*refusal));
    }
    return opening.value;
}

Currency currency_of_cell(std::string_view text) {
    return trimmed_view(text) == "SOS" ? Currency::SOS : Currency::USD;
}

YesNo parse_yes_no_cell(std::string_view text) {
    const std::string_view trimmed = trimmed_view(text);
    // No yes or no word is longer; a long text is neither.
    if (trimmed.size() > 16) return YesNo::Invalid;
    const std::string word = lower_case(trimmed);
    if (word.empty() || word == "yes" || word == "y" || word == "1" || word == "true") return YesNo::Yes;
    if (word == "no" || word == "n" || word == "0" || word == "false") return YesNo::No;
    return YesNo::Invalid;
}

std::expected<std::optional<std::string>, std::string> optional_cell_text(std::string_view field,
                                                                          std::string_view text) {
    if (is_blank_after_trim(text)) return std::optional<std::string>{};
    if (auto refusal = text_length_refusal(field, text, short_text_characters)) {
        return std::unexpected(std::move(*refusal));
    }
    return std::optional<std::string>{std::string(text)};
}

}  // namespace shop::spreadsheet
