// The device-token check.
#include "network/device_token_check.hpp"

#include <fmt/format.h>

#include "services/device_service.hpp"

namespace shop::network {
namespace {

// The trailing space is part of the prefix, so "Bearer abc" yields the token "abc". The match is
// case-sensitive.
constexpr std::string_view bearer_prefix = "Bearer ";

// Visible ASCII and tabs only; anything else makes the header unusable.
bool usable_header_text(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A tab passes. Other control bytes, DEL (127) and every byte of 128 or more, including
        // any UTF-8 multibyte character, reject the whole header.
        if (byte != '\t' && (byte < 32 || byte > 126)) return false;
    }
    return true;
}

}  // namespace

bool usable_authorization(const LanRequest& request) {
    const auto header = request.header("authorization");
    // The header must exist before it is dereferenced, so this order of checks matters.
    return header && usable_header_text(*header) && header->starts_with(bearer_prefix);
}

std::variant<AdmittedDevice, LanResponse> require_device_token(const LanState& state, const LanRequest& request) {
    DebugLog& log = *state.app->debug_log;
    const std::string_view path = request.path();
    // The header is read again because usable_authorization returns only a bool. Once that check
    // passes, the dereference further down is known to be safe to reach.
    const auto header = request.header("authorization");
    if (!usable_authorization(request)) {
        log.push(DebugLevel::Warn, fmt::format("rejected {} {} — missing Authorization header", request.method, path));
        return empty_response(401);
    }
    // A header of exactly "Bearer " leaves an empty token, and that still goes to the lookup.
    std::string token(header->substr(bearer_prefix.size()));
    auto device = device_service::check_device_token(*state.app->devices, token);
    if (!device) {
        // The reason goes to the log only; the reply does not say which it was.
        log.push(DebugLevel::Warn,
                 fmt::format("rejected {} {} — {}", request.method, path, device.error().display()));
        return empty_response(401);
    }
    log.push(DebugLevel::Info, fmt::format("authenticated request from '{}' — {} {}", device->device_name,
                                           request.method, path));
    // The token is moved into the admitted record together with the device it resolved to.
    return AdmittedDevice{std::move(token), std::move(*device)};
}

}  // namespace shop::network
