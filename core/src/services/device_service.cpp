/*
 * Draws random tokens and pairing codes with libsodium, hashes tokens with SHA-256, and guards
 * pairing and the per-request device check. A code goes from generate_pairing_code into a
 * PairingCodeSlot and is later spent by consume_pairing_code under that slot's lock, which counts
 * wrong offers overall and per sender address. After a code is spent, register_paired_device
 * stores the new device with only its token digest, and check_device_token maps each request's
 * token to its device through the same digest.
 */
#include "services/device_service.hpp"

#include <sodium.h>

#include <array>
#include <mutex>

namespace shop::device_service {
namespace {

// sodium_init runs once across all threads through call_once and its outcome is cached, so a
// failed set-up is not retried and every later draw fails.
bool sodium_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

Result<std::string> draw_from(std::string_view alphabet, std::size_t length) {
    if (!sodium_ready()) return repository_error("the random source could not be initialised");
    // Each character is drawn separately from the alphabet; a length of 0 returns an empty string
    // without drawing anything.
    std::string out(length, '\0');
    for (auto& c : out) {
        // randombytes_uniform rejects the biased tail, so every index is equally likely.
        c = alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
    }
    return out;
}

}  // namespace

Result<std::string> random_alphanumeric(std::size_t length) { return draw_from(token_alphabet, length); }

Result<std::string> random_pairing_code() { return draw_from("0123456789", pairing_code_length); }

Result<std::string> generate_pairing_code(PairingCodeSlot& slot) {
    auto code = random_pairing_code();
    if (!code) return code;
    slot.replace(*code);
    return code;
}

std::string token_digest(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    // The buffer holds two hexadecimal characters per byte plus the terminating NUL that
    // sodium_bin2hex writes: 32 bytes give 65 characters, of which the first 64 are returned.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data(), crypto_hash_sha256_BYTES * 2);
}

Result<void> consume_pairing_code(PendingPairingCode& pending, std::string_view offered_code,
                                  std::string_view sender_address) {
    // A slot with no code, whether never drawn, already spent or voided, gets the same text as a
    // wrong code.
    if (!pending.code) return invalid_input("invalid or expired pairing code");
    const auto sender = pending.wrong_by_address.find(sender_address);
    // Not even compared, and not counted towards voiding the code.
    if (sender != pending.wrong_by_address.end() && sender->second >= max_wrong_pairing_attempts_per_address) {
        return invalid_input("invalid or expired pairing code");
    }
    const std::string& code = *pending.code;
    // The length is public (always six digits); only the bytes need a
    // comparison whose time does not depend on where they differ.
    const bool same = offered_code.size() == code.size() &&
                      (code.empty() || sodium_memcmp(code.data(), offered_code.data(), code.size()) == 0);
    if (same) {
        pending.clear();
        return {};
    }
    // A sender's first wrong offer starts its count at 1. Every wrong offer also adds to the
    // total, and reaching max_wrong_pairing_attempts clears the code for all senders.
    if (sender == pending.wrong_by_address.end()) pending.wrong_by_address.emplace(sender_address, 1);
    else ++sender->second;
    ++pending.wrong_attempts;
    if (pending.wrong_attempts >= max_wrong_pairing_attempts) pending.clear();
    return invalid_input("invalid or expired pairing code");
}

Result<std::int64_t> create_device(AuthorizedDeviceRepository& devices, std::string_view device_name,
                                   std::string_view token) {
    // The cleaned name is checked and stored, so a name that cleans down to nothing is refused.
    const std::string name = clean_device_name(device_name);
    if (is_blank_after_trim(name)) return invalid_input("device name must not be empty");
    return devices.create_device(name, token_digest(token));
}

Result<std::int64_t> register_paired_device(AuthorizedDeviceRepository& devices, std::string_view device_name,
                                            std::string_view token) {
    return create_device(devices, device_name, token);
}

Result<AuthorizedDevice> check_device_token(AuthorizedDeviceRepository& devices, std::string_view token) {
    // Looking up the digest, not the token, keeps the database's comparison
    // from timing anything an attacker chose.
    auto found = devices.find_by_token_digest(token_digest(token));
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input("invalid device token");
    if ((*found)->revoked) return invalid_input("this device's access has been revoked");
    return std::move(**found);
}

Result<std::vector<AuthorizedDevice>> list_devices(AuthorizedDeviceRepository& devices) {
    return devices.list_devices();
}

Result<void> revoke_device(AuthorizedDeviceRepository& devices, std::int64_t device_id) {
    return devices.revoke_device(device_id);
}

}  // namespace shop::device_service
