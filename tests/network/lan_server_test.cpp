// The server against real clients over loopback: routes, the cross-origin
// policy, the body limit, pairing, the device-token check and the logo, each
// over HTTP/1.1 and HTTP/2 with prior knowledge.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "network/lan_test_support.hpp"

namespace shop::network::testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string json_type = "Content-Type: application/json";

TEST_P(BothProtocols, SpeaksTheProtocolTheClientOpenedWith) {
    const Reply reply = send({.method = "GET", .path = "/nowhere"});
    EXPECT_EQ(reply.http_version, GetParam() == Protocol::Http2 ? CURL_HTTP_VERSION_2_0 : CURL_HTTP_VERSION_1_1);
}

TEST_P(BothProtocols, RoutesAnswerNotFoundAndWrongMethodsWithTheCrossOriginHeaders) {
    const std::string token = pair_device("Till 2");
    struct Case {
        Call call;
        long status;
        std::string allow;
    };
    const std::vector<Case> cases{
        {{.method = "GET", .path = "/"}, 404, "<absent>"},
        {{.method = "POST", .path = "/invoke/"}, 404, "<absent>"},
        {{.method = "POST", .path = "/invoke/ping/more"}, 404, "<absent>"},
        {{.method = "GET", .path = "/pair"}, 405, "POST"},
        {{.method = "DELETE", .path = "/logo"}, 405, "GET,HEAD"},
        {{.method = "GET", .path = "/invoke/ping", .headers = {"Authorization: Bearer " + token}}, 405, "POST"},
        {{.method = "GET", .path = "/invoke/ping"}, 401, "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.method + " " + c.call.path);
        const Reply reply = send(c.call);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("allow"), c.allow);
        EXPECT_EQ(reply.header("access-control-allow-origin"), "*");
        EXPECT_EQ(reply.header("access-control-expose-headers"), "*");
        EXPECT_EQ(reply.body, "");
    }
    // Nothing but the token check's own two lines: the 404s never reached it.
    EXPECT_EQ(log_messages().size(), 2u);
}

TEST_P(BothProtocols, PreflightIsAnsweredBeforeTheTokenCheck) {
    const Reply reply = send({.method = "OPTIONS",
                              .path = "/invoke/record_sale",
                              .headers = {"Origin: app://localhost", "Access-Control-Request-Method: POST",
                                          "Access-Control-Request-Headers: authorization, content-type"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.header("access-control-allow-origin"), "*");
    EXPECT_EQ(reply.header("access-control-allow-methods"), "*");
    // A browser does not let the wildcard cover the token's header.
    EXPECT_THAT(reply.header("access-control-allow-headers"), AllOf(HasSubstr("authorization"), HasSubstr("content-type")));
    EXPECT_EQ(reply.header("vary"), "origin, access-control-request-method, access-control-request-headers");
    EXPECT_EQ(reply.header("access-control-expose-headers"), "<absent>");
    EXPECT_TRUE(log_messages().empty());
}

TEST_P(BothProtocols, TokenCheckRefusesEveryUnusableTokenWithAnEmpty401AndLogsWhy) {
    const std::string token = pair_device("Till 2");
    const std::string revoked = pair_device("Old till");
    auto devices = state_->devices->list_devices();
    ASSERT_TRUE(devices);
    for (const auto& device : *devices) {
        if (device.device_name == "Old till") {
            ASSERT_TRUE(state_->devices->revoke_device(device.id));
        }
    }
    const std::string missing = "rejected POST /invoke/ping — missing Authorization header";
    struct Case {
        std::string name;
        std::vector<std::string> headers;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"no header", {}, missing},
        {"lower-case scheme", {"Authorization: bearer " + token}, missing},
        {"no blank after the scheme", {"Authorization: Bearer" + token}, missing},
        {"another scheme", {"Authorization: Basic " + token}, missing},
        {"unknown token", {"Authorization: Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
         "rejected POST /invoke/ping — invalid input: invalid device token"},
        {"token in another letter case", {"Authorization: Bearer " + std::string(token.size(), 'x')},
         "rejected POST /invoke/ping — invalid input: invalid device token"},
        {"revoked device", {"Authorization: Bearer " + revoked},
         "rejected POST /invoke/ping — invalid input: this device's access has been revoked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = send({.path = "/invoke/ping?secret=1", .headers = c.headers});
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.body, "");
        EXPECT_EQ(reply.header("www-authenticate"), "<absent>");
        EXPECT_EQ(log_messages().back(), c.logged);
    }
    for (const auto& message : log_messages()) {
        EXPECT_THAT(message, AllOf(Not(HasSubstr(token)), Not(HasSubstr(revoked)), Not(HasSubstr("secret"))));
    }

    // The header's name in any letter case; the device is named in the log.
    const Reply admitted = send({.path = "/invoke/ping", .headers = {"authorization: Bearer " + token}});
    EXPECT_EQ(admitted.status, 200);
    EXPECT_EQ(admitted.body, "true");
    EXPECT_EQ(admitted.header("content-type"), "application/json");
    EXPECT_EQ(log_messages().back(), "authenticated request from 'Till 2' — POST /invoke/ping");
}

TEST_P(BothProtocols, CommandNamesAreMatchedExactly) {
    const std::string token = pair_device("Till 2");
    const Reply unknown = invoke(token, "Ping");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "unknown command: Ping");
    EXPECT_EQ(unknown.header("content-type"), "text/plain; charset=utf-8");
    // The name is percent-decoded; bytes that are not UTF-8 are refused.
    EXPECT_EQ(invoke(token, "pi%6Eg").body, "true");
    EXPECT_EQ(invoke(token, "%FF").status, 400);
    const Reply version = invoke(token, "get_app_version", "not json");
    EXPECT_EQ(version.body, "\"0.1.21-test\"");
}

TEST_P(BothProtocols, BodiesAreCappedAtTwoMebibytesAfterTheTokenCheck) {
    const std::string token = pair_device("Till 2");
    const Reply at_limit = invoke(token, "ping", std::string(max_body_bytes, ' '));
    EXPECT_EQ(at_limit.status, 200);
    const Reply past_limit = invoke(token, "ping", std::string(max_body_bytes + 1, ' '));
    EXPECT_EQ(past_limit.status, 413);
    EXPECT_EQ(past_limit.body, "Failed to buffer the request body: length limit exceeded");
    EXPECT_EQ(past_limit.header("access-control-allow-origin"), "*");
    EXPECT_EQ(log_messages().back(), "authenticated request from 'Till 2' — POST /invoke/ping");
    // The server is still there for the next request.
    EXPECT_EQ(invoke(token, "ping").status, 200);
}

class Pairing : public BothProtocols {
protected:
    std::string new_code() {
        auto code = device_service::generate_pairing_code(*state_->pairing_code);
        if (!code) throw std::runtime_error("no code");
        return *code;
    }

    Reply pair(const std::string& body, std::vector<std::string> headers = {json_type}) {
        return send({.path = "/pair", .body = body, .headers = std::move(headers)});
    }

    static std::string offer(const std::string& name, const std::string& code) {
        return R"({"device_name":")" + name + R"(","code":")" + code + R"("})";
    }
};

TEST_P(Pairing, TheRightCodeIssuesATokenOnceAndTheTokenIsAdmitted) {
    const std::string code = new_code();
    const Reply paired = pair(offer("Till 2", code));
    ASSERT_EQ(paired.status, 200) << paired.body;
    EXPECT_EQ(paired.header("content-type"), "application/json");
    ASSERT_THAT(paired.body, StartsWith(R"({"token":")"));
    const std::string token = paired.body.substr(10, 32);
    EXPECT_EQ(paired.body, R"({"token":")" + token + R"("})");
    EXPECT_EQ(token.find_first_not_of(device_service::token_alphabet), std::string::npos);

    EXPECT_EQ(invoke(token, "ping").body, "true");
    EXPECT_EQ(pair(offer("Till 3", code)).status, 401);
    EXPECT_THAT(log_messages(), Contains("device 'Till 2' paired successfully"));
    for (const auto& message : log_messages()) {
        EXPECT_THAT(message, AllOf(Not(HasSubstr(code)), Not(HasSubstr(token))));
    }
}

TEST_P(Pairing, RefusesBadBodiesBeforeTheCodeIsLookedAt) {
    const std::string code = new_code();
    struct Case {
        std::string name;
        std::string body;
        std::vector<std::string> headers;
        long status;
        std::string starts;
    };
    const std::vector<Case> cases{
        {"no content type", offer("Till", code), {}, 415, "Expected request with `Content-Type: application/json`"},
        {"plain text", offer("Till", code), {"Content-Type: text/plain"}, 415, "Expected request"},
        {"not JSON", "{\"device_name\":", {json_type}, 400, "Failed to parse the request body as JSON: "},
        {"trailing text", offer("Till", code) + " x", {json_type}, 400, "Failed to parse the request body as JSON: "},
        // A leading 1, as a code may start with 0, which JSON numbers may not.
        {"code as a number", R"({"device_name":"Till","code":1)" + code + "}", {json_type}, 422,
         "Failed to deserialize the JSON body into the target type: "},
        {"missing code", R"({"device_name":"Till"})", {json_type}, 422,
         "Failed to deserialize the JSON body into the target type: "},
        {"repeated key", R"({"device_name":"Till","device_name":"Till","code":"1"})", {json_type}, 422,
         "Failed to deserialize the JSON body into the target type: "},
        {"blank name", offer("   ", code), {json_type}, 400, "invalid input: device name must not be empty"},
        {"too large", std::string(max_body_bytes + 1, ' '), {json_type}, 413, "Failed to buffer the request body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = pair(c.body, c.headers);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_THAT(reply.body, StartsWith(c.starts));
        EXPECT_THAT(reply.body, Not(HasSubstr(code)));
    }
    EXPECT_TRUE(log_messages().empty());
    // None of them used the code up, nor counted against it.
    EXPECT_EQ(pair(offer("Till", code), {"Content-Type: application/merchant+json; charset=utf-8"}).status, 200);
}

// Five wrong codes stop the address that sent them, not the code: the owner's
// device on another address still pairs with it. On loopback the sender binds
// 127.0.0.2 while the owner's device uses 127.0.0.1.
TEST_P(Pairing, FiveWrongCodesStopTheirAddressAndLeaveTheCodeToOthers) {
    const std::string code = new_code();
    const std::string wrong = code == "000000" ? "000001" : "000000";
    const auto pair_from = [&](const std::string& address, const std::string& offered) {
        return send({.path = "/pair", .body = offer("Till", offered), .headers = {json_type}, .local_address = address});
    };
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        const Reply refused = pair_from("127.0.0.2", attempt == 1 ? " " + code : wrong);
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.body, "invalid input: invalid or expired pairing code");
        EXPECT_EQ(log_messages().back(),
                  "pairing attempt from 'Till' rejected — invalid input: invalid or expired pairing code");
    }
    // That address is refused even the right code, however often it tries...
    for (int attempt = 0; attempt < 30; ++attempt) EXPECT_EQ(pair_from("127.0.0.2", code).status, 401);
    EXPECT_TRUE(state_->pairing_code->has_pending_code());
    // ...and the owner's device pairs with it.
    EXPECT_EQ(pair_from("127.0.0.1", code).status, 200);
}

TEST_P(Pairing, TwentyWrongCodesInAllVoidTheCode) {
    const std::string code = new_code();
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int sender = 2; sender <= 5; ++sender) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto address = fmt::format("127.0.0.{}", sender);
            EXPECT_EQ(send({.path = "/pair", .body = offer("Till", wrong), .headers = {json_type},
                            .local_address = address})
                          .status,
                      401);
        }
    }
    EXPECT_FALSE(state_->pairing_code->has_pending_code());
    EXPECT_EQ(pair(offer("Till", code)).status, 401);
    // The owner's next code works, from any of those addresses too.
    EXPECT_EQ(send({.path = "/pair", .body = offer("Till", new_code()), .headers = {json_type},
                    .local_address = "127.0.0.2"})
                  .status,
              200);
}

TEST_P(Pairing, NamesAreStoredWithoutControlCharactersAndCut) {
    const std::string long_name(80, 'n');
    ASSERT_EQ(pair(offer("Till\\n2\\u0007", new_code())).status, 200);
    ASSERT_EQ(pair(offer(long_name, new_code())).status, 200);
    auto devices = state_->devices->list_devices();
    ASSERT_TRUE(devices);
    std::vector<std::string> names;
    for (const auto& device : *devices) names.push_back(device.device_name);
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Till2", std::string(64, 'n')));
    EXPECT_THAT(log_messages(), Contains("device 'Till2' paired successfully"));
}

class Logo : public BothProtocols {
protected:
    void store_logo(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_TRUE(state_->settings->save_logo_path(path.string()));
    }
};

TEST_P(Logo, ServesOnlyTheStoredCopyWithoutAToken) {
    EXPECT_EQ(send({.method = "GET", .path = "/logo"}).status, 404);

    const std::string png = "\x89PNG\r\n\x1a\n picture";
    store_logo(folder_.path() / "business_logo.png", png);
    const Reply got = send({.method = "GET", .path = "/logo", .headers = {"Authorization: Bearer nonsense"}});
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, png);
    EXPECT_EQ(got.header("content-type"), "image/png");
    EXPECT_EQ(got.header("access-control-allow-origin"), "*");
    const Reply head = send({.method = "HEAD", .path = "/logo"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("content-length"), std::to_string(png.size()));

    store_logo(folder_.path() / "business_logo.jpeg", "\xff\xd8\xff jpeg");
    EXPECT_EQ(send({.method = "GET", .path = "/logo"}).header("content-type"), "image/jpeg");

    // A logo_path that names any other file is not served.
    for (const auto& other : {folder_.path() / "harbek.sqlite", folder_.path() / "elsewhere" / "business_logo.png",
                              folder_.path() / "business_logo.gif"}) {
        SCOPED_TRACE(other.string());
        std::filesystem::create_directories(other.parent_path());
        if (!std::filesystem::exists(other)) store_logo(other, png);
        ASSERT_TRUE(state_->settings->save_logo_path(other.string()));
        EXPECT_EQ(send({.method = "GET", .path = "/logo"}).status, 404);
    }
    std::filesystem::remove(folder_.path() / "business_logo.png");
    ASSERT_TRUE(state_->settings->save_logo_path((folder_.path() / "business_logo.png").string()));
    EXPECT_EQ(send({.method = "GET", .path = "/logo"}).status, 404);
    EXPECT_TRUE(log_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Lan, BothProtocols, ::testing::Values(Protocol::Http1, Protocol::Http2), protocol_name);
INSTANTIATE_TEST_SUITE_P(Lan, Pairing, ::testing::Values(Protocol::Http1, Protocol::Http2), protocol_name);
INSTANTIATE_TEST_SUITE_P(Lan, Logo, ::testing::Values(Protocol::Http1, Protocol::Http2), protocol_name);

// A raw socket to the server, for clients no library would be.
int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SlowClients : public LanServerTest {
protected:
    SlowClients() : LanServerTest(Protocol::Http1, short_timeout()) {}

    static ServerOptions short_timeout() {
        ServerOptions options = loopback();
        options.progress_timeout = std::chrono::milliseconds(300);
        return options;
    }
};

TEST_F(SlowClients, HalfAHeaderIsCutOffWhileOthersAreServed) {
    const std::string token = pair_device("Till 2");
    for (const std::string half : {"POST /invoke/ping HTTP/1.1\r\nHost: x\r\n", "PRI * HTTP/2.0\r\n"}) {
        SCOPED_TRACE(half);
        const int fd = connect_to(server_->port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
        EXPECT_EQ(invoke(token, "ping").body, "true");
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte = 0;
        const auto started = std::chrono::steady_clock::now();
        // Closed by the server: end of stream, well before the 5 s wait.
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        ::close(fd);
    }
}

TEST_F(SlowClients, ASecondServerOnTheSamePortFailsToBindAndTheFirstServesOn) {
    ServerOptions same = loopback();
    same.port = server_->port();
    auto second = LanServer::start(lan_, same);
    ASSERT_FALSE(second);
    EXPECT_THAT(second.error(), StartsWith("failed to bind local network port: "));
    EXPECT_EQ(invoke(pair_device("Till"), "ping").status, 200);
}

// With the program's header time-out, only the cap can close the newcomer.
class ConnectionCap : public LanServerTest {};

TEST_F(ConnectionCap, ConnectionsPastTheCapAreTurnedAwayAtOnce) {
    std::vector<int> open;
    for (std::size_t i = 0; i < max_open_connections; ++i) {
        const int fd = connect_to(server_->port());
        ASSERT_GE(fd, 0);
        open.push_back(fd);
    }
    // Let the server accept them all before the next one knocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int extra = connect_to(server_->port());
    ASSERT_GE(extra, 0);
    char byte = 0;
    timeval wait{2, 0};
    ::setsockopt(extra, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(::recv(extra, &byte, 1, 0), 0);
    ::close(extra);
    for (const int fd : open) ::close(fd);
}

}  // namespace
}  // namespace shop::network::testing
