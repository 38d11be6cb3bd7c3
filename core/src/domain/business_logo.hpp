// What makes a file the business logo: a PNG or JPEG picture, known by its
// first bytes, of at most 5 MiB (the most the local network serves), kept in
// the data folder as business_logo.png, .jpg or .jpeg.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shop {

enum class PictureFormat { Png, Jpeg };

inline constexpr std::size_t logo_size_limit = std::size_t{5} * 1024 * 1024;

// By the file's first bytes alone; a name proves nothing.
std::optional<PictureFormat> picture_format(std::string_view bytes);

// `picked_name` is the picked file's name without its folder. The result is
// business_logo. and that name's extension in lower case when that
// extension names the picture's format (png, jpg or jpeg in any case);
// otherwise the format's own extension, png or jpg. A name that claims the
// other format is overruled, so the stored name never contradicts the bytes
// the window checks it against.
std::string logo_file_name(std::string_view picked_name, PictureFormat format);

}  // namespace shop
