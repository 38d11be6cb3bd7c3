// The server on a hostile network: the token is checked once a request's
// head is in, before its body; one address holds at most its share of the
// connections; a connection that makes no request is closed however many
// bytes or control frames it sends; a reset stream never reaches its
// handler; one device's page load of many reads is answered whole; and
// every request is traced on the console log without its secrets.
#include <gmock/gmock.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "network/lan_test_support.hpp"
#include "network/raw_clients.hpp"
#include "network/request_trace.hpp"

namespace shop::network::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class HostileClients : public LanServerTest {
protected:
    explicit HostileClients(ServerOptions options = loopback()) : LanServerTest(Protocol::Http1, std::move(options)) {}

    static ServerOptions short_deadlines() {
        ServerOptions options = loopback();
        options.progress_timeout = 600ms;
        options.body_timeout = 600ms;
        return options;
    }

    raw::Socket connect(const std::string& source = "127.0.0.1") { return raw::Socket(server_->port(), source); }

    // Until the debug log's newest entry is `message`, or two seconds pass.
    bool log_reaches(const std::string& message) {
        for (int i = 0; i < 200; ++i) {
            const auto messages = log_messages();
            if (!messages.empty() && messages.back() == message) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // What the server sends until it has sent `count` whole HTTP/1.1 replies
    // (ending in the given body), closes, or two seconds pass.
    static std::string replies(raw::Socket& socket, std::string_view ending, std::size_t count = 1) {
        std::string seen;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < until) {
            std::size_t found = 0;
            for (auto at = seen.find(ending); at != std::string::npos; at = seen.find(ending, at + 1)) ++found;
            if (found >= count) break;
            const auto bytes = socket.receive(50ms);
            if (!bytes) break;
            seen += *bytes;
        }
        return seen;
    }

    // A device signed in as a cashier, for the commands that need one.
    std::string signed_in_device() {
        add_user("Asha", "482913", UserRole::Cashier);
        const std::string token = pair_device("Till 2");
        const Reply login = invoke(token, "login", R"({"pin":"482913"})");
        if (login.status != 200) throw std::runtime_error("login answered " + std::to_string(login.status));
        return token;
    }

    // The status each of these streams was answered with (-1: refused with
    // RST_STREAM), in the order they came; frames of other streams are passed over.
    static std::vector<std::pair<std::uint32_t, int>> statuses(raw::Socket& socket, raw::Http2Reader& reader,
                                                               const std::vector<std::uint32_t>& streams) {
        std::vector<std::pair<std::uint32_t, int>> out;
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (out.size() < streams.size() && std::chrono::steady_clock::now() < until) {
            const auto frame = reader.next(socket, 100ms);
            if (reader.closed()) break;
            if (!frame) continue;
            // Every header block is decoded, in order, to keep the decoder's table.
            const int status = frame->type == raw::headers ? reader.status(*frame) : 0;
            const bool wanted = std::ranges::find(streams, frame->stream) != streams.end() &&
                                std::ranges::none_of(out, [&](const auto& entry) { return entry.first == frame->stream; });
            if (!wanted) continue;
            if (frame->type == raw::headers) out.emplace_back(frame->stream, status);
            if (frame->type == raw::rst_stream) out.emplace_back(frame->stream, -1);
        }
        return out;
    }
};

const std::string authenticated = "authenticated request from 'Till 2' — POST /invoke/ping";

TEST_F(HostileClients, TheTokenIsCheckedOnceTheHeadIsInBeforeAnyBodyIsRead) {
    const std::string token = pair_device("Till 2");
    {
        SCOPED_TRACE("HTTP/1.1 without a token: refused without waiting for the declared body");
        auto socket = connect();
        socket.send("POST /invoke/ping HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n");
        EXPECT_THAT(replies(socket, "\r\n\r\n"), StartsWith("HTTP/1.1 401 "));
        EXPECT_TRUE(socket.closed_within(2s));
    }
    {
        SCOPED_TRACE("HTTP/1.1 with a token: admitted before the body is sent");
        auto socket = connect();
        socket.send("POST /invoke/ping HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Length: 2\r\n\r\n");
        EXPECT_TRUE(log_reaches(authenticated));
        socket.send("{}");
        EXPECT_THAT(replies(socket, "true"), StartsWith("HTTP/1.1 200 "));
    }
    {
        SCOPED_TRACE("HTTP/2: each stream is answered on its head");
        auto socket = connect();
        raw::Http2Reader reader;
        socket.send(raw::opening() + raw::request_headers(1, "/invoke/ping", "", false) +
                    raw::request_headers(3, "/invoke/ping", std::string(32, 'A'), false));
        EXPECT_THAT(statuses(socket, reader, {1, 3}),
                    ::testing::UnorderedElementsAre(std::pair<std::uint32_t, int>{1, 401},
                                                    std::pair<std::uint32_t, int>{3, 401}));
        socket.send(raw::request_headers(5, "/invoke/ping", token, false));
        EXPECT_TRUE(log_reaches(authenticated));
        socket.send(raw::data_frame(5, "{}", true));
        EXPECT_THAT(statuses(socket, reader, {5}), ::testing::ElementsAre(std::pair<std::uint32_t, int>{5, 200}));
    }
}

TEST_F(HostileClients, AConnectionHoldsAtMostFourMebibytesOfBodiesAtATime) {
    const std::string token = pair_device("Till 2");
    auto socket = connect();
    raw::Http2Reader reader;
    std::string opening = raw::opening();
    for (const std::uint32_t stream : {1U, 3U, 5U}) opening += raw::request_headers(stream, "/invoke/ping", token, false);
    ASSERT_TRUE(socket.send(opening));

    std::map<std::uint32_t, std::int64_t> window{{0, 65535}, {1, 65535}, {3, 65535}, {5, 65535}};
    std::map<std::uint32_t, int> answered;
    const auto read_one = [&](std::chrono::milliseconds wait) {
        const auto frame = reader.next(socket, wait);
        if (!frame) return;
        const int status = frame->type == raw::headers ? reader.status(*frame) : 0;
        if (frame->type == raw::window_update && frame->payload.size() == 4) {
            window[frame->stream] += (static_cast<std::uint8_t>(frame->payload[0] & 0x7f) << 24) |
                                     (static_cast<std::uint8_t>(frame->payload[1]) << 16) |
                                     (static_cast<std::uint8_t>(frame->payload[2]) << 8) |
                                     static_cast<std::uint8_t>(frame->payload[3]);
        }
        if (frame->stream == 0 || answered.contains(frame->stream)) return;
        if (frame->type == raw::headers) answered[frame->stream] = status;
        if (frame->type == raw::rst_stream) answered[frame->stream] = -1;
    };
    // Sends `length` more body bytes on the stream within the windows the
    // server grants, unless the stream is answered first.
    const auto send_body = [&](std::uint32_t stream, std::size_t length, bool last) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (length > 0 && !answered.contains(stream) && !reader.closed() && std::chrono::steady_clock::now() < until) {
            const auto piece = static_cast<std::int64_t>(std::min<std::size_t>(length, 16 * 1024));
            if (window[0] < piece || window[stream] < piece) {
                read_one(100ms);
                continue;
            }
            length -= static_cast<std::size_t>(piece);
            if (!socket.send(raw::data_frame(stream, std::string(static_cast<std::size_t>(piece), ' '), last && length == 0))) return;
            window[0] -= piece;
            window[stream] -= piece;
        }
    };
    // Two bodies all but whole hold just under 4 MiB; a third is refused as
    // soon as it would pass that, and the two are answered once whole.
    constexpr std::size_t body = max_body_bytes - 1024;
    send_body(1, body - 1, false);
    send_body(3, body - 1, false);
    send_body(5, body, true);
    send_body(1, 1, true);
    send_body(3, 1, true);
    for (int i = 0; i < 100 && answered.size() < 3; ++i) read_one(100ms);
    EXPECT_EQ(answered, (std::map<std::uint32_t, int>{{1, 200}, {3, 200}, {5, -1}}));
}

TEST_F(HostileClients, AResetStreamNeverReachesItsHandler) {
    const std::string token = signed_in_device();
    const std::string body = R"({"input":{"name":"Hodan Grocery","phone":"061","currency":"USD",)"
                             R"("guarantor_name":null,"guarantor_phone":null,"created_by":1}})";
    auto socket = connect();
    raw::Http2Reader reader;
    {
        // The token check waits for the database while the client gives up.
        auto held = state_->db.lock();
        socket.send(raw::opening() + raw::request_headers(1, "/invoke/create_customer", token, false) +
                    raw::data_frame(1, body, true) + raw::reset(1) + raw::ping_frame());
        bool acknowledged = false;
        for (int i = 0; i < 50 && !acknowledged; ++i) {
            const auto frame = reader.next(socket, 100ms);
            acknowledged = frame && frame->type == raw::ping && (frame->flags & raw::ack) != 0;
        }
        ASSERT_TRUE(acknowledged);
    }
    // The same request not reset goes through, after the reset one had its turn.
    socket.send(raw::request_headers(3, "/invoke/create_customer", token, false) + raw::data_frame(3, body, true));
    EXPECT_THAT(statuses(socket, reader, {3}), ::testing::ElementsAre(std::pair<std::uint32_t, int>{3, 200}));
    const auto customers = state_->customers->list_customers();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->size(), 1U);
}

TEST_F(HostileClients, OneAddressHoldsAtMostThirtyTwoConnections) {
    const std::string token = pair_device("Till 2");
    std::vector<raw::Socket> held;
    for (std::size_t i = 0; i < max_connections_per_address; ++i) held.push_back(connect("127.0.0.2"));
    std::this_thread::sleep_for(100ms);
    auto extra = connect("127.0.0.2");
    EXPECT_TRUE(extra.closed_within(2s));
    // Another address is served at once.
    auto till = connect("127.0.0.1");
    till.send("POST /invoke/ping HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
              "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_THAT(replies(till, "true"), StartsWith("HTTP/1.1 200 "));
    // A slot given back is free for the address again.
    held.pop_back();
    std::this_thread::sleep_for(100ms);
    auto again = connect("127.0.0.2");
    EXPECT_FALSE(again.closed_within(300ms));
}

class Deadlines : public HostileClients {
protected:
    Deadlines() : HostileClients(short_deadlines()) {}

    // Sends `next()` every 100 ms until the server closes or three seconds
    // pass; how long the connection lived.
    template <typename Next>
    static std::chrono::milliseconds lifetime(raw::Socket& socket, Next next) {
        const auto opened = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - opened < 3s) {
            if (!socket.send(next())) break;
            if (!socket.receive(100ms)) break;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opened);
    }
};

TEST_F(Deadlines, BytesAndControlFramesThatMakeNoRequestDoNotKeepAConnection) {
    const std::string token = pair_device("Till 2");
    struct Case {
        std::string name;
        std::string opening;
        std::function<std::string()> next;
    };
    const std::string head = "POST /invoke/ping HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Length: 100\r\n\r\n";
    std::size_t sent = 0;
    const std::vector<Case> cases{
        {"HTTP/2 PING frames", raw::opening(), [] { return raw::ping_frame(); }},
        {"HTTP/2 SETTINGS and WINDOW_UPDATE frames", raw::opening(),
         [] { return raw::frame(raw::settings, 0, 0, "") + raw::frame(raw::window_update, 0, 0, std::string("\0\0\0\1", 4)); }},
        {"an HTTP/1.1 head a byte at a time", "", [&] { return std::string(1, head[sent++ % head.size()]); }},
        {"an HTTP/1.1 body a byte at a time", head, [] { return std::string(" "); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent = 0;
        auto socket = connect();
        socket.send(c.opening);
        const auto lived = lifetime(socket, c.next);
        EXPECT_GE(lived, 500ms);
        EXPECT_LT(lived, 2s);
    }
}

TEST_F(Deadlines, EachReplyStartsTheDeadlineAfresh) {
    const std::string token = pair_device("Till 2");
    auto socket = connect();
    const std::string request =
        "POST /invoke/ping HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\nContent-Length: 0\r\n\r\n";
    // Longer than the deadline in all, one request every 300 ms.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(socket.send(request));
        EXPECT_THAT(replies(socket, "true"), StartsWith("HTTP/1.1 200 "));
        std::this_thread::sleep_for(300ms);
    }
}

TEST_F(HostileClients, APageLoadOfManyReadsFromOneDeviceIsAnsweredWhole) {
    const std::string token = signed_in_device();
    auto socket = connect();
    raw::Http2Reader reader;
    std::string burst = raw::opening();
    std::vector<std::uint32_t> streams;
    for (std::uint32_t i = 0; i < 40; ++i) {
        streams.push_back(1 + 2 * i);
        burst += raw::request_headers(streams.back(), "/invoke/list_accounts", token, true);
    }
    socket.send(burst);
    const auto answered = statuses(socket, reader, streams);
    EXPECT_EQ(answered.size(), streams.size());
    for (const auto& [stream, status] : answered) EXPECT_EQ(status, 200) << "stream " << stream;
}

// The "network" logger's lines go to a string for the test's length.
class Tracing : public HostileClients {
protected:
    Tracing() {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_);
        sink->set_pattern("%l %v");
        spdlog::drop(trace_logger_name);
        logger_ = std::make_shared<spdlog::logger>(trace_logger_name, sink);
        logger_->set_level(spdlog::level::debug);
        spdlog::register_logger(logger_);
    }
    ~Tracing() override { spdlog::drop(trace_logger_name); }

    std::string lines() {
        logger_->flush();
        return lines_.str();
    }

    std::ostringstream lines_;
    std::shared_ptr<spdlog::logger> logger_;
};

TEST_F(Tracing, EachRequestIsTracedAtItsStartAndFinishWithoutItsSecrets) {
    const std::string token = pair_device("Till 2");
    ASSERT_EQ(send({.path = "/invoke/ping?pin=482913", .body = "{\"pin\":\"482913\"}",
                    .headers = {"Authorization: Bearer " + token}})
                  .status,
              200);
    ASSERT_EQ(send({.path = "/invoke/ping"}).status, 401);
    // Replies come before their finish line is written; wait for the last.
    for (int i = 0; i < 100 && lines().find("status=401") == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
    const std::string traced = lines();
    EXPECT_THAT(traced, HasSubstr("debug started processing request POST /invoke/ping HTTP/1.1\n"));
    EXPECT_THAT(traced, HasSubstr("debug finished processing request POST /invoke/ping HTTP/1.1 status=200 latency="));
    EXPECT_THAT(traced, HasSubstr("debug finished processing request POST /invoke/ping HTTP/1.1 status=401 latency="));
    EXPECT_THAT(traced, Not(HasSubstr("482913")));
    EXPECT_THAT(traced, Not(HasSubstr(token)));
    EXPECT_THAT(traced, Not(HasSubstr("error")));

    // Above debug only the failures remain, at error level.
    lines_.str("");
    logger_->set_level(spdlog::level::info);
    ASSERT_EQ(send({.path = "/invoke/ping", .headers = {"Authorization: Bearer " + token}}).status, 200);
    LanRequest head{.method = "POST", .target = "/invoke/list_accounts?x=1"};
    RequestTrace(head, "HTTP/2.0").finish(503);
    EXPECT_THAT(lines(), StartsWith("error response failed POST /invoke/list_accounts HTTP/2.0 status=503 latency="));
    EXPECT_THAT(lines(), Not(HasSubstr("processing")));
}

}  // namespace
}  // namespace shop::network::testing
