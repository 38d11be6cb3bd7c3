// In-memory AuthorizedDeviceRepository for service tests. Keeps what a real
// store keeps (the digest beside each device) and records every write.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "repositories/authorized_device_repository.hpp"

namespace shop::testing {

// Devices live in rows in creation order. Create and revoke calls are logged before the failure
// check, so a test sees them even when fail_with is set.
class FakeAuthorizedDeviceRepository : public AuthorizedDeviceRepository {
public:
    // Pairs the device with the digest it was created under; lookups and the duplicate check match
    // on the digest.
    struct Row {
        AuthorizedDevice device;
        std::string token_digest;
    };
    struct CreateCall {
        std::string device_name;
        std::string token_digest;
    };

    std::vector<Row> rows;  // in insertion order
    std::vector<CreateCall> create_calls;
    std::vector<std::int64_t> revoke_calls;
    std::optional<CoreError> fail_with;  // every call fails with this when set
    std::int64_t next_id = 1;

    // A digest already stored, revoked or not, fails as the database's unique index does and
    // stores nothing. The created-at text takes id modulo 60 as its seconds, so ids 7 and 67 both
    // get 07.
    Result<std::int64_t> create_device(const std::string& device_name, const std::string& token_digest) override {
        create_calls.push_back({device_name, token_digest});
        if (fail_with) return std::unexpected(*fail_with);
        if (std::ranges::any_of(rows, [&](const Row& r) { return r.token_digest == token_digest; })) {
            return repository_error("UNIQUE constraint failed: authorized_devices.token");
        }
        const auto id = next_id++;
        rows.push_back({AuthorizedDevice{id, device_name, fmt::format("2024-01-01 00:00:{:02}", id % 60), false},
                        token_digest});
        return id;
    }

    Result<std::vector<AuthorizedDevice>> list_devices() override {
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<AuthorizedDevice> out;
        // Newest first, revoked devices included.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) out.push_back(it->device);
        return out;
    }

    Result<std::optional<AuthorizedDevice>> find_by_token_digest(const std::string& token_digest) override {
        if (fail_with) return std::unexpected(*fail_with);
        for (const auto& r : rows) {
            // Revoked devices are still returned; the caller must look at revoked.
            if (r.token_digest == token_digest) return std::optional<AuthorizedDevice>{r.device};
        }
        return std::optional<AuthorizedDevice>{};
    }

    Result<void> revoke_device(std::int64_t id) override {
        revoke_calls.push_back(id);
        if (fail_with) return std::unexpected(*fail_with);
        // Revoking an already revoked device succeeds again; an unknown id gives invalid input.
        for (auto& r : rows) {
            if (r.device.id == id) {
                r.device.revoked = true;
                return {};
            }
        }
        return invalid_input(fmt::format("no authorized device with id {}", id));
    }
};

}  // namespace shop::testing
