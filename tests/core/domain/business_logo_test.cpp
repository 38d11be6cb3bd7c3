// The logo's format, known by its first bytes alone, and the name of its copy.
#include "domain/business_logo.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shop {
namespace {

// Both signatures are kept with an explicit length so the tests can cut and alter them byte by
// byte.
const std::string png_start("\x89PNG\r\n\x1a\n", 8);
const std::string jpeg_start("\xFF\xD8\xFF", 3);

// Only the very start of the bytes counts. The whole signature alone is enough, and anything
// shorter, with one byte changed or placed later in the file, gives no format. Other formats and
// plain text also give none.
TEST(PictureFormat, OnlyThePngAndJpegSignaturesCount) {
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<PictureFormat> format;
    };
    const Case cases[] = {
        {"a PNG", png_start + "IHDR...", PictureFormat::Png},
        {"the PNG signature alone", png_start, PictureFormat::Png},
        {"a JPEG (JFIF)", jpeg_start + "\xE0", PictureFormat::Jpeg},
        {"a JPEG (Exif)", jpeg_start + "\xE1", PictureFormat::Jpeg},
        {"the PNG signature cut short", png_start.substr(0, 7), std::nullopt},
        {"the PNG signature with a line break changed", std::string("\x89PNG\n\n\x1a\n", 8), std::nullopt},
        {"two bytes of a JPEG", jpeg_start.substr(0, 2), std::nullopt},
        {"nothing", "", std::nullopt},
        {"a GIF", "GIF89a", std::nullopt},
        {"text", "PNG picture", std::nullopt},
        {"the signature later in the file", " " + png_start, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(picture_format(c.bytes), c.format) << c.label;
}

// The picked name's extension, in lower case, is kept when it names the same format as the bytes,
// so both jpg and jpeg survive. Otherwise the contents decide, and the name gets png for a PNG and
// jpg for a JPEG. Only the text after the last dot counts, and a trailing dot leaves no extension.
TEST(LogoFileName, TheNamesExtensionInLowerCaseWhenItAgreesOtherwiseTheContents) {
    struct Case {
        const char* picked;
        PictureFormat format;
        const char* name;
    };
    const Case cases[] = {
        {"logo.png", PictureFormat::Png, "business_logo.png"},
        {"Logo.PNG", PictureFormat::Png, "business_logo.png"},
        {"photo.jpg", PictureFormat::Jpeg, "business_logo.jpg"},
        {"photo.JPG", PictureFormat::Jpeg, "business_logo.jpg"},
        {"photo.jpeg", PictureFormat::Jpeg, "business_logo.jpeg"},
        {"photo.JpEg", PictureFormat::Jpeg, "business_logo.jpeg"},
        {"emblem", PictureFormat::Png, "business_logo.png"},
        {"emblem", PictureFormat::Jpeg, "business_logo.jpg"},
        {"scan.gif", PictureFormat::Jpeg, "business_logo.jpg"},
        {"archive.tar.png", PictureFormat::Png, "business_logo.png"},
        {"ends with a dot.", PictureFormat::Png, "business_logo.png"},
        // A hidden file's leading dot starts its name, not an extension.
        {".png", PictureFormat::Jpeg, "business_logo.jpg"},
        // A name that claims the other format is overruled by the bytes.
        {"mislabelled.png", PictureFormat::Jpeg, "business_logo.jpg"},
        {"mislabelled.JPEG", PictureFormat::Png, "business_logo.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(logo_file_name(c.picked, c.format), c.name) << c.picked;
}

}  // namespace
}  // namespace shop
