// Text rules for device names and terminal addresses.
#include "domain/device_records.hpp"

#include "domain/text.hpp"

namespace shop {

// The result never grows past the input, hence the reservation. A dropped control character does
// not count toward the limit: a 70-character name with 10 control characters keeps all 60 others.
std::string clean_device_name(std::string_view name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    std::size_t kept = 0;
    for (std::size_t at = 0; at < name.size() && kept < max_device_name_characters;) {
        const auto point = decode_utf8_at(name, at);
        if (!is_control_character(point.value)) {
            cleaned.append(name.substr(at, point.length));
            ++kept;
        }
        // Advancing by the whole sequence length copies a multibyte character entirely or not at
        // all.
        at += point.length;
    }
    return cleaned;
}

}  // namespace shop
