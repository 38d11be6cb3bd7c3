// Signatures in minisign's format, checked with libsodium: Ed25519 over the
// file itself ("Ed", the legacy form) or over its BLAKE2b-512 digest ("ED",
// prehashed), and a second signature binding the trusted comment to the first.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shop::update {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

// `file_base64` is the base64 text of a whole public key file (its comment
// line and its key line), as the build's settings give it.
std::expected<MinisignKey, std::string> read_public_key(std::string_view file_base64);

// `signature_file` is the text of a .minisig file. On success, the trusted comment.
std::expected<std::string, std::string> verify_signature(std::string_view data, std::string_view signature_file,
                                                         const MinisignKey& key);

}  // namespace shop::update
