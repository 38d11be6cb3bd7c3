// Storage of paired devices, as the services see it. Implemented over SQLite
// by authorized_device_repo. Only token digests (SHA-256, 64 lower-case hex
// characters) cross this interface; the device service makes them, so no
// implementation ever holds a usable token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/device_records.hpp"
#include "domain/error.hpp"

namespace shop {

class AuthorizedDeviceRepository {
public:
    virtual ~AuthorizedDeviceRepository() = default;

    // Stores the name as given and the digest; revoked and created_at take the
    // column defaults. A digest already stored is refused by its unique
    // constraint (Repository). Returns the new id.
    virtual Result<std::int64_t> create_device(const std::string& device_name,
                                               const std::string& token_digest) = 0;

    // Every device, revoked ones included, newest first by created_at.
    virtual Result<std::vector<AuthorizedDevice>> list_devices() = 0;

    // The device whose stored digest equals `token_digest` byte for byte, revoked
    // or not; none when no row has it.
    virtual Result<std::optional<AuthorizedDevice>> find_by_token_digest(const std::string& token_digest) = 0;

    // Sets revoked; revoking twice succeeds. No such row: InvalidInput
    // "no authorized device with id {}".
    virtual Result<void> revoke_device(std::int64_t id) = 0;
};

}  // namespace shop
