/*
 * Decodes UTF-8 one code point at a time and builds the name checks on that decoding.
 * decode_utf8_at is lenient: a bad lead byte, a bad continuation or a sequence cut off by the end
 * gives U+FFFD of length 1. Trimming, the blank check and lower_case use it.
 * decode_well_formed_utf8_at adds the checks for overlong forms, surrogates and values past
 * U+10FFFF, and first_invalid_utf8 and replace_invalid_utf8 walk the text with it.
 * count_characters counts bytes and decodes nothing. lower_case maps ASCII itself and leaves other
 * letters to towlower_l in a C.UTF-8 locale that it opens once.
 */
#include "domain/text.hpp"

#include <locale.h>
#include <wctype.h>

namespace shop {

CodePoint decode_utf8_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    // A stray continuation byte (0x80–0xBF) and a lead of 0xF8–0xFF match no mask below, so they
    // end in the U+FFFD branch.
    if (lead < 0x80) return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    // A sequence cut off by the end of the text counts as one bad byte, so the caller steps one
    // byte and decodes the rest.
    if (at + length > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        // Each continuation byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

std::optional<CodePoint> decode_well_formed_utf8_at(std::string_view text, std::size_t at) {
    const auto point = decode_utf8_at(text, at);
    // Length 1 means either ASCII or the lenient decoder's error. A real U+FFFD in the text has
    // length 3, so it is never taken for an error here.
    if (point.length == 1) {
        if (static_cast<unsigned char>(text[at]) < 0x80) return point;
        return std::nullopt;
    }
    // This is the overlong check. C0 80 decodes to 0 with length 2, which is below 0x80, so it is
    // refused. Leads F5–F7 pass the mask but land above 0x10FFFF.
    const char32_t smallest = point.length == 2 ? 0x80 : point.length == 3 ? 0x800 : 0x10000;
    if (point.value < smallest || (point.value >= 0xD800 && point.value <= 0xDFFF) || point.value > 0x10FFFF) {
        return std::nullopt;
    }
    return point;
}

void append_utf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto point = decode_well_formed_utf8_at(text, at);
        if (!point) return at;
        at += point->length;
    }
    return std::nullopt;
}

// The valid prefix is copied in one piece. Past it, each malformed byte becomes one U+FFFD, so C0
// 80 gives two replacement characters: C0 fails the overlong check, and 0x80 then decodes as a bad
// lead.
std::string replace_invalid_utf8(std::string_view text) {
    auto bad = first_invalid_utf8(text);
    if (!bad) return std::string(text);
    std::string replaced(text.substr(0, *bad));
    for (std::size_t at = *bad; at < text.size();) {
        const auto point = decode_well_formed_utf8_at(text, at);
        if (!point) {
            replaced += replacement_character;
            at += 1;
            continue;
        }
        replaced.append(text.substr(at, point->length));
        at += point->length;
    }
    return replaced;
}

// U+200B ZERO WIDTH SPACE is not in the list, so a trim keeps it.
bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Tab, line feed and carriage return count as control characters too.
bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string trim_white_space(std::string_view text) { return std::string(trimmed_view(text)); }

std::string_view trimmed_view(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // U+FFFD is not white space, so the first malformed byte stops the leading trim.
    while (begin < end) {
        const auto point = decode_utf8_at(text, begin);
        if (!is_unicode_white_space(point.value)) break;
        begin += point.length;
    }
    while (end > begin) {
        // Steps back over continuation bytes to a possible lead. The start + length == end test
        // stops the trim at a stray continuation or a cut sequence. For "a\x80", the step back
        // reaches 'a', whose length ends one byte short of end, so nothing is cut.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto point = decode_utf8_at(text, start);
        if (start + point.length != end || !is_unicode_white_space(point.value)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Empty text is blank. A malformed byte decodes as U+FFFD, so it makes the text not blank.
bool is_blank_after_trim(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto point = decode_utf8_at(text, at);
        if (!is_unicode_white_space(point.value)) return false;
        at += point.length;
    }
    return true;
}

// Counts every byte that is not 10xxxxxx, so "é" (C3 A9) counts as 1. A stray continuation byte
// counts as 0, and a bad lead byte counts as 1.
std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string lower_case(std::string_view text) {
    // The program never sets a locale of its own, so the UTF-8 tables are
    // asked for by name; C.UTF-8 is part of the C library on every Debian.
    // Were it missing, letters past ASCII would keep their case.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string lowered;
    lowered.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto point = decode_utf8_at(text, at);
        char32_t mapped = point.value;
        // A–Z are mapped here, so ASCII lowers even when the locale could not be opened.
        if (mapped < 0x80) {
            if (mapped >= 'A' && mapped <= 'Z') mapped += 'a' - 'A';
        } else if (utf8 != static_cast<locale_t>(nullptr)) {
            mapped = static_cast<char32_t>(towlower_l(static_cast<wint_t>(mapped), utf8));
        }
        if (point.length == 1 && point.value == 0xFFFD) {
            // A malformed byte keeps its place as the replacement character.
            append_utf8(lowered, 0xFFFD);
        } else {
            append_utf8(lowered, mapped);
        }
        at += point.length;
    }
    return lowered;
}

}  // namespace shop
