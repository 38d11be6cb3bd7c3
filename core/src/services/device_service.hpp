// The rules for terminals that pair with this primary over the local network:
// pairing codes, device tokens and their digests, the registration of a new
// device, the bearer-token check of every network request, and revocation.
// No code or token ever appears in an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/device_records.hpp"
#include "domain/error.hpp"
#include "domain/pairing_code_slot.hpp"
#include "repositories/authorized_device_repository.hpp"

namespace shop::device_service {

inline constexpr std::size_t pairing_code_length = 6;
inline constexpr std::size_t device_token_length = 32;
inline constexpr std::string_view token_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `length` characters drawn independently and uniformly from token_alphabet
// with the operating system's random source. Fails only when that source
// cannot be set up.
Result<std::string> random_alphanumeric(std::size_t length);

// Six decimal digits, leading zeros kept, from the same source.
Result<std::string> random_pairing_code();

// Draws a new code and puts it in the slot in place of any earlier one.
Result<std::string> generate_pairing_code(PairingCodeSlot& slot);

// SHA-256 of the token's bytes as 64 lower-case hexadecimal characters: the
// only form in which a token is stored or looked up.
std::string token_digest(std::string_view token);

// Call with the slot's lock held (PairingCodeSlot::with_pending). Accepts only
// the same bytes at the same length, compared in constant time, and then
// removes the code. A wrong offer leaves the code in place until the
// max_wrong_pairing_attempts-th in all, which voids it; a sender address with
// max_wrong_pairing_attempts_per_address wrong offers is refused unheard.
Result<void> consume_pairing_code(PendingPairingCode& pending, std::string_view offered_code,
                                  std::string_view sender_address);

// The name is cleaned (clean_device_name) and refused when blank; the digest of
// the token is stored with it. Returns the new device id.
Result<std::int64_t> create_device(AuthorizedDeviceRepository& devices, std::string_view device_name,
                                   std::string_view token);

// After a code was consumed; a failure here still leaves the code used up.
Result<std::int64_t> register_paired_device(AuthorizedDeviceRepository& devices, std::string_view device_name,
                                            std::string_view token);

// The device of a bearer token taken exactly as received.
Result<AuthorizedDevice> check_device_token(AuthorizedDeviceRepository& devices, std::string_view token);

Result<std::vector<AuthorizedDevice>> list_devices(AuthorizedDeviceRepository& devices);

Result<void> revoke_device(AuthorizedDeviceRepository& devices, std::int64_t device_id);

}  // namespace shop::device_service
