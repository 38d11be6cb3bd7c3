// The logo's format check and its file name.
#include "domain/business_logo.hpp"

#include <algorithm>

namespace shop {
namespace {

// The explicit lengths make each view cover exactly the listed signature bytes.
constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view jpeg_signature{"\xFF\xD8\xFF", 3};

// Only A to Z are changed, and every other byte passes through unchanged, so UTF-8 sequences in a
// picked name are kept whole and the locale plays no part.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace

// Bytes shorter than a signature match neither, so an empty or cut-off file yields nullopt.
std::optional<PictureFormat> picture_format(std::string_view bytes) {
    if (bytes.starts_with(png_signature)) return PictureFormat::Png;
    if (bytes.starts_with(jpeg_signature)) return PictureFormat::Jpeg;
    return std::nullopt;
}

// Examples: "Photo.JPEG" as Jpeg gives business_logo.jpeg; "logo.png" as Jpeg gives
// business_logo.jpg; ".png" and "logo" have no extension and get the format's own; "a.tar.PNG"
// takes only the text after the last dot.
std::string logo_file_name(std::string_view picked_name, PictureFormat format) {
    // A leading dot starts a hidden file's name, not an extension.
    const auto dot = picked_name.rfind('.');
    const std::string extension =
        dot == std::string_view::npos || dot == 0 ? std::string() : ascii_lower(picked_name.substr(dot + 1));
    const bool named_for_format = format == PictureFormat::Png ? extension == "png"
                                                               : extension == "jpg" || extension == "jpeg";
    if (named_for_format) return "business_logo." + extension;
    return format == PictureFormat::Png ? "business_logo.png" : "business_logo.jpg";
}

}  // namespace shop
