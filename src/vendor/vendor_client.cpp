// JSON posts to the vendor's server over libcurl, one easy handle per request.
#include "vendor/vendor_client.hpp"

#include <curl/curl.h>
#include <sys/socket.h>
#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "domain/report_identity.hpp"

namespace shop {
namespace {

constexpr std::string_view build_failure = "failed to build the HTTP client";

// Built once on first call and kept for the process, so every request passes the same user agent
// text.
const std::string& user_agent() {
    static const std::string text = fmt::format("Velmor/{}", report_build_text);
    return text;
}

// Lets std::unique_ptr free the easy handle on every return path of post_json, early failures
// included.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Reports every byte as handled so the body is dropped; returning fewer would make libcurl abort
// the transfer with a write error.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

// curl_global_init must run once before any handle exists; a failed attempt
// is repeated by the next client that is built.
void initialise_libcurl() {
    // The flag is set only after curl_global_init succeeds, so a throw leaves it false and the
    // next caller, once the lock is released, tries again.
    static std::mutex mutex;
    static bool initialised = false;
    const std::lock_guard lock(mutex);
    if (initialised) return;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error(std::string(build_failure));
    initialised = true;
}

void open_sockets_close_on_exec(void* easy_handle) {
    // The unary plus turns the captureless lambda into the plain function pointer that the
    // variadic curl_easy_setopt needs; SOCK_CLOEXEC sets the flag as the socket is created rather
    // than afterwards.
    auto open_socket = +[](void*, curlsocktype, curl_sockaddr* address) -> curl_socket_t {
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    };
    curl_easy_setopt(easy_handle, CURLOPT_OPENSOCKETFUNCTION, open_socket);
}

namespace {

// Codes not listed, such as a failure partway through a transfer, are Other.
RequestFailure::Kind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return RequestFailure::Kind::Timeout;
        // No connection came about: no route, no name, or a TLS handshake
        // that failed, often because the clock is wrong for the certificate.
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return RequestFailure::Kind::Connect;
        default:
            return RequestFailure::Kind::Other;
    }
}

}  // namespace

RequestFailure curl_failure(int code, std::string_view detail) {
    const auto curl_code = static_cast<CURLcode>(code);
    // An error buffer that libcurl left unwritten reads as empty, and then libcurl's generic text
    // for the code is used.
    return RequestFailure{kind_of(curl_code), detail.empty() ? curl_easy_strerror(curl_code) : std::string(detail)};
}

std::string describe_request_error(const RequestFailure& failure) {
    switch (failure.kind) {
        case RequestFailure::Kind::Timeout:
            return "the server took too long to respond \u2014 try again in a moment";
        case RequestFailure::Kind::Connect:
            return "could not connect to the server \u2014 check the internet connection and that this "
                   "computer's date and time are correct";
        case RequestFailure::Kind::Other:
            break;
    }
    // Reached for Other: a description D is shown as "could not reach the server: D".
    return fmt::format("could not reach the server: {}", failure.description);
}

VendorClient::VendorClient(std::string base_url, std::chrono::milliseconds connect_timeout,
                           std::chrono::milliseconds request_timeout)
    : base_url_(std::move(base_url)), connect_timeout_(connect_timeout), request_timeout_(request_timeout) {
    // Runs before any request can make a handle.
    initialise_libcurl();
}

// Any HTTP status, 4xx and 5xx included, is a success value; only a transfer that got no response
// becomes a RequestFailure.
std::expected<int, RequestFailure> VendorClient::post_json(std::string_view path, const json::Value& body) const {
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) return std::unexpected(RequestFailure{RequestFailure::Kind::Other, "cannot create a request"});

    curl_slist* headers = curl_slist_append(nullptr, "content-type: application/json");
    // An empty Expect stops libcurl from pausing larger bodies for a
    // "100 Continue" that servers rarely send.
    if (headers) headers = curl_slist_append(headers, "Expect:");
    const std::unique_ptr<curl_slist, HeaderListDeleter> header_list(headers);
    // A null list means an append failed, and the request is not sent without its headers.
    if (!header_list) return std::unexpected(RequestFailure{RequestFailure::Kind::Other, "out of memory"});

    const std::string url = base_url_ + std::string(path);
    // CURLOPT_POSTFIELDS keeps a pointer, not a copy, so this text must outlive curl_easy_perform.
    const std::string text = json::write(body);
    // Zero-filled so that an unwritten buffer reads as an empty string in curl_failure.
    std::array<char, CURL_ERROR_SIZE> detail{};

    CURL* h = handle.get();
    open_sockets_close_on_exec(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request_timeout_.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Signals cannot be used for time-outs in a program with other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard_body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail.data());

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        return std::unexpected(curl_failure(code, detail.data()));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

std::shared_ptr<VendorClient> shared_http_client() {
    static std::mutex mutex;
    static std::shared_ptr<VendorClient> client;
    const std::lock_guard lock(mutex);
    // The lock is held during construction, so concurrent first callers share one instance; if
    // construction throws, client stays null and the next call tries again.
    if (!client) client = std::make_shared<VendorClient>(SHOP_VENDOR_BASE_URL);
    return client;
}

}  // namespace shop
