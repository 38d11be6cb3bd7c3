// UTF-8 text rules shared by the name checks: decoding one code point, the
// Unicode white space that a trim removes, counting characters, and making
// any bytes safe to show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shop {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken from the text
};

// A byte that starts no well-formed sequence decodes as U+FFFD of length 1,
// so a bad byte is never taken for white space and a cut never falls inside
// a good sequence.
CodePoint decode_utf8_at(std::string_view text, std::size_t at);

// The same decoding, strict: overlong forms, surrogates and values past the
// last code point are malformed too, and give none.
std::optional<CodePoint> decode_well_formed_utf8_at(std::string_view text, std::size_t at);

// A code point appended in UTF-8; the caller passes a scalar value.
void append_utf8(std::string& out, char32_t point);

// The byte offset of the first malformed sequence, or none for valid UTF-8.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The text with U+FFFD for each byte that starts no well-formed sequence, so
// that bytes from outside can go into a message, a log line or JSON; valid
// text comes back unchanged.
std::string replace_invalid_utf8(std::string_view text);

// The White_Space property of Unicode.
bool is_unicode_white_space(char32_t c);

bool is_control_character(char32_t c);

// Leading and trailing Unicode white space removed.
std::string trim_white_space(std::string_view text);
// The same as a view into `text`, for texts that may be long: nothing is
// copied before the caller has checked the length.
std::string_view trimmed_view(std::string_view text);

bool is_blank_after_trim(std::string_view text);

// Characters, not bytes: a label in Somali or Arabic script counts the same.
std::size_t count_characters(std::string_view text);

// Each code point mapped to its Unicode lower-case form (one code point for
// one, as the C library's UTF-8 character tables map it), for keys that
// compare names without regard to letter case in any script.
std::string lower_case(std::string_view text);

}  // namespace shop
