// Base 64 of RFC 4648 section 4 (the standard alphabet, "=" padding, no line
// breaks): how file contents travel inside JSON, on the window's channel and
// on the local network alike. Decoding is strict, so that a text that was
// cut, wrapped or prefixed is refused rather than read as other bytes.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shop::base64 {

// Always padded: four characters for every three bytes or part of three.
std::string encode(std::string_view bytes);

// The bytes, or the text of the first fault, which the caller shows as it is:
//   "Invalid symbol {byte}, offset {offset}."  a byte outside the alphabet, or
//       a pad character where none may stand;
//   "Invalid input length: {length}"  one lone symbol after the last group of four;
//   "Invalid padding"  pad characters that do not complete the last group;
//   "Invalid last symbol 0x{hex} ('{symbol}') at offset {offset}, decoded as
//       0b{eight bits}."  bits of the last symbol that no byte takes are set.
// The empty text decodes to no bytes.
std::expected<std::string, std::string> decode(std::string_view text);

}  // namespace shop::base64
