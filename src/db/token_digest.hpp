// SHA-256 hex digests of device tokens, the only form in which the database
// keeps them, and the SQL function that lets a script make them.
#pragma once

#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace shop::db {

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// Registers sha256_hex(text) on the connection; NULL gives NULL.
Result<void> register_sha256_function(Connection& connection);

}  // namespace shop::db
