// A real local-network server on a loopback port over a fresh primary's
// state, and a libcurl client that speaks HTTP/1.1 or HTTP/2 with prior
// knowledge to it, as a secondary's page and the payment app do.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_test_support.hpp"
#include "network/lan_server.hpp"
#include "network/lan_state.hpp"
#include "services/device_service.hpp"

namespace shop::network::testing {

// How CurlClient talks to the server: HTTP/1.1, or HTTP/2 started with prior knowledge rather than
// by upgrade.
enum class Protocol { Http1, Http2 };

// Has the name-generator signature googletest takes, so parameterized cases end in Http1 or Http2
// instead of a numeric index.
inline std::string protocol_name(const ::testing::TestParamInfo<Protocol>& info) {
    return info.param == Protocol::Http1 ? "Http1" : "Http2";
}

// Status and HTTP version are filled from curl_easy_getinfo after the transfer, and headers and
// body by the callbacks in CurlClient::send.
struct Reply {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    // Holds the CURLINFO_HTTP_VERSION value, so a test can check which protocol was actually used.
    long http_version = 0;

    // Returns the first header whose name matches exactly, so because stored names are
    // lower-cased, name must be lower case too. A missing header yields the text <absent>, and a
    // failed assertion prints that instead of an empty string.
    [[nodiscard]] std::string header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        return "<absent>";
    }
};

// Fields left out keep their defaults, so {.path = "/x"} is a POST with an empty body.
struct Call {
    std::string method = "POST";
    std::string path{};
    std::string body{};
    std::vector<std::string> headers{};  // "Name: value"
    std::string local_address{};          // the client's own address, when not the system's choice
};

class CurlClient {
public:
    // Each client owns one easy handle for its whole life, and a failed init throws so that no
    // call ever runs on a null handle.
    explicit CurlClient(Protocol protocol) : protocol_(protocol), handle_(curl_easy_init()) {
        if (handle_ == nullptr) throw std::runtime_error("curl_easy_init failed");
    }
    // Copying is deleted because two copies would both clean up the same handle.
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;
    ~CurlClient() { curl_easy_cleanup(handle_); }

    // The one handle is reused, so its connection is kept between calls.
    Reply send(std::uint16_t port, const Call& call) {
        Reply reply;
        CURL* curl = handle_;
        // Reset clears every option from the previous call so none carries into this one, while
        // libcurl keeps its open connections.
        curl_easy_reset(curl);
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + call.path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                         protocol_ == Protocol::Http2 ? CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE : CURL_HTTP_VERSION_1_1);
        // Thirty seconds for the whole transfer, so a hung server fails the test instead of
        // blocking it.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        // This libcurl breaks an HTTP/2 connection with prior knowledge when
        // it reuses it, so each HTTP/2 call opens its own.
        if (protocol_ == Protocol::Http2) curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        // The host! prefix makes libcurl bind to this address rather than look it up as an
        // interface name.
        const std::string interface = "host!" + call.local_address;
        if (!call.local_address.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, interface.c_str());
        // Setting LAN_TEST_VERBOSE to any value makes libcurl trace the exchange.
        if (std::getenv("LAN_TEST_VERBOSE") != nullptr) curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        if (call.method == "HEAD") {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else if (call.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl reads POSTFIELDS from call.body during perform, so the body must outlive the
            // call. The explicit size sends bodies with zero bytes inside in full.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
        } else if (call.method != "GET") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
        }
        curl_slist* list = nullptr;
        // No default content type: a test that wants one says so.
        list = curl_slist_append(list, "Content-Type:");
        // An empty Expect stops libcurl from waiting for 100 Continue before it sends larger POST
        // bodies.
        list = curl_slist_append(list, "Expect:");
        // Caller headers follow the blanked ones, so a test can still set its own Content-Type.
        for (const auto& header : call.headers) list = curl_slist_append(list, header.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // variadic setopt needs. Returning the full byte count tells libcurl that everything was
        // consumed.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<Reply*>(out)->body.append(data, size * count);
            return size * count;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        // Called once per header line, including the status line and the closing blank line. The
        // status line is skipped by its HTTP/ prefix, and the blank line has no colon.
        // "Content-Length: 4\r\n" is stored as ("content-length", "4").
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            std::string_view line(data, size * count);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos && !line.starts_with("HTTP/")) {
                std::string name(line.substr(0, colon));
                std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ')) value.remove_prefix(1);
                while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
                static_cast<Reply*>(out)->headers.emplace_back(std::move(name), std::string(value));
            }
            return size * count;
        });
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
        const CURLcode code = curl_easy_perform(curl);
        // Freed right after perform and before any throw, so a failed call leaks no list.
        curl_slist_free_all(list);
        // Only transport failures throw, so an HTTP error status such as 401 still comes back as a
        // Reply.
        if (code != CURLE_OK) throw std::runtime_error(std::string("curl: ") + curl_easy_strerror(code));
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &reply.http_version);
        return reply;
    }

private:
    Protocol protocol_;
    CURL* handle_;
};

// The server over a fresh primary, on a port the system chose.
class LanServerTest : public commands::testing::PrimaryStateTest {
protected:
    // Runs after PrimaryStateTest has built state_. A start failure throws out of the constructor
    // and fails the test before its body. Members are destroyed in reverse order: client first,
    // then server, then the shared state.
    explicit LanServerTest(Protocol protocol = Protocol::Http1, ServerOptions options = loopback())
        : client_(protocol) {
        lan_ = std::make_shared<LanState>(LanState{state_, "0.1.21-test"});
        auto started = LanServer::start(lan_, std::move(options));
        if (!started) throw std::runtime_error(started.error());
        server_ = std::move(*started);
    }

    // Port 0 lets the system pick a free port, and server_->port() reports the one it got.
    static ServerOptions loopback() {
        ServerOptions options;
        options.address = "127.0.0.1";
        options.port = 0;
        return options;
    }

    // Always targets the port the server reported, so tests never hard-code one.
    Reply send(const Call& call) { return client_.send(server_->port(), call); }

    // A paired device's token, as pairing would issue it.
    std::string pair_device(const std::string& name) {
        // Uses the same token length pairing uses and registers the device directly in the store.
        // Any failure throws with the service's message.
        auto token = device_service::random_alphanumeric(device_service::device_token_length);
        if (!token) throw std::runtime_error("no token");
        auto id = device_service::register_paired_device(*state_->devices, name, *token);
        if (!id) throw std::runtime_error(id.error().display());
        return *token;
    }

    // A POST to /invoke/<command> that carries the token as a Bearer credential. The body defaults
    // to an empty JSON object.
    Reply invoke(const std::string& token, const std::string& command, const std::string& body = "{}") {
        return send({.path = "/invoke/" + command, .body = body, .headers = {"Authorization: Bearer " + token}});
    }

    // Only the message text of each debug-log entry, in snapshot order.
    std::vector<std::string> log_messages() const {
        std::vector<std::string> messages;
        for (const auto& entry : state_->debug_log->snapshot()) messages.push_back(entry.message);
        return messages;
    }

    std::shared_ptr<LanState> lan_;
    std::unique_ptr<LanServer> server_;
    CurlClient client_;
};

// The same cases over both protocols.
class BothProtocols : public LanServerTest, public ::testing::WithParamInterface<Protocol> {
protected:
    // GetParam works in the fixture constructor, so the base is built with the protocol of the
    // current case.
    BothProtocols() : LanServerTest(GetParam()) {}
};

}  // namespace shop::network::testing
