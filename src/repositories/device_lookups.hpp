// The lookups of paired devices: a device by its token, which the table
// keeps only as a SHA-256 hex digest.
#pragma once

#include <optional>
#include <string_view>

#include "db/sqlite.hpp"
#include "domain/device_records.hpp"
#include "domain/error.hpp"

namespace shop::repositories {

// Columns id, device_name, created_at, revoked.
Result<AuthorizedDevice> device_from_row(const db::Row& row);

// The token is digested before it is looked up; none for an unknown token.
Result<std::optional<AuthorizedDevice>> query_device_by_token(db::Connection& connection, std::string_view token);
Result<std::optional<AuthorizedDevice>> query_device_by_token_digest(db::Connection& connection,
                                                                     std::string_view token_digest);

}  // namespace shop::repositories
