// The requests and replies of the local-network server in a form that owes
// nothing to the protocol they came over: the HTTP/1.1 and the HTTP/2
// connections both turn what they read into a LanRequest and write back the
// LanResponse that the one router gives, so the routes, the cross-origin
// policy and the body limit exist once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/local_address.hpp"

namespace shop::network {

// Bodies past this are refused with 413 before they reach a handler.
inline constexpr std::size_t max_body_bytes = 2 * 1024 * 1024;
// The most body bytes one connection holds at a time, over all its streams.
inline constexpr std::size_t max_buffered_body_bytes = 4 * 1024 * 1024;
// A connection that completes no request within this of opening or of its
// last reply is closed: bytes that make no request (a header sent a byte at
// a time, HTTP/2 PING, SETTINGS or WINDOW_UPDATE frames) do not keep it.
inline constexpr std::chrono::seconds progress_timeout{10};
// A body, once its header is in, must arrive within this.
inline constexpr std::chrono::seconds body_read_timeout{10};
inline constexpr std::size_t max_open_connections = 256;
// One address cannot take more than this of the connections above.
inline constexpr std::size_t max_connections_per_address = 32;
// Per paired device: requests running at once, and more waiting behind
// them. One page load of a secondary sends more than four reads at once, so
// only past the waiting room is a request refused.
inline constexpr std::size_t max_running_per_device = 4;
inline constexpr std::size_t max_waiting_per_device = 64;
inline constexpr std::uint32_t max_concurrent_streams = 100;

struct Header {
    std::string name;  // lower case
    std::string value;
};

struct LanRequest {
    std::string method{};  // "GET", "POST", ...
    std::string target{};  // the path with its query, as sent
    std::vector<Header> headers{};
    std::string body{};
    // The body went past max_body_bytes; `body` then holds nothing.
    bool body_too_large = false;
    // The client's IP address as text; empty when it could not be told.
    std::string peer_address{};

    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
    // The target without its query or fragment; "/" when empty.
    [[nodiscard]] std::string_view path() const;
};

struct LanResponse {
    int status = 200;
    std::vector<Header> headers{};
    std::string body{};
    // HEAD: the headers as for GET, the body left out when written.
    bool omit_body = false;

    void set(std::string name, std::string value);
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

inline constexpr std::string_view json_content_type = "application/json";
inline constexpr std::string_view text_content_type = "text/plain; charset=utf-8";

LanResponse empty_response(int status);
LanResponse text_response(int status, std::string text);
LanResponse json_response(std::string json);

}  // namespace shop::network
