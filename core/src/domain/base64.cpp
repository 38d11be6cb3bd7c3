#include "domain/base64.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

namespace shop::base64 {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char pad = '=';
constexpr std::int8_t not_a_symbol = -1;

constexpr std::array<std::int8_t, 256> symbol_values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(not_a_symbol);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}();

std::int8_t value_of(char symbol) { return symbol_values[static_cast<unsigned char>(symbol)]; }

std::unexpected<std::string> invalid_symbol(char byte, std::size_t offset) {
    return std::unexpected(fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(byte), offset));
}

}  // namespace

std::string encode(std::string_view bytes) {
    std::string text;
    text.resize((bytes.size() + 2) / 3 * 4);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::size_t in = 0;
    std::size_t out = 0;
    for (; in + 3 <= bytes.size(); in += 3) {
        const std::uint32_t group = byte(in) << 16 | byte(in + 1) << 8 | byte(in + 2);
        text[out++] = alphabet[group >> 18];
        text[out++] = alphabet[group >> 12 & 0x3F];
        text[out++] = alphabet[group >> 6 & 0x3F];
        text[out++] = alphabet[group & 0x3F];
    }
    const std::size_t left = bytes.size() - in;
    if (left > 0) {
        const std::uint32_t group = byte(in) << 16 | (left == 2 ? byte(in + 1) << 8 : 0);
        text[out++] = alphabet[group >> 18];
        text[out++] = alphabet[group >> 12 & 0x3F];
        text[out++] = left == 2 ? alphabet[group >> 6 & 0x3F] : pad;
        text[out++] = pad;
    }
    return text;
}

std::expected<std::string, std::string> decode(std::string_view text) {
    std::string bytes;
    if (text.empty()) return bytes;

    // The last group is the final four characters, or whatever follows the
    // last complete four; only it may hold pad characters. Everything before
    // it is whole groups of symbols, read in order so that the first fault
    // in the text is the one reported.
    const std::size_t length = text.size();
    const std::size_t last_group = length % 4 == 0 ? length - 4 : length - length % 4;
    bytes.reserve(length / 4 * 3);
    for (std::size_t at = 0; at < last_group; at += 4) {
        const std::int8_t a = value_of(text[at]);
        const std::int8_t b = value_of(text[at + 1]);
        const std::int8_t c = value_of(text[at + 2]);
        const std::int8_t d = value_of(text[at + 3]);
        if ((a | b | c | d) < 0) {
            for (std::size_t i = at;; ++i) {
                if (value_of(text[i]) == not_a_symbol) return invalid_symbol(text[i], i);
            }
        }
        const auto group = static_cast<std::uint32_t>(a) << 18 | static_cast<std::uint32_t>(b) << 12 |
                           static_cast<std::uint32_t>(c) << 6 | static_cast<std::uint32_t>(d);
        bytes.push_back(static_cast<char>(group >> 16));
        bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
        bytes.push_back(static_cast<char>(group & 0xFF));
    }

    std::array<std::uint32_t, 4> values{};
    std::size_t symbols = 0;
    std::size_t pads = 0;
    std::size_t first_pad = 0;
    for (std::size_t at = last_group; at < length; ++at) {
        const char c = text[at];
        if (c == pad) {
            // Two symbols at least come before padding; a pad in the first
            // two places stands where none may.
            if (at - last_group < 2) return invalid_symbol(c, at);
            if (pads == 0) first_pad = at;
            ++pads;
            continue;
        }
        // A symbol after padding makes the padding the fault.
        if (pads > 0) return invalid_symbol(pad, first_pad);
        const std::int8_t value = value_of(c);
        if (value == not_a_symbol) return invalid_symbol(c, at);
        values[symbols++] = static_cast<std::uint32_t>(value);
    }
    // One symbol holds six bits, too few for a byte.
    if (symbols < 2) return std::unexpected(fmt::format("Invalid input length: {}", length));
    if ((symbols + pads) % 4 != 0) return std::unexpected(std::string("Invalid padding"));

    const std::uint32_t group = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
    const std::size_t group_bytes = symbols * 6 / 8;
    // The bits of the last symbol that fall past the last whole byte must be
    // zero, or two texts would decode to the same bytes.
    const std::uint32_t unused_bits = group & (0xFFFFFFu >> (group_bytes * 8));
    if (unused_bits != 0) {
        const std::size_t offset = last_group + symbols - 1;
        return std::unexpected(fmt::format("Invalid last symbol 0x{:02x} ('{}') at offset {}, decoded as 0b{:08b}.",
                                           static_cast<unsigned char>(text[offset]), text[offset], offset,
                                           values[symbols - 1]));
    }
    for (std::size_t i = 0; i < group_bytes; ++i) bytes.push_back(static_cast<char>(group >> (16 - 8 * i) & 0xFF));
    return bytes;
}

}  // namespace shop::base64
