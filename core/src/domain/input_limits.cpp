/*
 * Checks values from outside against length, numeric range and date or timestamp shape, and
 * returns refusal text, or nothing when the value passes. Small private helpers read fixed-width
 * digit runs. The date check builds a std::chrono calendar day. The timestamp check reuses it on
 * the first ten characters, then reads the time, an optional fraction and the offset. Each date
 * refusal echoes a short, sanitised prefix of the value, and as_invalid_input turns a refusal into
 * the services' error result.
 */
#include "domain/input_limits.hpp"

#include <chrono>

#include <fmt/format.h>

#include "domain/text.hpp"

namespace shop {
namespace {

// Enough of a refused value to recognise it in a message.
constexpr std::size_t echoed_characters = 24;
// A well-formed code point takes at most four bytes.
constexpr std::size_t max_bytes_per_character = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
    // Reading past the end counts as "not digits", so callers may probe positions without checking
    // the length first.
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return false;
    }
    return true;
}

// Reads without checking, so it runs only after digits_at passed; at most four digits keeps the
// int far from overflow.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// HH:MM at `at`, hours below 24 and minutes below 60.
bool hours_minutes_at(std::string_view text, std::size_t at) {
    // The length test comes before text[at + 2], and short-circuiting means the numbers are read
    // only once the digits are confirmed; "23:59" passes, "24:00" does not.
    return digits_at(text, at, 2) && text.size() > at + 2 && text[at + 2] == ':' && digits_at(text, at + 3, 2) &&
           number_at(text, at, 2) < 24 && number_at(text, at + 3, 2) < 60;
}

std::string invalid_date(std::string_view field, std::string_view text) {
    return fmt::format("invalid date `{}` for {}", echo_prefix(text), field);
}

}  // namespace

std::optional<std::string> text_length_refusal(std::string_view field, std::string_view text,
                                               std::size_t max_characters) {
    // A text of at most max bytes cannot hold more than max code points, so counting is skipped.
    if (text.size() <= max_characters) return std::nullopt;
    // Past four bytes per allowed character the text must be too long, so it is refused without
    // counting; with max 200, a text of 801 bytes is refused at once.
    if (text.size() <= max_characters * max_bytes_per_character && count_characters(text) <= max_characters) {
        return std::nullopt;
    }
    return fmt::format("{} is too long (at most {} characters)", field, max_characters);
}

std::optional<std::string> range_refusal(std::string_view field, std::int64_t value, std::int64_t low,
                                         std::int64_t high, std::string_view unit) {
    if (value >= low && value <= high) return std::nullopt;
    return fmt::format("{} must be between {} and {}{}", field, low, high, unit);
}

bool is_calendar_date(std::string_view text) {
    if (text.size() != 10 || !digits_at(text, 0, 4) || text[4] != '-' || !digits_at(text, 5, 2) || text[7] != '-' ||
        !digits_at(text, 8, 2)) {
        return false;
    }
    // ok() refuses month 13, day 00, and February 29th outside a leap year.
    const std::chrono::year_month_day day{std::chrono::year{number_at(text, 0, 4)},
                                          std::chrono::month{static_cast<unsigned>(number_at(text, 5, 2))},
                                          std::chrono::day{static_cast<unsigned>(number_at(text, 8, 2))}};
    return day.ok();
}

bool is_rfc3339_timestamp(std::string_view text) {
    // The shortest form, "YYYY-MM-DDTHH:MM:SSZ", has 20 characters, so every fixed index up to 19
    // is in range.
    if (text.size() < 20 || !is_calendar_date(text.substr(0, 10))) return false;
    if (text[10] != 'T' && text[10] != 't') return false;
    // A leap second is written as second 60.
    if (!hours_minutes_at(text, 11) || text[16] != ':' || !digits_at(text, 17, 2) || number_at(text, 17, 2) > 60) {
        return false;
    }
    std::size_t at = 19;
    if (text[at] == '.') {
        std::size_t digits = 0;
        while (at + 1 + digits < text.size() && is_digit(text[at + 1 + digits])) ++digits;
        if (digits < 1 || digits > 9) return false;
        at += 1 + digits;
    }
    // Whatever follows the seconds and fraction; an empty or longer tail fails both tests below.
    const std::string_view offset = text.substr(at);
    if (offset == "Z" || offset == "z") return true;
    // Accepts, for example, "+05:30" or "-08:00"; the offset's hours and minutes are range-checked
    // like the time's.
    return offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && hours_minutes_at(offset, 1);
}

std::optional<std::string> date_refusal(std::string_view field, std::string_view text) {
    if (is_calendar_date(text)) return std::nullopt;
    return invalid_date(field, text);
}

std::optional<std::string> timestamp_refusal(std::string_view field, std::string_view text) {
    if (is_rfc3339_timestamp(text)) return std::nullopt;
    return invalid_date(field, text);
}

std::optional<std::string> date_or_timestamp_refusal(std::string_view field, std::string_view text) {
    if (is_calendar_date(text) || is_rfc3339_timestamp(text)) return std::nullopt;
    return invalid_date(field, text);
}

std::string echo_prefix(std::string_view text) {
    std::string shown;
    std::size_t at = 0;
    // Counts code points, not bytes, and stops after echoed_characters of them.
    for (std::size_t characters = 0; at < text.size() && characters < echoed_characters; ++characters) {
        const auto point = decode_well_formed_utf8_at(text, at);
        if (!point || is_control_character(point->value)) {
            shown += replacement_character;
            // A malformed byte advances by one so decoding resumes at the next byte; either
            // replacement counts as one shown character.
            at += point ? point->length : 1;
            continue;
        }
        shown.append(text.substr(at, point->length));
        at += point->length;
    }
    // Added only when unshown bytes remain.
    if (at < text.size()) shown += "\xE2\x80\xA6";
    return shown;
}

Result<void> as_invalid_input(std::optional<std::string> refusal) {
    // A refusal becomes the invalid-input error carrying its text; no refusal yields success.
    if (refusal) return invalid_input(std::move(*refusal));
    return {};
}

}  // namespace shop
