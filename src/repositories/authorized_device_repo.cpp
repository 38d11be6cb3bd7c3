// The paired-device repository: one statement per operation, no transaction.
#include "repositories/authorized_device_repo.hpp"

#include <fmt/format.h>

#include "repositories/device_lookups.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {

Result<std::int64_t> AuthorizedDeviceRepo::create_device(const std::string& device_name,
                                                         const std::string& token_digest) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::int64_t> {
        // The token column receives the digest, as given by the caller. Hashing is not done here.
        auto inserted = connection.execute("INSERT INTO authorized_devices (device_name, token) VALUES (?1, ?2)",
                                           {device_name, token_digest});
        if (!inserted) return std::unexpected(inserted.error());
        // Read under the same lock, so another insert cannot come between.
        return connection.last_insert_rowid();
    });
}

Result<std::vector<AuthorizedDevice>> AuthorizedDeviceRepo::list_devices() {
    return connection_.with_connection([](db::Connection& connection) {
        // Newest first, with id breaking ties between devices whose created_at is equal, so the
        // order is stable.
        return db::query_rows_sql(connection,
                                  "SELECT id, device_name, created_at, revoked FROM authorized_devices "
                                  "ORDER BY created_at DESC, id DESC",
                                  {}, repositories::device_from_row);
    });
}

// The caller passes the digest of a presented token, since a raw token would match no row.
Result<std::optional<AuthorizedDevice>> AuthorizedDeviceRepo::find_by_token_digest(const std::string& token_digest) {
    return connection_.with_connection([&](db::Connection& connection) {
        return repositories::query_device_by_token_digest(connection, token_digest);
    });
}

Result<void> AuthorizedDeviceRepo::revoke_device(std::int64_t id) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<void> {
        // The device is only marked as revoked, and its row stays for the list.
        auto changed = connection.execute("UPDATE authorized_devices SET revoked = 1 WHERE id = ?1", {id});
        if (!changed) return std::unexpected(changed.error());
        // Zero changed rows means no row has this id. That is reported as invalid input rather
        // than a silent success.
        if (*changed == 0) return invalid_input(fmt::format("no authorized device with id {}", id));
        return {};
    });
}

}  // namespace shop
