// The client for the vendor's server against a loopback stub: what every
// request carries, statuses handed back as they came, the three kinds of
// failed request and their texts, and the process's shared client.
#include "vendor/vendor_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vendor/stub_server.hpp"

namespace shop {
namespace {

using testing::closed_port;
using testing::StubServer;

// The user-facing text for connect failures, compared whole so any change of wording shows up.
const std::string connect_text =
    "could not connect to the server \u2014 check the internet connection and that this computer's date and "
    "time are correct";
const std::string timeout_text = "the server took too long to respond \u2014 try again in a moment";

TEST(VendorClient, PostsTheBodyAsJsonWithTheUserAgentAndHandsBackAnyStatus) {
    StubServer stub;
    // Every answer here is handed back as a status, including 404, 503 and the 302 redirect.
    stub.answer_with({201, 404, 503, 302});
    const VendorClient client(stub.url());
    // Keys are inserted as b then a. The expected body puts "a" first and writes é as raw UTF-8,
    // not as an escape.
    const json::Value body = json::Object{{"b", json::Value("\u00e9")}, {"a", json::Value(1)}};

    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        auto status = client.post_json("/api/error-reports", body);
        ASSERT_TRUE(status) << status.error().description;
        statuses.push_back(*status);
    }
    // An error status is an answer, not a failed request; a redirect is not followed.
    EXPECT_EQ(statuses, (std::vector<int>{201, 404, 503, 302}));

    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 4U);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/error-reports");
        EXPECT_EQ(request.header("content-type"), std::vector<std::string>{"application/json"});
        EXPECT_EQ(request.header("user-agent"), std::vector<std::string>{"Velmor/0.1.0"});
        // Without an Expect header the body goes straight out, with no wait for a 100 Continue
        // answer.
        EXPECT_TRUE(request.header("expect").empty());
        EXPECT_FALSE(request.chunked);
        EXPECT_EQ(request.body, "{\"a\":1,\"b\":\"\u00e9\"}");
    }
}

TEST(VendorClient, ALargeBodyIsSentAtOnceWithItsLength) {
    StubServer stub;
    const VendorClient client(stub.url());
    // A 300000-character body must still arrive in one piece, not chunked, with a content-length
    // equal to its size.
    const json::Value body = json::Object{{"text", json::Value(std::string(300'000, 'x'))}};
    ASSERT_EQ(client.post_json("/api/bug-reports", body), 200);
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, json::write(body));
    EXPECT_EQ(requests[0].header("content-length"), std::vector<std::string>{std::to_string(requests[0].body.size())});
    EXPECT_TRUE(requests[0].header("expect").empty());
}

TEST(VendorClient, NoServerListeningIsAFailureToConnect) {
    // The port was bound and released, so nothing listens there and connecting fails.
    const VendorClient client(fmt::format("http://127.0.0.1:{}", closed_port()));
    auto status = client.post_json("/api/bug-reports", json::Object{});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, RequestFailure::Kind::Connect);
    EXPECT_EQ(describe_request_error(status.error()), connect_text);
}

TEST(VendorClient, AServerThatNeverAnswersTimesOut) {
    StubServer stub;
    stub.answer_with({StubServer::no_answer});
    // The stub reads the request and never answers. Both durations are one second so the test ends
    // quickly.
    const VendorClient client(stub.url(), std::chrono::seconds(1), std::chrono::seconds(1));
    auto status = client.post_json("/api/bug-reports", json::Object{});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, RequestFailure::Kind::Timeout);
    EXPECT_EQ(describe_request_error(status.error()), timeout_text);
    // The stub did record the request, so the failure came while waiting for an answer, not while
    // connecting.
    EXPECT_EQ(stub.requests().size(), 1U);
}

// No process the program starts, nor its own restart, may take over a
// connection to the vendor's server.
TEST(VendorClient, ItsConnectionIsClosedOnExec) {
    StubServer stub;
    stub.answer_with({StubServer::no_answer});
    const VendorClient client(stub.url(), std::chrono::seconds(1), std::chrono::seconds(1));
    // Posts on another thread, so the client's socket can be inspected while the stub holds the
    // connection open.
    auto sent = std::async(std::launch::async, [&] { return client.post_json("/api/bug-reports", json::Object{}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to five seconds until the stub has recorded the request, meaning the connection
    // exists.
    while (stub.requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(stub.requests().size(), 1U);
    // The client's end is the socket whose peer is the stub.
    std::vector<int> flags;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // The stub's own accepted sockets have its port as their local end, not their peer. Only
        // the client's end matches here.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == stub.port()) {
            flags.push_back(::fcntl(fd, F_GETFD));
        }
    }
    ASSERT_EQ(flags.size(), 1U);
    EXPECT_NE(flags[0] & FD_CLOEXEC, 0);
    // With no answer coming, the post fails on its one-second limit.
    EXPECT_FALSE(sent.get());
}

TEST(VendorClient, AnyOtherFailureIsShownWithLibcurlsOwnDescription) {
    // Only HTTP and HTTPS are spoken, whatever the address says.
    const VendorClient client("ftp://127.0.0.1");
    auto status = client.post_json("/upload", json::Object{});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, RequestFailure::Kind::Other);
    EXPECT_FALSE(status.error().description.empty());
    EXPECT_EQ(describe_request_error(status.error()),
              "could not reach the server: " + status.error().description);
}

TEST(VendorClient, EachKindOfFailureHasItsText) {
    struct Case {
        RequestFailure failure;
        std::string text;
    };
    // The descriptions are sample texts. Only the Other kind's text repeats its description after
    // a fixed prefix.
    const std::vector<Case> cases{
        {{RequestFailure::Kind::Timeout, "Operation timed out after 15000 milliseconds"}, timeout_text},
        {{RequestFailure::Kind::Connect, "Could not resolve host: api.velmor.app"}, connect_text},
        {{RequestFailure::Kind::Other, "URL using bad/illegal format or missing URL"},
         "could not reach the server: URL using bad/illegal format or missing URL"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_request_error(c.failure), c.text) << c.failure.description;
}

TEST(StatusWithReason, NamesTheStandardPhraseOrSaysItIsUnknown) {
    struct Case {
        int status;
        std::string text;
    };
    // Unknown covers unassigned codes such as 306 and 420, and values outside 100 to 599 such as 0
    // and 1000.
    const std::vector<Case> cases{
        {100, "100 Continue"},
        {200, "200 OK"},
        {302, "302 Found"},
        {400, "400 Bad Request"},
        {404, "404 Not Found"},
        {413, "413 Content Too Large"},
        {429, "429 Too Many Requests"},
        {500, "500 Internal Server Error"},
        {503, "503 Service Unavailable"},
        {511, "511 Network Authentication Required"},
        {306, "306 <unknown status code>"},
        {420, "420 <unknown status code>"},
        {599, "599 <unknown status code>"},
        {0, "0 <unknown status code>"},
        {1000, "1000 <unknown status code>"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_with_reason(c.status), c.text);
}

TEST(SharedHttpClient, IsBuiltOnceForTheBuildTimeAddressEvenWhenAskedForAtOnce) {
    std::vector<std::future<std::shared_ptr<VendorClient>>> callers;
    // Eight threads ask at the same moment, and all must get the same instance.
    for (int i = 0; i < 8; ++i) callers.push_back(std::async(std::launch::async, [] { return shared_http_client(); }));
    const auto first = callers[0].get();
    ASSERT_NE(first, nullptr);
    for (std::size_t i = 1; i < callers.size(); ++i) EXPECT_EQ(callers[i].get(), first);
    // A later call still gets that instance.
    EXPECT_EQ(shared_http_client(), first);
    // Reports never travel unencrypted.
    EXPECT_TRUE(first->base_url().starts_with("https://")) << first->base_url();
}

}  // namespace
}  // namespace shop
