// The one client for the vendor's API server: JSON posts of error and bug
// reports, the texts a failed request is shown as, and the process's shared
// instance built on first use with the build-time address.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace shop {

// A request that got no response at all; a response with any status is not one.
struct RequestFailure {
    enum class Kind { Timeout, Connect, Other };
    Kind kind = Kind::Other;
    std::string description;  // libcurl's own account of what went wrong
};

// curl_global_init, once per process, before any handle is made; a failed
// attempt throws std::runtime_error("failed to build the HTTP client") and is
// repeated by the next caller.
void initialise_libcurl();

// Makes the connections of a libcurl easy handle close-on-exec from their
// start, as every descriptor of the program is; libcurl does not itself.
void open_sockets_close_on_exec(void* easy_handle);

// A failed transfer: libcurl's code and its error buffer's text (empty: the code's own text).
RequestFailure curl_failure(int code, std::string_view detail);

// The text shown to the staff for a failed request.
std::string describe_request_error(const RequestFailure& failure);

// "404 Not Found"; a code without a standard reason phrase gives
// "{code} <unknown status code>".
std::string status_with_reason(int status);

// Holds only settings: every request has its own libcurl handle, so one
// client serves any number of threads at once. HTTPS certificates are always
// verified against the system's trust store.
class VendorClient {
public:
    static constexpr std::chrono::milliseconds default_connect_timeout{std::chrono::seconds(10)};
    static constexpr std::chrono::milliseconds default_request_timeout{std::chrono::seconds(15)};

    // `base_url` is a scheme and host; paths are appended to it as given.
    // Throws std::runtime_error("failed to build the HTTP client") when
    // libcurl cannot be initialised.
    explicit VendorClient(std::string base_url, std::chrono::milliseconds connect_timeout = default_connect_timeout,
                          std::chrono::milliseconds request_timeout = default_request_timeout);

    // The response's status; its body is not read.
    [[nodiscard]] std::expected<int, RequestFailure> post_json(std::string_view path, const json::Value& body) const;

    [[nodiscard]] const std::string& base_url() const { return base_url_; }

private:
    std::string base_url_;
    std::chrono::milliseconds connect_timeout_;
    std::chrono::milliseconds request_timeout_;
};

// The process's client for the build-time address, built by the first caller
// (others wait for that build). A build that threw is tried again by the next
// caller.
std::shared_ptr<VendorClient> shared_http_client();

}  // namespace shop
