// The device lookups.
#include "repositories/device_lookups.hpp"

#include <string>
#include <utility>

#include "db/token_digest.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

// Each next reads the following column. Designated initializers run in declaration order, so the
// fields must stay in the SELECT's column order. finish turns the reads into the result.
Result<AuthorizedDevice> device_from_row(const db::Row& row) {
    Columns columns(row);
    AuthorizedDevice device{
        .id = columns.next<std::int64_t>(),
        .device_name = columns.next<std::string>(),
        .created_at = columns.next<std::string>(),
        .revoked = columns.next<bool>(),
    };
    return columns.finish(std::move(device));
}

Result<std::optional<AuthorizedDevice>> query_device_by_token(db::Connection& connection, std::string_view token) {
    // Only the digest is stored, so a raw token must be hashed before it can be matched.
    return query_device_by_token_digest(connection, db::sha256_hex(token));
}

Result<std::optional<AuthorizedDevice>> query_device_by_token_digest(db::Connection& connection,
                                                                     std::string_view token_digest) {
    // none_when_missing turns the no-row outcome into none, while any other failure still comes
    // back as an error.
    return none_when_missing(lookup(connection,
                                    "SELECT id, device_name, created_at, revoked FROM authorized_devices "
                                    "WHERE token = ?1",
                                    {token_digest}, device_from_row));
}

}  // namespace shop::repositories
