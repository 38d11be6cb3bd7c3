// Records of paired devices and of this terminal's role (with the request that
// makes it a secondary and the pairing answer), and the rules that clean a
// device name before it is stored.
#pragma once

#include "domain/text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace shop {

// A paired terminal. Its token's digest is stored beside it and never leaves
// the store, so no reply built from this record can carry a usable token.
struct AuthorizedDevice {
    std::int64_t id = 0;
    std::string device_name;
    std::string created_at;  // the database's creation time, as stored
    bool revoked = false;
    bool operator==(const AuthorizedDevice&) const = default;
};

// The terminal that holds the database.
struct PrimaryTerminal {
    bool operator==(const PrimaryTerminal&) const = default;
};

// A terminal that sends every command to its primary.
struct SecondaryTerminal {
    std::string primary_ip;
    std::uint16_t primary_port = 0;
    std::optional<std::string> device_token;
    bool operator==(const SecondaryTerminal&) const = default;
};

// The role kept in terminal_config.json; a missing file reads as the primary.
using TerminalConfig = std::variant<PrimaryTerminal, SecondaryTerminal>;

// The token is a secret: it never appears in a reader message.
struct SaveSecondaryConfigInput {
    std::string primary_ip;
    std::uint16_t primary_port = 0;
    std::string device_token;
    bool operator==(const SaveSecondaryConfigInput&) const = default;
};

// The only reply that ever carries a device token, sent once to the terminal
// that paired.
struct PairResponse {
    std::string token;
    bool operator==(const PairResponse&) const = default;
};

inline constexpr std::size_t max_device_name_characters = 64;

// The name as it is stored: control characters removed, then cut to the
// first max_device_name_characters characters (never inside a UTF-8 sequence).
std::string clean_device_name(std::string_view name);

}  // namespace shop
