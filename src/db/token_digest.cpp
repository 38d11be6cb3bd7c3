// Digests through libsodium, exposed to SQL as a deterministic function.
#include "db/token_digest.hpp"

#include <sodium.h>
#include <sqlite3.h>

#include <array>

namespace shop::db {

namespace {

// The SQL side of sha256_hex, registered with one argument, so arguments[0] is the only value
// read.
void sha256_hex_sql(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text pointer is fetched before the byte count, as SQLite requires, so the count is the
    // length of that UTF-8 text. A null pointer, which SQLite returns when it cannot allocate, is
    // digested as empty input.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
    const std::string digest = sha256_hex(std::string_view(text ? text : "", text ? size : 0));
    // The digest string is local to this call, so SQLITE_TRANSIENT makes SQLite take its own copy
    // before the function returns.
    sqlite3_result_text(context, digest.c_str(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    // Idempotent and thread-safe; a failure would only mean no faster
    // implementation was chosen, which the reference code does not need.
    [[maybe_unused]] static const int sodium_ready = sodium_init();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // This holds 32 digest bytes as 64 hex characters plus the terminator that sodium_bin2hex
    // writes. The returned string keeps only the 64 characters.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data(), crypto_hash_sha256_BYTES * 2);
}

Result<void> register_sha256_function(Connection& connection) {
    // SQLITE_DETERMINISTIC lets SQLite treat equal inputs as giving equal results, which it
    // requires before the function can appear in indexes or generated columns.
    const int rc = sqlite3_create_function_v2(connection.handle(), "sha256_hex", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sha256_hex_sql, nullptr,
                                              nullptr, nullptr);
    if (rc != SQLITE_OK) return repository_error(connection.last_error_message());
    return {};
}

}  // namespace shop::db
