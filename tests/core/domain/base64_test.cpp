// The Base 64 codec: padded encoding, and strict decoding that names the
// first fault of a text with one of its four texts.
#include "domain/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shop {
namespace {

// Each case is checked both ways, so each text is both the encoder's exact output and a text the
// decoder must accept. The std::string constructor with a length keeps embedded zero bytes, which
// would otherwise end the literal early.
TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The test vectors of RFC 4648 section 10, and bytes that are not text.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\x00\x00", 3), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xEF\xBE", "++++"},
        {"\xFF", "/w=="},
        {std::string("PK\x03\x04", 4), "UEsDBA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64::encode(c.bytes), c.text);
        EXPECT_EQ(base64::decode(c.text), c.bytes);
    }
}

// Lengths 254, 255 and 256 leave remainders of 2, 0 and 1 after dividing by 3. That covers one
// pad, no pad and two pads, and each output length must still be a multiple of 4.
TEST(Base64, EveryByteValueAndEveryRemainderRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t length : {254u, 255u, 256u}) {
        const std::string part = bytes.substr(0, length);
        const std::string text = base64::encode(part);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(base64::decode(text), part);
    }
}

// A bad symbol is reported with its byte value in decimal and its zero-based offset. Symbols are
// checked before the length and the padding, as the two cases with a bad symbol before a length or
// padding fault show. A pad where a data symbol is still needed counts as a bad symbol. Lengths of
// 1 or 5 modulo 4 fail on length. A final group of two or three symbols fails without exactly its
// pads. A last symbol whose dropped low bits are not zero is refused as well.
TEST(Base64, StrictDecodingNamesTheFirstFault) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"an asterisk as the fifth character", "AAAA*AAA", "Invalid symbol 42, offset 4."},
        {"a line feed after the fourth character", "AAAA\nAAAA", "Invalid symbol 10, offset 4."},
        {"a carriage return and line feed there", "AAAA\r\nAAAA", "Invalid symbol 13, offset 4."},
        {"a blank", "AAAA AAA", "Invalid symbol 32, offset 4."},
        {"a data URL prefix", "data:application/zip;base64,UEsDBA==", "Invalid symbol 58, offset 4."},
        {"the URL-safe alphabet", "AA-_", "Invalid symbol 45, offset 2."},
        {"a byte past ASCII", "\xC3\xA9" "AA", "Invalid symbol 195, offset 0."},
        {"a pad first in the last group", "AAAA=AAA", "Invalid symbol 61, offset 4."},
        {"a pad second in the last group", "A=AA", "Invalid symbol 61, offset 1."},
        {"a symbol after a pad", "AA=A", "Invalid symbol 61, offset 2."},
        {"padding inside the text", "AA==AAAA", "Invalid symbol 61, offset 2."},
        {"a third pad", "AA===", "Invalid symbol 61, offset 2."},
        {"a lone pad after a whole group", "AAAA=", "Invalid symbol 61, offset 4."},
        {"a group of pads", "AAAA====", "Invalid symbol 61, offset 4."},
        {"a bad symbol before a bad length", "A*AAA", "Invalid symbol 42, offset 1."},
        {"a bad symbol before missing padding", "A*AAAAA", "Invalid symbol 42, offset 1."},
        {"one symbol", "A", "Invalid input length: 1"},
        {"five symbols", "AAAAA", "Invalid input length: 5"},
        {"three symbols without their pad", "AAAAAAA", "Invalid padding"},
        {"two symbols without their pads", "Zg", "Invalid padding"},
        {"two symbols and one pad", "Zg=", "Invalid padding"},
        {"a low bit under two pads", "AB==", "Invalid last symbol 0x42 ('B') at offset 1, decoded as 0b00000001."},
        {"low bits under one pad", "Zm9=", "Invalid last symbol 0x39 ('9') at offset 2, decoded as 0b00111101."},
        {"low bits after a whole group", "AAAAZh==",
         "Invalid last symbol 0x68 ('h') at offset 5, decoded as 0b00100001."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = base64::decode(c.text);
        // The ASSERT stops the case before error() is called on a decoded value, which would not
        // be valid on a std::expected that holds one.
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), c.message);
    }
}

TEST(Base64, ACompletedLastGroupDecodes) {
    // Eight symbols with one pad give 5 bytes: three from the whole group and two from the padded
    // one. With two pads they give 3 + 1 = 4 bytes.
    EXPECT_EQ(base64::decode("AAAAAAA="), std::string(5, '\0'));
    EXPECT_EQ(base64::decode("AAAAAA=="), std::string(4, '\0'));
}

}  // namespace
}  // namespace shop
