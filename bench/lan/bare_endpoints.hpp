// The yardstick of the local-network bench: the least a server can do over
// the same sockets. An HTTP/1.1 endpoint over bare Boost.Beast and an HTTP/2
// endpoint over bare nghttp2 (prior knowledge), each answering `true` to any
// POST at once on its I/O thread: no router, no worker pool, no token check,
// no database. The network's own server cannot take another router, so the
// HTTP/2 side is written here rather than borrowed from it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nghttp2/nghttp2.h>

namespace shop::bench {

namespace bare {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The HTTP/2 side sends the content-length "4", which has to stay equal to this body's size.
inline constexpr std::string_view answer_body = "true";

class Http1Session : public std::enable_shared_from_this<Http1Session> {
public:
    explicit Http1Session(tcp::socket socket) : socket_(std::move(socket)) {}

    // The request is cleared before each read so that fields from the previous keep-alive request
    // do not carry over. buffer_ is kept because it may already hold bytes of the next request.
    void read() {
        request_ = {};
        // The captured shared pointer keeps the session alive while the read is pending. On any
        // error, including the peer closing, no new operation is started, and the session is freed
        // with its last handler.
        http::async_read(socket_, buffer_, request_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->answer();
        });
    }

private:
    void answer() {
        response_ = {};
        response_.version(request_.version());
        // A method other than POST gets 405 with the same body.
        response_.result(request_.method() == http::verb::post ? http::status::ok : http::status::method_not_allowed);
        response_.set(http::field::content_type, "application/json");
        response_.body() = answer_body;
        // Keep-alive follows the request. prepare_payload sets Content-Length from the body.
        response_.keep_alive(request_.keep_alive());
        response_.prepare_payload();
        http::async_write(socket_, response_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            // Without keep-alive, the send side is shut down and no further read is started, which
            // ends the session.
            if (!self->response_.keep_alive()) {
                beast::error_code ignored;
                self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read();
        });
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

// One read and one write at a time, alternating, so nothing of a session runs
// on two threads at once without a strand.
class Http2Session : public std::enable_shared_from_this<Http2Session> {
public:
    explicit Http2Session(tcp::socket socket) : socket_(std::move(socket)) {}
    Http2Session(const Http2Session&) = delete;
    Http2Session& operator=(const Http2Session&) = delete;
    // session_ stays null if start failed before creating it.
    ~Http2Session() {
        if (session_ != nullptr) nghttp2_session_del(session_);
    }

    void start() {
        nghttp2_session_callbacks* callbacks = nullptr;
        // If creating the callbacks or the session fails, start returns with no operation pending,
        // so the session is freed as soon as its creator's shared pointer goes.
        if (nghttp2_session_callbacks_new(&callbacks) != 0) return;
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
        const int made = nghttp2_session_server_new(&session_, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) return;
        // The server's SETTINGS frame is only queued here; write_then_read sends it together with
        // anything else nghttp2 has pending.
        const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 100}};
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        write_then_read();
    }

private:
    static int on_frame_received(nghttp2_session* session, const nghttp2_frame* frame, void*) {
        // A request is complete when END_STREAM arrives, either on its HEADERS frame when there is
        // no body, or on its last DATA frame. Only then is a response submitted.
        const bool request_end = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
                                 (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
        if (!request_end) return 0;
        static constexpr std::string_view status = "200", type = "application/json", length = "4";
        auto field = [](std::string_view name, std::string_view value) {
            return nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                              reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
                              value.size(), NGHTTP2_NV_FLAG_NONE};
        };
        const nghttp2_nv fields[] = {field(":status", status), field("content-type", type),
                                     field("content-length", length)};
        nghttp2_data_provider provider{};
        provider.read_callback = [](nghttp2_session*, std::int32_t, std::uint8_t* buffer, std::size_t room,
                                    std::uint32_t* flags, nghttp2_data_source*, void*) -> ssize_t {
            // The whole body is copied and EOF is flagged on the first call, so each answer is a
            // single DATA frame.
            const std::size_t count = std::min(room, answer_body.size());
            std::memcpy(buffer, answer_body.data(), count);
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            return static_cast<ssize_t>(count);
        };
        nghttp2_submit_response(session, frame->hd.stream_id, fields, std::size(fields), &provider);
        return 0;
    }

    // Every frame nghttp2 has pending is gathered into one write. output_ is a member because it
    // has to outlive the asynchronous write, and it is cleared only once that write has finished.
    void write_then_read() {
        output_.clear();
        for (;;) {
            const std::uint8_t* chunk = nullptr;
            const auto length = nghttp2_session_mem_send(session_, &chunk);
            // A negative length is an nghttp2 error; returning leaves nothing pending, and the
            // session ends.
            if (length < 0) return;
            if (length == 0) break;
            output_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(length));
        }
        // With nothing to send, a read starts only if nghttp2 still wants input; otherwise the
        // session ends.
        if (output_.empty()) {
            if (nghttp2_session_want_read(session_) != 0) read();
            return;
        }
        asio::async_write(socket_, asio::buffer(output_),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (!error) self->write_then_read();
                          });
    }

    void read() {
        socket_.async_read_some(
            asio::buffer(input_), [self = shared_from_this()](beast::error_code error, std::size_t length) {
                if (error) return;
                // Feeding the bytes to nghttp2 fires on_frame_received for each complete frame.
                // The responses this queues are then sent by write_then_read.
                if (nghttp2_session_mem_recv(self->session_, reinterpret_cast<const std::uint8_t*>(self->input_.data()),
                                             length) < 0) {
                    return;
                }
                self->write_then_read();
            });
    }

    tcp::socket socket_;
    nghttp2_session* session_ = nullptr;
    std::array<char, 16 * 1024> input_{};
    std::string output_;
};

}  // namespace bare

// Both endpoints on loopback ports the system chose, served by `threads`
// I/O threads until the object goes.
class BareEndpoints {
public:
    // io_ is declared before the acceptors, so it exists when they are built on it. Port 0 lets
    // the system choose a free port.
    explicit BareEndpoints(std::size_t threads) : http1_(io_, loopback()), http2_(io_, loopback()) {
        accept_http1();
        accept_http2();
        // All threads run the same io_context, and any of them may run any handler.
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    BareEndpoints(const BareEndpoints&) = delete;
    BareEndpoints& operator=(const BareEndpoints&) = delete;
    ~BareEndpoints() {
        // Stopping abandons pending handlers; joining waits until no thread is still inside one.
        io_.stop();
        for (auto& thread : threads_) thread.join();
    }

    [[nodiscard]] std::uint16_t http1_port() const { return http1_.local_endpoint().port(); }
    [[nodiscard]] std::uint16_t http2_port() const { return http2_.local_endpoint().port(); }

private:
    static bare::tcp::endpoint loopback() { return {bare::asio::ip::make_address_v4("127.0.0.1"), 0}; }

    // No delay on every socket, as the network's server sets it.
    static void tune(bare::tcp::socket& socket) {
        bare::beast::error_code ignored;
        socket.set_option(bare::tcp::no_delay(true), ignored);
    }

    void accept_http1() {
        http1_.async_accept([this](bare::beast::error_code error, bare::tcp::socket socket) {
            // operation_aborted means the acceptor was closed, which ends the accept loop. Any
            // other error skips that one connection and keeps accepting.
            if (error == bare::asio::error::operation_aborted) return;
            if (!error) {
                tune(socket);
                std::make_shared<bare::Http1Session>(std::move(socket))->read();
            }
            accept_http1();
        });
    }

    void accept_http2() {
        http2_.async_accept([this](bare::beast::error_code error, bare::tcp::socket socket) {
            if (error == bare::asio::error::operation_aborted) return;
            if (!error) {
                tune(socket);
                std::make_shared<bare::Http2Session>(std::move(socket))->start();
            }
            accept_http2();
        });
    }

    bare::asio::io_context io_;
    bare::tcp::acceptor http1_;
    bare::tcp::acceptor http2_;
    std::vector<std::thread> threads_;
};

}  // namespace shop::bench
