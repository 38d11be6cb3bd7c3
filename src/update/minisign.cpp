/*
 * Reads a minisign public key from the base64 text of its file and checks a detached minisign
 * signature file against some data with libsodium. Both files are split by lines_of, and their
 * base64 lines are decoded by decoded. read_public_key yields the key id and Ed25519 key that
 * verify_signature needs. verify_signature checks the signature over the data first and the
 * signature over the trusted comment second, and returns the comment only when both pass.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "domain/base64.hpp"

namespace shop::update {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
// The trailing space is part of the prefix, so the substring after it is exactly the comment text.
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Returns views into `text`, which must outlive them. One trailing carriage return per line is
// dropped, and a final newline adds no empty line: "a\r\nb\n" gives {"a", "b"}.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Every failure becomes "not base64"; both callers replace it with their own message.
std::expected<std::string, std::string> decoded(std::string_view text) {
    auto bytes = base64::decode(text);
    if (!bytes) return std::unexpected(std::string("not base64"));
    return std::move(*bytes);
}

}  // namespace

std::expected<MinisignKey, std::string> read_public_key(std::string_view file_base64) {
    const std::string bad = "the update public key is not a minisign public key";
    auto file = decoded(file_base64);
    if (!file) return std::unexpected(bad);
    const auto lines = lines_of(*file);
    // The key file must be a comment line followed by the base64 key line.
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix)) return std::unexpected(bad);
    auto key = decoded(lines[1]);
    // The key is laid out as 2 algorithm bytes "Ed", an 8-byte key id at offset 2 and a 32-byte
    // key at offset 10, so 2 + 8 + 32 = 42 bytes.
    if (!key || key->size() != 42 || key->substr(0, 2) != "Ed") return std::unexpected(bad);
    MinisignKey result;
    std::copy_n(key->begin() + 2, 8, result.key_id.begin());
    std::copy_n(key->begin() + 10, 32, result.public_key.begin());
    return result;
}

std::expected<std::string, std::string> verify_signature(std::string_view data, std::string_view signature_file,
                                                         const MinisignKey& key) {
    const std::string malformed = "the update's signature is not a minisign signature";
    const auto lines = lines_of(signature_file);
    // The expected lines, in order, are the untrusted comment, the signature, the trusted comment
    // and the global signature.
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
        return std::unexpected(malformed);
    }
    auto signature = decoded(lines[1]);
    auto global = decoded(lines[3]);
    // 74 is 2 algorithm bytes + 8 key-id bytes + 64 signature bytes (crypto_sign_BYTES).
    if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
        return std::unexpected(malformed);
    }
    const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") return std::unexpected(malformed);
    // A different key id is reported with its own message, before any cryptography runs.
    if (std::memcmp(key.key_id.data(), signature->data() + 2, key.key_id.size()) != 0) {
        return std::unexpected(std::string("the update was signed with another key"));
    }
    const auto* signature_bytes = reinterpret_cast<const unsigned char*>(signature->data() + 10);

    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const unsigned char* message = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t message_size = data.size();
    // For "ED", the signed message is the unkeyed 64-byte BLAKE2b digest of the data, not the data
    // itself.
    if (algorithm == "ED") {
        crypto_generichash(digest.data(), digest.size(), message, message_size, nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    const std::string bad = "the update's signature does not match its file";
    if (crypto_sign_verify_detached(signature_bytes, message, message_size, key.public_key.data()) != 0) {
        return std::unexpected(bad);
    }
    // The trusted comment is signed together with the file's signature, so
    // neither can be swapped for another's.
    const std::string_view comment = lines[2].substr(trusted_prefix.size());
    // The bound message is the 64 signature bytes followed by the comment text without its prefix.
    std::string bound(reinterpret_cast<const char*>(signature_bytes), crypto_sign_BYTES);
    bound.append(comment);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(bound.data()), bound.size(),
                                    key.public_key.data()) != 0) {
        return std::unexpected(std::string("the update's trusted comment does not match its signature"));
    }
    return std::string(comment);
}

}  // namespace shop::update
