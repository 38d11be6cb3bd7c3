// The listener, the HTTP/1.1 connections over Beast and the HTTP/2
// connections over nghttp2. Each connection lives on a strand of its own;
// nothing of one connection is touched from another thread, except the
// worker that computes a reply and posts it back to the strand.
#include "network/lan_server.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <cctype>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <nghttp2/nghttp2.h>

#include "network/lan_router.hpp"
#include "platform/panic_log.hpp"
#include "platform/worker_pool.hpp"

namespace shop::network {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view h2_preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// The most header bytes one request may carry, on either protocol.
constexpr std::size_t max_header_bytes = 64 * 1024;
// After a refused body, at most this much more is read and dropped so that
// the client sees the answer rather than a reset.
constexpr std::size_t max_drained_bytes = 4 * 1024 * 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// What escapes a handler of a connection ends that connection only.
template <typename F>
void guarded(std::string_view what, F&& body) {
    try {
        body();
    } catch (...) {
        platform::record_task_failure(what, std::current_exception());
    }
}

}  // namespace

struct LanServer::Core {
    Core(std::shared_ptr<const LanState> lan_state, ServerOptions server_options)
        : state(std::move(lan_state)),
          options(std::move(server_options)),
          acceptor(io),
          workers(options.workers == 0 ? 1 : options.workers) {}

    // Declared first so that it outlives the connections that the context's
    // queued handlers still hold when the context goes.
    std::atomic<std::size_t> open_connections{0};
    std::shared_ptr<const LanState> state;
    ServerOptions options;
    asio::io_context io;
    tcp::acceptor acceptor;
    std::vector<std::thread> io_threads;
    // Declared after the context: the workers finish first, and a reply they
    // post goes to a context that still exists.
    platform::WorkerPool workers;

    void accept();
    void answer(LanRequest request, std::function<void(LanResponse)> deliver);
};

namespace {

// One of the open connections, counted from its accept until the last of
// its objects goes.
class ConnectionSlot {
public:
    explicit ConnectionSlot(std::atomic<std::size_t>& count) : count_(count) {}
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ~ConnectionSlot() { --count_; }

private:
    std::atomic<std::size_t>& count_;
};

using Slot = std::shared_ptr<ConnectionSlot>;

// ---- HTTP/2 ----

class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
public:
    Http2Connection(LanServer::Core& core, Slot slot, beast::tcp_stream stream, beast::flat_buffer buffer)
        : core_(core),
          slot_(std::move(slot)),
          stream_(std::move(stream)),
          buffer_(std::move(buffer)),
          timer_(stream_.get_executor()) {}

    ~Http2Connection() {
        if (session_ != nullptr) nghttp2_session_del(session_);
    }

    void start() {
        stream_.expires_never();
        nghttp2_session_callbacks* callbacks = nullptr;
        if (nghttp2_session_callbacks_new(&callbacks) != 0) return close();
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data_chunk);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
        nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, on_frame_sent);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_close);
        const int made = nghttp2_session_server_new(&session_, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) return close();

        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, max_concurrent_streams},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(max_header_bytes)},
        };
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        // What was read while looking for the preface is the session's first input.
        if (!receive(static_cast<const char*>(buffer_.data().data()), buffer_.size())) return;
        buffer_.consume(buffer_.size());
        flush();
        read();
    }

private:
    struct Stream {
        LanRequest request;
        std::size_t header_bytes = 0;
        bool dispatched = false;
        bool remote_closed = false;
        LanResponse response;
        std::size_t sent = 0;
    };

    static Http2Connection& self(void* user_data) { return *static_cast<Http2Connection*>(user_data); }

    static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
            self(user_data).streams_.try_emplace(frame->hd.stream_id);
        }
        return 0;
    }

    static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_length,
                         const std::uint8_t* value, std::size_t value_length, std::uint8_t, void* user_data) {
        auto& connection = self(user_data);
        auto found = connection.streams_.find(frame->hd.stream_id);
        if (found == connection.streams_.end()) return 0;
        Stream& stream = found->second;
        stream.header_bytes += name_length + value_length;
        if (stream.header_bytes > max_header_bytes) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        const std::string_view key(reinterpret_cast<const char*>(name), name_length);
        std::string text(reinterpret_cast<const char*>(value), value_length);
        if (key == ":method") {
            stream.request.method = std::move(text);
        } else if (key == ":path") {
            stream.request.target = std::move(text);
        } else if (!key.starts_with(':')) {
            stream.request.headers.push_back({lower(key), std::move(text)});
        }
        return 0;
    }

    static int on_data_chunk(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                             std::size_t length, void* user_data) {
        auto& connection = self(user_data);
        auto found = connection.streams_.find(stream_id);
        if (found == connection.streams_.end()) return 0;
        Stream& stream = found->second;
        if (stream.request.body_too_large) return 0;
        if (stream.request.body.size() + length > max_body_bytes) {
            // Answered at once; the rest of the body is dropped as it comes,
            // and the stream is reset once the answer is out.
            stream.request.body_too_large = true;
            stream.request.body.clear();
            stream.request.body.shrink_to_fit();
            connection.dispatch(stream_id, stream);
            return 0;
        }
        stream.request.body.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }

    static int on_frame_received(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        auto& connection = self(user_data);
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0) {
            return 0;
        }
        auto found = connection.streams_.find(frame->hd.stream_id);
        if (found == connection.streams_.end()) return 0;
        found->second.remote_closed = true;
        connection.dispatch(frame->hd.stream_id, found->second);
        return 0;
    }

    static int on_frame_sent(nghttp2_session* session, const nghttp2_frame* frame, void* user_data) {
        auto& connection = self(user_data);
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0) {
            return 0;
        }
        auto found = connection.streams_.find(frame->hd.stream_id);
        // A client still sending a refused body is told to stop.
        if (found != connection.streams_.end() && !found->second.remote_closed) {
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, frame->hd.stream_id, NGHTTP2_NO_ERROR);
        }
        return 0;
    }

    static int on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user_data) {
        self(user_data).streams_.erase(stream_id);
        return 0;
    }

    static ssize_t read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buffer,
                                          std::size_t length, std::uint32_t* flags, nghttp2_data_source*,
                                          void* user_data);

    void dispatch(std::int32_t stream_id, Stream& stream) {
        if (stream.dispatched) return;
        stream.dispatched = true;
        ++awaiting_;
        rearm();
        auto keep = shared_from_this();
        core_.answer(stream.request, [keep, stream_id](LanResponse response) {
            asio::post(keep->stream_.get_executor(), [keep, stream_id, response = std::move(response)]() mutable {
                guarded("local network connection", [&] { keep->respond(stream_id, std::move(response)); });
            });
        });
    }

    void respond(std::int32_t stream_id, LanResponse response) {
        --awaiting_;
        auto found = streams_.find(stream_id);
        if (found == streams_.end() || session_ == nullptr) {
            // The client reset the stream while its reply was made.
            rearm();
            return;
        }
        Stream& stream = found->second;
        stream.response = std::move(response);
        std::vector<std::string> names;
        std::vector<std::string> values;
        names.reserve(stream.response.headers.size() + 2);
        values.reserve(stream.response.headers.size() + 2);
        names.emplace_back(":status");
        values.push_back(std::to_string(stream.response.status));
        for (const auto& header : stream.response.headers) {
            names.push_back(lower(header.name));
            values.push_back(header.value);
        }
        names.emplace_back("content-length");
        values.push_back(std::to_string(stream.response.body.size()));
        std::vector<nghttp2_nv> fields;
        fields.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            fields.push_back({reinterpret_cast<std::uint8_t*>(names[i].data()),
                              reinterpret_cast<std::uint8_t*>(values[i].data()), names[i].size(), values[i].size(),
                              NGHTTP2_NV_FLAG_NONE});
        }
        if (stream.response.omit_body || stream.response.body.empty()) {
            nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), nullptr);
        } else {
            nghttp2_data_provider provider{};
            provider.read_callback = read_body;
            nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), &provider);
        }
        flush();
        rearm();
    }

    bool receive(const char* data, std::size_t length) {
        if (length == 0) return true;
        const auto used = nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(data), length);
        if (used < 0) {
            close();
            return false;
        }
        return true;
    }

    void read() {
        if (closed_) return;
        rearm();
        auto keep = shared_from_this();
        stream_.async_read_some(asio::buffer(input_), [keep](beast::error_code error, std::size_t length) {
            guarded("local network connection", [&] {
                if (error) return keep->close();
                if (!keep->receive(keep->input_.data(), length)) return;
                keep->flush();
                keep->read();
            });
        });
    }

    void flush() {
        if (writing_ || closed_ || session_ == nullptr) return;
        output_.clear();
        for (;;) {
            const std::uint8_t* chunk = nullptr;
            const auto length = nghttp2_session_mem_send(session_, &chunk);
            if (length < 0) return close();
            if (length == 0) break;
            output_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(length));
            if (output_.size() > 1024 * 1024) break;
        }
        if (output_.empty()) {
            if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) close();
            return;
        }
        writing_ = true;
        auto keep = shared_from_this();
        asio::async_write(stream_, asio::buffer(output_), [keep](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] {
                keep->writing_ = false;
                if (error) return keep->close();
                keep->flush();
            });
        });
    }

    // An idle connection, or one whose client stopped half-way through a
    // request, is closed; one whose replies are being made waits for them.
    void rearm() {
        if (closed_) return;
        if (awaiting_ > 0) {
            timer_.cancel();
            return;
        }
        const bool receiving = std::ranges::any_of(streams_, [](const auto& entry) { return !entry.second.dispatched; });
        timer_.expires_after(receiving ? std::chrono::duration_cast<std::chrono::milliseconds>(body_read_timeout)
                                       : core_.options.header_timeout);
        std::weak_ptr<Http2Connection> weak = weak_from_this();
        timer_.async_wait([weak](beast::error_code error) {
            if (error) return;
            if (auto keep = weak.lock()) keep->close();
        });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        timer_.cancel();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    asio::steady_timer timer_;
    nghttp2_session* session_ = nullptr;
    std::map<std::int32_t, Stream> streams_;
    std::array<char, 16 * 1024> input_{};
    std::string output_;
    std::size_t awaiting_ = 0;
    bool writing_ = false;
    bool closed_ = false;
};

ssize_t Http2Connection::read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buffer,
                                                std::size_t length, std::uint32_t* flags, nghttp2_data_source*,
                                                void* user_data) {
    auto& connection = self(user_data);
    auto found = connection.streams_.find(stream_id);
    if (found == connection.streams_.end()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    Stream& stream = found->second;
    const std::string& body = stream.response.body;
    const std::size_t count = std::min(length, body.size() - stream.sent);
    std::copy_n(body.data() + stream.sent, count, buffer);
    stream.sent += count;
    if (stream.sent == body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(count);
}

// ---- HTTP/1.1 ----

class Http1Connection : public std::enable_shared_from_this<Http1Connection> {
public:
    Http1Connection(LanServer::Core& core, Slot slot, beast::tcp_stream stream, beast::flat_buffer buffer)
        : core_(core), slot_(std::move(slot)), stream_(std::move(stream)), buffer_(std::move(buffer)) {}

    void start() { read_header(); }

private:
    void read_header() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(max_header_bytes));
        parser_->body_limit(max_body_bytes);
        stream_.expires_after(core_.options.header_timeout);
        auto keep = shared_from_this();
        http::async_read_header(stream_, buffer_, *parser_, [keep](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] { keep->on_header(error); });
        });
    }

    void on_header(beast::error_code error) {
        if (error == http::error::body_limit) return body_refused();
        if (error) return refuse_or_close(error);
        const auto& header = parser_->get();
        if (header[http::field::expect] == "100-continue" && !parser_->is_done()) {
            // The client waits for this before it sends a large body.
            auto keep = shared_from_this();
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(stream_, *proceed, [keep, proceed](beast::error_code written, std::size_t) {
                guarded("local network connection", [&] {
                    if (written) return keep->close();
                    keep->read_body();
                });
            });
            return;
        }
        read_body();
    }

    void read_body() {
        stream_.expires_after(body_read_timeout);
        auto keep = shared_from_this();
        http::async_read(stream_, buffer_, *parser_, [keep](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] {
                if (error == http::error::body_limit) return keep->body_refused();
                if (error) return keep->refuse_or_close(error);
                keep->dispatch(false);
            });
        });
    }

    // Past the limit the body is not read; the request still goes through the
    // router so that the token check sees it before the 413.
    void body_refused() { dispatch(true); }

    void refuse_or_close(beast::error_code error) {
        // A request the parser refused gets an answer; a connection that
        // broke off or timed out does not.
        if (error.category() == http::make_error_code(http::error::bad_target).category() &&
            error != http::error::partial_message && error != http::error::end_of_stream) {
            LanResponse refusal = text_response(400, "malformed HTTP request");
            refusal.set("access-control-allow-origin", "*");
            write(std::move(refusal), 11, false);
            return;
        }
        close();
    }

    void dispatch(bool too_large) {
        stream_.expires_never();
        auto& message = parser_->get();
        LanRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message) {
            request.headers.push_back({lower(field.name_string()), std::string(field.value())});
        }
        request.body_too_large = too_large;
        if (!too_large) request.body = std::move(message.body());
        const unsigned version = message.version();
        const bool keep_alive = !too_large && message.keep_alive();
        auto keep = shared_from_this();
        core_.answer(std::move(request), [keep, version, keep_alive](LanResponse response) {
            asio::post(keep->stream_.get_executor(), [keep, version, keep_alive, response = std::move(response)]() mutable {
                guarded("local network connection", [&] { keep->write(std::move(response), version, keep_alive); });
            });
        });
    }

    void write(LanResponse response, unsigned version, bool keep_alive) {
        auto reply = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status),
                                                                         version);
        for (auto& header : response.headers) reply->set(header.name, header.value);
        reply->content_length(response.body.size());
        if (!response.omit_body) reply->body() = std::move(response.body);
        reply->keep_alive(keep_alive);
        stream_.expires_after(body_read_timeout);
        auto keep = shared_from_this();
        http::async_write(stream_, *reply, [keep, reply, keep_alive](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] {
                if (error) return keep->close();
                if (!keep_alive) return keep->drain_then_close();
                keep->read_header();
            });
        });
    }

    // Reads and drops what the client still sends, so that closing does not
    // reset the connection before the client has read the answer.
    void drain_then_close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(core_.options.header_timeout);
        auto keep = shared_from_this();
        stream_.async_read_some(asio::buffer(sink_), [keep](beast::error_code error, std::size_t length) {
            keep->drained_ += length;
            if (error || keep->drained_ > max_drained_bytes) return keep->close();
            keep->drain_then_close();
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::array<char, 16 * 1024> sink_{};
    std::size_t drained_ = 0;
};

// ---- Choosing the protocol ----

// Reads until the first bytes either are the HTTP/2 preface or cannot be.
class ProtocolSniffer : public std::enable_shared_from_this<ProtocolSniffer> {
public:
    ProtocolSniffer(LanServer::Core& core, Slot slot, tcp::socket socket)
        : core_(core), slot_(std::move(slot)), stream_(std::move(socket)) {}

    void start() { read(); }

private:
    void read() {
        stream_.expires_after(core_.options.header_timeout);
        auto keep = shared_from_this();
        stream_.async_read_some(buffer_.prepare(h2_preface.size()), [keep](beast::error_code error, std::size_t length) {
            guarded("local network connection", [&] {
                if (error) return;
                keep->buffer_.commit(length);
                keep->decide();
            });
        });
    }

    void decide() {
        const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t compared = std::min(seen.size(), h2_preface.size());
        const bool may_be_h2 = seen.substr(0, compared) == h2_preface.substr(0, compared);
        if (may_be_h2 && seen.size() < h2_preface.size()) return read();
        if (may_be_h2) {
            std::make_shared<Http2Connection>(core_, slot_, std::move(stream_), std::move(buffer_))->start();
        } else {
            std::make_shared<Http1Connection>(core_, slot_, std::move(stream_), std::move(buffer_))->start();
        }
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

bool skipped_accept_error(const beast::error_code& error) {
    return error == asio::error::connection_aborted || error == asio::error::connection_refused ||
           error == asio::error::connection_reset;
}

}  // namespace

void LanServer::Core::accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
            if (skipped_accept_error(error)) return accept();
            fmt::print(stderr, "local network: accept error: {}\n", error.message());
            auto pause = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
            pause->async_wait([this, pause](beast::error_code waited) {
                if (!waited) accept();
            });
            return;
        }
        guarded("local network accept", [&] {
            if (open_connections.fetch_add(1) >= max_open_connections) {
                // Full: the newcomer is turned away at once, the others go on.
                --open_connections;
                beast::error_code ignored;
                socket.close(ignored);
                return;
            }
            auto slot = std::make_shared<ConnectionSlot>(open_connections);
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<ProtocolSniffer>(*this, std::move(slot), std::move(socket))->start();
        });
        accept();
    });
}

void LanServer::Core::answer(LanRequest request, std::function<void(LanResponse)> deliver) {
    // The router catches what a handler throws; the pool records anything else.
    workers.submit("local network request", [state = state, request = std::move(request),
                                             deliver = std::move(deliver)] {
        deliver(route_lan_request(*state, request));
    });
}

std::expected<std::unique_ptr<LanServer>, std::string> LanServer::start(std::shared_ptr<const LanState> state,
                                                                       ServerOptions options) {
    auto core = std::make_unique<Core>(std::move(state), std::move(options));
    beast::error_code error;
    const auto address = asio::ip::make_address_v4(core->options.address, error);
    if (!error) {
        const tcp::endpoint endpoint(address, core->options.port);
        core->acceptor.open(endpoint.protocol(), error);
        if (!error) core->acceptor.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) core->acceptor.bind(endpoint, error);
        if (!error) core->acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) return std::unexpected(fmt::format("failed to bind local network port: {}", error.message()));

    core->accept();
    const std::size_t threads = core->options.io_threads == 0 ? 1 : core->options.io_threads;
    for (std::size_t i = 0; i < threads; ++i) {
        core->io_threads.emplace_back([raw = core.get()] {
            // A handler that throws past its guard ends only itself.
            for (;;) {
                try {
                    raw->io.run();
                    return;
                } catch (...) {
                    platform::record_task_failure("local network server", std::current_exception());
                }
            }
        });
    }
    return std::unique_ptr<LanServer>(new LanServer(std::move(core)));
}

LanServer::LanServer(std::unique_ptr<Core> core) : core_(std::move(core)) {}

LanServer::~LanServer() {
    core_->io.stop();
    for (auto& thread : core_->io_threads) thread.join();
    // The workers finish what they hold and answer into the stopped context,
    // which drops those answers with its connections.
}

std::uint16_t LanServer::port() const {
    beast::error_code error;
    const auto endpoint = core_->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

}  // namespace shop::network
