// The paired devices, stored in the authorized_devices table with the digest
// of each device's token; nothing here ever sees a usable token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/authorized_device_repository.hpp"

namespace shop {

class AuthorizedDeviceRepo final : public AuthorizedDeviceRepository {
public:
    explicit AuthorizedDeviceRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> create_device(const std::string& device_name, const std::string& token_digest) override;
    Result<std::vector<AuthorizedDevice>> list_devices() override;
    Result<std::optional<AuthorizedDevice>> find_by_token_digest(const std::string& token_digest) override;
    Result<void> revoke_device(std::int64_t id) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
