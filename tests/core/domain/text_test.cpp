// The strict UTF-8 rules: where the first malformed sequence starts, and the
// repair that puts U+FFFD in place of each byte that starts none.
#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shop {
namespace {

const std::string fffd(replacement_character);

struct Utf8Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> first_invalid;
    std::string replaced;
};

TEST(Utf8, FirstInvalidByteAndItsRepair) {
    const Utf8Case cases[] = {
        {"empty", "", std::nullopt, ""},
        {"ascii", "Bad", std::nullopt, "Bad"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt,
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"the last code point", "\xF4\x8F\xBF\xBF", std::nullopt, "\xF4\x8F\xBF\xBF"},
        {"U+FFFD itself", fffd, std::nullopt, fffd},
        {"a raw 0xFF", "Bad\xFF", 3, "Bad" + fffd},
        {"a lone continuation byte", "a\x80z", 1, "a" + fffd + "z"},
        // Each byte of a malformed sequence stands for itself, so a good
        // sequence after it is kept whole.
        {"overlong NUL", "\xC0\x80", 0, fffd + fffd},
        {"overlong slash in three bytes", "\xE0\x80\xAF", 0, fffd + fffd + fffd},
        {"CESU surrogate", "\xED\xA0\x80", 0, fffd + fffd + fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, fffd + fffd + fffd + fffd},
        {"a lead byte past F4", "\xF5\x80", 0, fffd + fffd},
        {"truncated at the end", "ok\xE2\x82", 2, "ok" + fffd + fffd},
        {"truncated before a good one", "\xE2\x82\xC3\xA9", 0, fffd + fffd + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid);
        const auto replaced = replace_invalid_utf8(c.text);
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(first_invalid_utf8(replaced), std::nullopt);
    }
}

}  // namespace
}  // namespace shop
