// Text rules for device names and terminal addresses.
#include "domain/device_records.hpp"

namespace shop {
namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken from the text
};

// A byte that starts no well-formed sequence stands for itself, so a bad
// byte is kept as it came and a cut never falls inside a good sequence.
CodePoint decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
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
    if (at + length > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The White_Space property of Unicode, as a trim of a name sees it.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool is_blank_after_trim(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto point = decode_at(text, at);
        if (!is_white_space(point.value)) return false;
        at += point.length;
    }
    return true;
}

std::string clean_device_name(std::string_view name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    std::size_t kept = 0;
    for (std::size_t at = 0; at < name.size() && kept < max_device_name_characters;) {
        const auto point = decode_at(name, at);
        if (!is_control(point.value)) {
            cleaned.append(name.substr(at, point.length));
            ++kept;
        }
        at += point.length;
    }
    return cleaned;
}

}  // namespace shop
