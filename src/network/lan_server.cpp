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
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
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
#include "network/listener.hpp"
#include "network/request_queues.hpp"
#include "network/request_trace.hpp"
#include "platform/panic_log.hpp"

namespace shop::network {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The 24-byte connection preface a client sends first when it speaks HTTP/2 without upgrading. A
// connection whose first bytes are anything else is served as HTTP/1.x.
constexpr std::string_view h2_preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// The most header bytes one request may carry, on either protocol.
constexpr std::size_t max_header_bytes = 64 * 1024;
// After a refused body, at most this much more is read and dropped so that
// the client sees the answer rather than a reset.
constexpr std::size_t max_drained_bytes = 4 * 1024 * 1024;

// Lower-cases ASCII letters only. Both protocols' field names pass through here, so every
// LanRequest header name is lower case as Header requires.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// What escapes a handler of a connection ends that connection only.
template <typename F>
void guarded(std::string_view what, F&& body) {
    // Once the body throws, its remaining steps do not run. A handler that would have started the
    // next read or write of its connection therefore starts none, and only that connection stops.
    try {
        body();
    } catch (...) {
        platform::record_task_failure(what, std::current_exception());
    }
}

}  // namespace

struct LanServer::Core {
    // A configured worker count of zero still gets one worker. The queue limits apply to each
    // client separately.
    Core(std::shared_ptr<const LanState> lan_state, ServerOptions server_options)
        : state(std::move(lan_state)),
          options(std::move(server_options)),
          acceptor(io),
          queues(options.workers == 0 ? 1 : options.workers,
                 QueueLimits{.running = options.running_per_device, .waiting = options.waiting_per_device}) {}

    // Declared first so that they outlive the connections that the context's
    // queued handlers still hold when the context goes.
    std::atomic<std::size_t> open_connections{0};
    // Guards the per-address counts, which accept handlers change on any I/O thread and
    // ConnectionSlot destructors change on whichever thread drops a connection's last reference.
    std::mutex addresses_mutex;
    // Only addresses that hold at least one connection have an entry; a count that drops to zero
    // is erased.
    std::map<asio::ip::address, std::size_t> connections_by_address;
    std::shared_ptr<const LanState> state;
    ServerOptions options;
    // Run by every thread in io_threads. Each accepted socket gets its own strand made from it, so
    // one connection's handlers never run at the same time.
    asio::io_context io;
    tcp::acceptor acceptor;
    std::vector<std::thread> io_threads;
    // Logins' PIN checks, a few at a time. Declared between the context and
    // the workers: a worker may still hand it a check, and the replies of
    // both go to a context that still exists.
    platform::WorkerPool pin_checks{pin_check_threads};
    // Declared after the context: the workers finish first, and a reply they
    // post goes to a context that still exists.
    RequestQueues queues;

    // Each completion, whether success or a skipped error, starts the next accept, so exactly one
    // accept is pending while the server runs.
    void accept();
    // Takes one of the open connections for this address, or refuses.
    bool take_slot(const asio::ip::address& address);
    void give_back_slot(const asio::ip::address& address);
};

namespace {

using Clock = std::chrono::steady_clock;

// One of the open connections, counted from its accept until the last of
// its objects goes.
class ConnectionSlot {
public:
    // Built only after take_slot succeeded. Its destructor gives the slot back, so a connection
    // counts until the sniffer, the connection and every queued handler holding them are gone.
    ConnectionSlot(LanServer::Core& core, asio::ip::address address)
        : core_(core), address_(std::move(address)), client_("address " + address_.to_string()) {}
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ~ConnectionSlot() { core_.give_back_slot(address_); }

    // The queue of requests that no device token names: the token checks
    // themselves, pairing and the logo.
    [[nodiscard]] const std::string& address_client() const { return client_; }
    // The peer address that becomes LanRequest::peer_address at dispatch.
    [[nodiscard]] std::string address_text() const { return address_.to_string(); }

private:
    LanServer::Core& core_;
    asio::ip::address address_;
    std::string client_;
};

using Slot = std::shared_ptr<ConnectionSlot>;

// Requests of one device share one queue, whatever connection or address they come over.
std::string device_client(const AdmittedDevice& admitted) { return fmt::format("device {}", admitted.device.id); }

// The refusal of a request past its client's queue, on HTTP/1.1 (HTTP/2
// refuses the stream instead, which tells the client it may send it again).
LanResponse busy_response(const LanRequest& request) {
    // Finished like any reply, so a browser can still read the 503 across origins.
    return finish_lan_response(request, text_response(503, "too many requests at once; try again"));
}

// ---- HTTP/2 ----

class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
public:
    Http2Connection(LanServer::Core& core, Slot slot, beast::tcp_stream stream, beast::flat_buffer buffer,
                    Clock::time_point opened)
        : core_(core),
          slot_(std::move(slot)),
          stream_(std::move(stream)),
          buffer_(std::move(buffer)),
          timer_(stream_.get_executor()),
          last_progress_(opened) {}

    // The session holds `this` as its user data, so it is deleted with the connection and never
    // outlives it.
    ~Http2Connection() {
        if (session_ != nullptr) nghttp2_session_del(session_);
    }

    void start() {
        // Beast's own expiry is switched off here. HTTP/2 deadlines come from timer_ through
        // rearm, so frames that carry no request do not move them.
        stream_.expires_never();
        nghttp2_session_callbacks* callbacks = nullptr;
        // On failure nothing has been read or queued, so after close the last reference goes with
        // the caller's.
        if (nghttp2_session_callbacks_new(&callbacks) != 0) return close();
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data_chunk);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
        nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, on_frame_sent);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_close);
        // `this` becomes the user data that the static callbacks turn back into the connection
        // through self().
        const int made = nghttp2_session_server_new(&session_, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) return close();

        // Our SETTINGS cap a client at 100 open streams and a 64 KiB header list. on_header
        // enforces the same header cap by its own count.
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, max_concurrent_streams},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(max_header_bytes)},
        };
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        // What was read while looking for the preface is the session's first input.
        if (!receive(static_cast<const char*>(buffer_.data().data()), buffer_.size())) return;
        buffer_.consume(buffer_.size());
        // Sends the SETTINGS submitted above, along with anything the first input made the session
        // queue.
        flush();
        rearm();
        read();
    }

private:
    // Lives from the request's first HEADERS frame until nghttp2 reports the stream closed. Every
    // field is touched only on the connection's strand.
    struct Stream {
        LanRequest request;
        std::size_t header_bytes = 0;
        std::size_t buffered = 0;  // of this connection's body bytes
        Clock::time_point headers_at{};
        std::optional<RequestTrace> trace;
        std::optional<AdmittedDevice> admitted;
        // Shared with the request queues, so a token check or request whose stream closed or was
        // refused before a worker took it is skipped.
        RequestQueues::Cancelled cancelled = std::make_shared<std::atomic<bool>>(false);
        bool headers_done = false;
        bool may_run = false;  // needs no token, or its token was admitted
        bool in_flight = false;  // a worker holds its token check or its request
        bool dispatched = false;
        bool answered = false;  // replied to, or refused
        bool remote_closed = false;
        LanResponse response;
        std::size_t sent = 0;
    };

    static Http2Connection& self(void* user_data) { return *static_cast<Http2Connection*>(user_data); }

    static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        // Only request HEADERS open an entry; trailers and push frames do not. try_emplace leaves
        // an existing entry as it is.
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
            self(user_data).streams_.try_emplace(frame->hd.stream_id);
        }
        return 0;
    }

    static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_length,
                         const std::uint8_t* value, std::size_t value_length, std::uint8_t, void* user_data) {
        auto& connection = self(user_data);
        auto found = connection.streams_.find(frame->hd.stream_id);
        // Streams without an entry (never opened here, or already erased) are passed over
        // silently.
        if (found == connection.streams_.end()) return 0;
        Stream& stream = found->second;
        // Counts only name and value bytes. Once a request passes 64 KiB, the callback returns
        // nghttp2's temporal failure, which ends this stream rather than the connection.
        stream.header_bytes += name_length + value_length;
        if (stream.header_bytes > max_header_bytes) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        const std::string_view key(reinterpret_cast<const char*>(name), name_length);
        std::string text(reinterpret_cast<const char*>(value), value_length);
        // Of the pseudo-headers, only :method and :path are kept; :scheme and :authority are
        // dropped. Regular names are stored lower-cased.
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
        // After a reply, a dispatch or an oversize body, further DATA is dropped rather than kept,
        // though nghttp2 still accounts for it in flow control.
        if (stream.answered || stream.dispatched || stream.request.body_too_large) return 0;
        // The per-request limit is 2,097,152 bytes. For example, with 2,000,000 bytes held, a
        // 100,000-byte chunk makes 2,100,000, which marks the body too large and frees what was
        // held.
        if (stream.request.body.size() + length > max_body_bytes) {
            // Answered once the token is known; the rest of the body is
            // dropped as it comes, and the stream is reset once the answer is out.
            stream.request.body_too_large = true;
            connection.release_body(stream);
            // Dispatches at once if the token was already admitted; otherwise admission dispatches
            // it later.
            connection.try_dispatch(stream_id, stream);
            return 0;
        }
        // The connection-wide cap of 4 MiB over all streams. Passing it resets this stream with
        // REFUSED_STREAM rather than answering 413, so the client may send it again.
        if (connection.buffered_ + length > max_buffered_body_bytes) {
            connection.refuse_stream(stream_id, stream);
            return 0;
        }
        stream.request.body.append(reinterpret_cast<const char*>(data), length);
        stream.buffered += length;
        connection.buffered_ += length;
        return 0;
    }

    static int on_frame_received(nghttp2_session*, const nghttp2_frame* frame, void* user_data) {
        auto& connection = self(user_data);
        // Only HEADERS and DATA frames can complete a head or end a request body.
        if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
        auto found = connection.streams_.find(frame->hd.stream_id);
        if (found == connection.streams_.end()) return 0;
        Stream& stream = found->second;
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
            connection.headers_complete(frame->hd.stream_id, stream);
        }
        // END_STREAM arrives on the HEADERS of a bodiless request or on the last DATA frame, and
        // either way the body is whole.
        if ((frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0) {
            stream.remote_closed = true;
            connection.try_dispatch(frame->hd.stream_id, stream);
        }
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
        auto& connection = self(user_data);
        auto found = connection.streams_.find(stream_id);
        if (found == connection.streams_.end()) return 0;
        Stream& stream = found->second;
        // A request the client gave up before a worker took it is not run.
        stream.cancelled->store(true);
        if (stream.in_flight) --connection.awaiting_;
        // Gives the stream's bytes back to the connection's budget before the entry goes.
        connection.release_body(stream);
        connection.streams_.erase(found);
        return 0;
    }

    static ssize_t read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buffer, std::size_t length,
                             std::uint32_t* flags, nghttp2_data_source*, void* user_data);

    // The head is in: the token is checked now, before any body is kept.
    void headers_complete(std::int32_t stream_id, Stream& stream) {
        // Guards against running the token check twice for one stream.
        if (stream.headers_done) return;
        stream.headers_done = true;
        stream.headers_at = Clock::now();
        stream.trace.emplace(stream.request, "HTTP/2.0");
        if (!needs_device_token(stream.request)) {
            stream.may_run = true;
            return;
        }
        // An unusable Authorization header is refused on the strand, without taking a worker.
        if (auto refusal = refuse_unusable_token(*core_.state, stream.request)) {
            return reply(stream_id, stream, std::move(*refusal));
        }
        // The worker gets a copy of the head only. The stream's own request stays behind to
        // collect the body that may still be arriving.
        LanRequest head;
        head.method = stream.request.method;
        head.target = stream.request.target;
        head.headers = stream.request.headers;
        auto keep = shared_from_this();
        // Queued under the address, since no device is known yet. The worker runs the lookup and
        // posts the outcome back to the connection's strand, the only place that touches stream
        // state; `keep` holds the connection alive meanwhile.
        const bool queued = core_.queues.submit(
            slot_->address_client(), stream.cancelled, [keep, stream_id, head = std::move(head)]() mutable {
                auto outcome = admit_device(*keep->core_.state, head);
                asio::post(keep->stream_.get_executor(), [keep, stream_id, outcome = std::move(outcome)]() mutable {
                    guarded("local network connection", [&] { keep->admission(stream_id, std::move(outcome)); });
                });
            });
        // A full queue refuses the stream before anything was run.
        if (!queued) return refuse_stream(stream_id, stream);
        stream.in_flight = true;
        // While awaiting_ is above zero, the idle deadline is not armed, so a slow worker does not
        // close the connection.
        ++awaiting_;
    }

    void admission(std::int32_t stream_id, std::variant<AdmittedDevice, LanResponse> outcome) {
        auto found = streams_.find(stream_id);
        // The outcome is dropped if the stream was reset, refused or closed meanwhile, or the
        // session is gone. rearm still runs either way, since awaiting_ may have changed.
        if (found != streams_.end() && found->second.in_flight && session_ != nullptr) {
            Stream& stream = found->second;
            stream.in_flight = false;
            --awaiting_;
            if (auto* refusal = std::get_if<LanResponse>(&outcome)) {
                reply(stream_id, stream, std::move(*refusal));
            } else {
                stream.admitted = std::move(std::get<AdmittedDevice>(outcome));
                stream.may_run = true;
                // This dispatches now only if the body is already whole or oversize; otherwise the
                // END_STREAM frame does it.
                try_dispatch(stream_id, stream);
            }
            flush();
        }
        rearm();
    }

    // A request runs once it may and its body is whole, or at once when its
    // body went past the limit, so that the client hears the 413 early.
    void try_dispatch(std::int32_t stream_id, Stream& stream) {
        // Runs once per stream and needs both an admitted or tokenless head and a whole or
        // oversize body. For example, with the token admitted and DATA still coming, it waits
        // until on_frame_received sees END_STREAM and calls again.
        if (!stream.may_run || stream.dispatched || stream.answered) return;
        if (!stream.remote_closed && !stream.request.body_too_large) return;
        stream.dispatched = true;
        // The peer address is filled in only now, just before the request leaves the connection.
        stream.request.peer_address = slot_->address_text();
        // Admitted requests queue under their device; pairing, the logo and everything else queue
        // under the address.
        const std::string client =
            stream.admitted ? device_client(*stream.admitted) : slot_->address_client();
        auto keep = shared_from_this();
        // Copied, because the request itself is moved out of the stream into the task; from here
        // the stream keeps only its flags.
        std::optional<AdmittedDevice> admitted = stream.admitted;
        const bool queued = core_.queues.submit(
            client, stream.cancelled,
            [keep, stream_id, request = std::move(stream.request), admitted = std::move(admitted)]() mutable {
                auto deliver = [keep, stream_id](LanResponse response) {
                    asio::post(keep->stream_.get_executor(), [keep, stream_id, response = std::move(response)]() mutable {
                        guarded("local network connection", [&] { keep->respond(stream_id, std::move(response)); });
                    });
                };
                // A login's PIN check delivers later from the PIN pool, still through `deliver`,
                // so its reply also comes back on the strand.
                answer_lan_request(*keep->core_.state, std::move(request), admitted ? &*admitted : nullptr,
                                   std::move(deliver), keep->core_.pin_checks);
            });
        if (!queued) return refuse_stream(stream_id, stream);
        stream.in_flight = true;
        ++awaiting_;
    }

    // Applies the same checks as admission. A reply that no longer has its stream is dropped.
    void respond(std::int32_t stream_id, LanResponse response) {
        auto found = streams_.find(stream_id);
        // Not found: the client reset the stream while its reply was made.
        if (found != streams_.end() && found->second.in_flight && session_ != nullptr) {
            Stream& stream = found->second;
            stream.in_flight = false;
            --awaiting_;
            reply(stream_id, stream, std::move(response));
            flush();
        }
        rearm();
    }

    // Marks the stream answered and counts the reply as progress, which moves the idle deadline.
    void reply(std::int32_t stream_id, Stream& stream, LanResponse response) {
        stream.answered = true;
        if (stream.trace) stream.trace->finish(response.status);
        last_progress_ = Clock::now();
        stream.response = std::move(response);
        // The nghttp2_nv entries below point into these strings, so both vectors must stay alive
        // until nghttp2_submit_response has returned.
        std::vector<std::string> names;
        std::vector<std::string> values;
        names.reserve(stream.response.headers.size() + 2);
        values.reserve(stream.response.headers.size() + 2);
        names.emplace_back(":status");
        values.push_back(std::to_string(stream.response.status));
        for (const auto& header : stream.response.headers) {
            // HTTP/2 field names must be lower case, whatever case the router used.
            names.push_back(lower(header.name));
            values.push_back(header.value);
        }
        // Derived from the body even when omit_body is set, so a HEAD reply carries the length the
        // GET would send.
        names.emplace_back("content-length");
        values.push_back(std::to_string(stream.response.body.size()));
        std::vector<nghttp2_nv> fields;
        fields.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            fields.push_back({reinterpret_cast<std::uint8_t*>(names[i].data()),
                              reinterpret_cast<std::uint8_t*>(values[i].data()), names[i].size(), values[i].size(),
                              NGHTTP2_NV_FLAG_NONE});
        }
        // Without a data provider, the HEADERS frame ends the stream; with one, read_body sends
        // stream.response.body in pieces.
        if (stream.response.omit_body || stream.response.body.empty()) {
            nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), nullptr);
        } else {
            nghttp2_data_provider provider{};
            provider.read_callback = read_body;
            nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), &provider);
        }
    }

    // The client may send the request again: it was not run.
    void refuse_stream(std::int32_t stream_id, Stream& stream) {
        // The stream is marked answered so dispatch and the deadlines pass it over, and cancelled
        // so any queued work for it is skipped.
        stream.answered = true;
        stream.cancelled->store(true);
        release_body(stream);
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream_id, NGHTTP2_REFUSED_STREAM);
    }

    void release_body(Stream& stream) {
        // Returns the bytes to the connection's budget. The swap frees the string's capacity,
        // which clear would keep.
        buffered_ -= stream.buffered;
        stream.buffered = 0;
        std::string().swap(stream.request.body);
    }

    bool receive(const char* data, std::size_t length) {
        if (length == 0) return true;
        // A negative result is a protocol or callback error of the whole session, which ends the
        // connection.
        const auto used = nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(data), length);
        if (used < 0) {
            close();
            return false;
        }
        return true;
    }

    void read() {
        if (closed_) return;
        auto keep = shared_from_this();
        // Reads up to 16 KiB at a time. Each chunk is fed to the session, whose replies are
        // flushed and deadlines re-armed before the next read; any read error, including the peer
        // closing, ends the loop.
        stream_.async_read_some(asio::buffer(input_), [keep](beast::error_code error, std::size_t length) {
            guarded("local network connection", [&] {
                if (error) return keep->close();
                if (!keep->receive(keep->input_.data(), length)) return;
                keep->flush();
                keep->rearm();
                keep->read();
            });
        });
    }

    // At most one write is in flight. Its completion calls flush again to send whatever the
    // session queued meanwhile.
    void flush() {
        if (writing_ || closed_ || session_ == nullptr) return;
        output_.clear();
        for (;;) {
            const std::uint8_t* chunk = nullptr;
            const auto length = nghttp2_session_mem_send(session_, &chunk);
            if (length < 0) return close();
            if (length == 0) break;
            output_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(length));
            // Stops collecting at about 1 MiB, so a large reply goes out over several writes. The
            // rest is taken on the next flush.
            if (output_.size() > 1024 * 1024) break;
        }
        if (output_.empty()) {
            // Nothing left to send and a session that wants neither to read nor to write, for
            // example after GOAWAY was exchanged, means the connection is done.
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

    // The connection is closed when it has made no request for the progress
    // time-out since it opened or since its last reply, unless it waits for
    // a worker; a stream whose body is late is reset. Frames that make no
    // request move neither deadline.
    void rearm() {
        // Once a GOAWAY is sent, the one-second close timer is in charge and no deadline is
        // re-armed.
        if (closed_ || terminating_) return;
        auto next = Clock::time_point::max();
        // For example, with a 10 s timeout and a last reply at t, the connection closes at t+10 s
        // unless another reply comes first. This takes the options' timeout, not the header's
        // constant.
        if (awaiting_ == 0) next = last_progress_ + core_.options.progress_timeout;
        for (const auto& [id, stream] : streams_) {
            // Streams whose head is in but whose body is neither whole nor dispatched each get a
            // deadline; the earliest of all the deadlines wins.
            if (stream.headers_done && !stream.remote_closed && !stream.answered && !stream.dispatched) {
                next = std::min(next, stream.headers_at + core_.options.body_timeout);
            }
        }
        // An unchanged deadline keeps its pending wait. Setting a new expiry cancels the old wait,
        // whose handler then sees an error and returns.
        if (next == armed_for_) return;
        armed_for_ = next;
        if (next == Clock::time_point::max()) {
            timer_.cancel();
            return;
        }
        timer_.expires_at(next);
        // The timer holds only a weak reference, so a pending deadline never keeps a finished
        // connection alive.
        std::weak_ptr<Http2Connection> weak = weak_from_this();
        timer_.async_wait([weak](beast::error_code error) {
            if (error) return;
            if (auto keep = weak.lock()) {
                guarded("local network connection", [&] { keep->deadline_passed(); });
            }
        });
    }

    void deadline_passed() {
        // Cleared so that the rearm below arms again even for the same time point.
        armed_for_ = Clock::time_point::max();
        if (closed_) return;
        const auto now = Clock::now();
        // Checked against the clock because the deadline that fired may have been a stream's body
        // deadline rather than the idle one.
        if (awaiting_ == 0 && now >= last_progress_ + core_.options.progress_timeout) {
            // A GOAWAY first, so that a client between page loads opens a new
            // connection rather than losing a request; a client that does not
            // read it is cut off all the same.
            terminating_ = true;
            // Queues GOAWAY with NO_ERROR, then allows one second before closing outright.
            nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
            flush();
            timer_.expires_after(std::chrono::seconds(1));
            // A strong reference, so the close happens even if nothing else holds the connection;
            // close cancelling timer_ ends the wait without closing twice.
            timer_.async_wait([keep = shared_from_this()](beast::error_code error) {
                if (!error) keep->close();
            });
            return;
        }
        for (auto& [id, stream] : streams_) {
            if (stream.headers_done && !stream.remote_closed && !stream.answered && !stream.dispatched &&
                now >= stream.headers_at + core_.options.body_timeout) {
                // A body that is late is reset with CANCEL and marked answered, so later frames
                // for it are dropped.
                stream.answered = true;
                stream.cancelled->store(true);
                nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
            }
        }
        flush();
        rearm();
    }

    // Runs once. Each stream's queued work is cancelled, and closing the socket makes the pending
    // read fail, which ends the read loop; the object goes when the last handler drops its
    // reference.
    void close() {
        if (closed_) return;
        closed_ = true;
        timer_.cancel();
        for (auto& [id, stream] : streams_) stream.cancelled->store(true);
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    asio::steady_timer timer_;
    Clock::time_point last_progress_;
    // max means no deadline is armed.
    Clock::time_point armed_for_ = Clock::time_point::max();
    nghttp2_session* session_ = nullptr;
    std::map<std::int32_t, Stream> streams_;
    std::array<char, 16 * 1024> input_{};
    std::string output_;
    // The number of streams whose token check or request a worker holds, that is, those marked
    // in_flight.
    std::size_t awaiting_ = 0;
    // The sum of every stream's `buffered`, checked against max_buffered_body_bytes.
    std::size_t buffered_ = 0;
    bool writing_ = false;
    bool terminating_ = false;
    bool closed_ = false;
};

ssize_t Http2Connection::read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buffer, std::size_t length,
                                   std::uint32_t* flags, nghttp2_data_source*, void* user_data) {
    auto& connection = self(user_data);
    auto found = connection.streams_.find(stream_id);
    if (found == connection.streams_.end()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    Stream& stream = found->second;
    const std::string& body = stream.response.body;
    // Copies from where the last call stopped, at most what nghttp2 asks for. For example, a
    // 40,000-byte body read 16,384 bytes at a time gives 16,384, 16,384, then 7,232 with EOF set.
    const std::size_t count = std::min(length, body.size() - stream.sent);
    std::copy_n(body.data() + stream.sent, count, buffer);
    stream.sent += count;
    if (stream.sent == body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(count);
}

// ---- HTTP/1.1 ----

class Http1Connection : public std::enable_shared_from_this<Http1Connection> {
public:
    Http1Connection(LanServer::Core& core, Slot slot, beast::tcp_stream stream, beast::flat_buffer buffer,
                    Clock::time_point opened)
        : core_(core),
          slot_(std::move(slot)),
          stream_(std::move(stream)),
          buffer_(std::move(buffer)),
          last_progress_(opened) {}

    // One request at a time: head, token check, body, dispatch, write, then the next head on the
    // same connection if it is kept alive.
    void start() { read_header(); }

private:
    // The whole head must be in by the progress deadline, however it trickles.
    void read_header() {
        // A fresh parser for each request, so the size limits apply per request and nothing
        // carries over from the last one.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(max_header_bytes));
        parser_->body_limit(max_body_bytes);
        admitted_.reset();
        trace_.reset();
        // The deadline counts from the last reply, not from now, so idle keep-alive time is taken
        // out of the time a head may take to arrive.
        stream_.expires_at(last_progress_ + core_.options.progress_timeout);
        auto keep = shared_from_this();
        http::async_read_header(stream_, buffer_, *parser_, [keep](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] { keep->on_header(error); });
        });
    }

    void on_header(beast::error_code error) {
        // A declared length past the limit is refused once the token is known.
        const bool too_large = error == http::error::body_limit;
        if (error && !too_large) return refuse_or_close(error);
        // No socket deadline while the token check waits for a worker.
        stream_.expires_never();
        headers_at_ = Clock::now();
        const auto& message = parser_->get();
        head_ = LanRequest{};
        head_.method = std::string(message.method_string());
        head_.target = std::string(message.target());
        for (const auto& field : message) {
            head_.headers.push_back({lower(field.name_string()), std::string(field.value())});
        }
        head_.body_too_large = too_large;
        version_ = message.version();
        // Beast gives the version as major times ten plus minor, so 10 is HTTP/1.0.
        trace_.emplace(head_, version_ == 10 ? "HTTP/1.0" : "HTTP/1.1");
        if (!needs_device_token(head_)) return read_body();
        // The body stays unread, and so unsent by a client that waits for
        // 100-continue, until the token is admitted.
        if (auto refusal = refuse_unusable_token(*core_.state, head_)) return write(std::move(*refusal), unread_keep_alive());
        auto keep = shared_from_this();
        // Queued under the address with no cancel flag, since HTTP/1.1 has no way to withdraw one
        // request.
        const bool queued = core_.queues.submit(slot_->address_client(), nullptr, [keep, head = head_] {
            auto outcome = admit_device(*keep->core_.state, head);
            asio::post(keep->stream_.get_executor(), [keep, outcome = std::move(outcome)]() mutable {
                guarded("local network connection", [&] { keep->admission(std::move(outcome)); });
            });
        });
        // A full queue answers 503 here rather than resetting the connection.
        if (!queued) write(busy_response(head_), unread_keep_alive());
    }

    void admission(std::variant<AdmittedDevice, LanResponse> outcome) {
        if (auto* refusal = std::get_if<LanResponse>(&outcome)) return write(std::move(*refusal), unread_keep_alive());
        admitted_ = std::move(std::get<AdmittedDevice>(outcome));
        read_body();
    }

    // After a reply sent before the body was read, the connection may carry
    // on only if there was no body to read.
    bool unread_keep_alive() const { return parser_->is_done() && parser_->get().keep_alive(); }

    void read_body() {
        // An oversize body is not read; dispatch then sends the 413.
        if (head_.body_too_large) return dispatch();
        // Only a client that asked, and whose body is still unread, gets the interim 100 Continue.
        // It is written as HTTP/1.1.
        if (parser_->get()[http::field::expect] == "100-continue" && !parser_->is_done()) {
            // The client waits for this before it sends a large body.
            auto keep = shared_from_this();
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            // The body deadline counts from the head's arrival, worker wait included. For example,
            // an admission that took 3 s leaves 7 s of a 10 s limit.
            stream_.expires_at(headers_at_ + core_.options.body_timeout);
            http::async_write(stream_, *proceed, [keep, proceed](beast::error_code written, std::size_t) {
                guarded("local network connection", [&] {
                    if (written) return keep->close();
                    keep->read_whole_body();
                });
            });
            return;
        }
        read_whole_body();
    }

    void read_whole_body() {
        stream_.expires_at(headers_at_ + core_.options.body_timeout);
        auto keep = shared_from_this();
        http::async_read(stream_, buffer_, *parser_, [keep](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] {
                // A body that passes the limit while being read, for example a chunked one, is
                // still dispatched and so answered 413.
                if (error == http::error::body_limit) {
                    keep->head_.body_too_large = true;
                } else if (error) {
                    return keep->refuse_or_close(error);
                }
                keep->dispatch();
            });
        });
    }

    void refuse_or_close(beast::error_code error) {
        // A request the parser refused gets an answer; a connection that
        // broke off or timed out does not.
        if (error.category() == http::make_error_code(http::error::bad_target).category() &&
            error != http::error::partial_message && error != http::error::end_of_stream) {
            LanResponse refusal = text_response(400, "malformed HTTP request");
            // Set by hand, since no finished LanRequest exists for finish_lan_response. The
            // connection is closed after it is written.
            refusal.set("access-control-allow-origin", "*");
            write(std::move(refusal), false);
            return;
        }
        close();
    }

    void dispatch() {
        stream_.expires_never();
        // The head is moved out and gets the parsed body unless it was oversize.
        LanRequest request = std::move(head_);
        if (!request.body_too_large) request.body = std::move(parser_->get().body());
        request.peer_address = slot_->address_text();
        // After a 413, the unread body makes the connection unusable for another request.
        const bool keep_alive = !request.body_too_large && parser_->get().keep_alive();
        const std::string client = admitted_ ? device_client(*admitted_) : slot_->address_client();
        auto keep = shared_from_this();
        // Only the method is kept, since `request` is moved into the task before the queue's
        // answer is known; that is enough for finish_lan_response's HEAD rule.
        LanRequest busy_head;
        busy_head.method = request.method;
        const bool queued = core_.queues.submit(
            client, nullptr,
            [keep, keep_alive, request = std::move(request), admitted = admitted_]() mutable {
                auto deliver = [keep, keep_alive](LanResponse response) {
                    asio::post(keep->stream_.get_executor(), [keep, keep_alive, response = std::move(response)]() mutable {
                        guarded("local network connection", [&] { keep->write(std::move(response), keep_alive); });
                    });
                };
                answer_lan_request(*keep->core_.state, std::move(request), admitted ? &*admitted : nullptr,
                                   std::move(deliver), keep->core_.pin_checks);
            });
        if (!queued) write(busy_response(busy_head), keep_alive);
    }

    void write(LanResponse response, bool keep_alive) {
        if (trace_) trace_->finish(response.status);
        // The reply uses the request's HTTP version.
        auto reply = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status),
                                                                         version_);
        for (auto& header : response.headers) reply->set(header.name, header.value);
        // The length is set before the body is dropped, so a HEAD reply carries the GET's length.
        reply->content_length(response.body.size());
        if (!response.omit_body) reply->body() = std::move(response.body);
        reply->keep_alive(keep_alive);
        // The whole reply must be written within one progress timeout.
        stream_.expires_after(core_.options.progress_timeout);
        auto keep = shared_from_this();
        http::async_write(stream_, *reply, [keep, reply, keep_alive](beast::error_code error, std::size_t) {
            guarded("local network connection", [&] {
                if (error) return keep->close();
                // The next head's deadline counts from the end of this write.
                keep->last_progress_ = Clock::now();
                if (!keep_alive) return keep->drain_then_close();
                keep->read_header();
            });
        });
    }

    // Reads and drops what the client still sends, so that closing does not
    // reset the connection before the client has read the answer; within one
    // deadline, however slowly the bytes come.
    void drain_then_close() {
        beast::error_code ignored;
        // Ends only our sending side, so the client reads the reply and then sees the end of the
        // stream, while its remaining bytes are still taken.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(core_.options.progress_timeout);
        drain();
    }

    void drain() {
        auto keep = shared_from_this();
        stream_.async_read_some(asio::buffer(sink_), [keep](beast::error_code error, std::size_t length) {
            keep->drained_ += length;
            // drained_ adds up over every read. Draining stops at any error, including end of
            // stream and the deadline, or once more than 4 MiB has been dropped.
            if (error || keep->drained_ > max_drained_bytes) return keep->close();
            keep->drain();
        });
    }

    // Errors are ignored, so closing an already closed socket does no harm.
    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    Clock::time_point last_progress_;
    Clock::time_point headers_at_{};
    std::optional<http::request_parser<http::string_body>> parser_;
    LanRequest head_;
    unsigned version_ = 11;
    std::optional<AdmittedDevice> admitted_;
    std::optional<RequestTrace> trace_;
    std::array<char, 16 * 1024> sink_{};
    std::size_t drained_ = 0;
};

// ---- Choosing the protocol ----

// Reads until the first bytes either are the HTTP/2 preface or cannot be,
// within the connection's first progress deadline.
class ProtocolSniffer : public std::enable_shared_from_this<ProtocolSniffer> {
public:
    // opened_ is the accept time. Both connection kinds take it as their first progress time, so
    // the time spent sniffing counts against the first request.
    ProtocolSniffer(LanServer::Core& core, Slot slot, tcp::socket socket)
        : core_(core), slot_(std::move(slot)), stream_(std::move(socket)), opened_(Clock::now()) {}

    void start() {
        stream_.expires_at(opened_ + core_.options.progress_timeout);
        read();
    }

private:
    void read() {
        auto keep = shared_from_this();
        // Asks only for the bytes the preface still lacks, so the buffer never holds more than 24
        // bytes. For example, with 10 bytes in, it asks for up to 14.
        stream_.async_read_some(buffer_.prepare(h2_preface.size() - buffer_.size()),
                                [keep](beast::error_code error, std::size_t length) {
            guarded("local network connection", [&] {
                // On error or deadline, the sniffer is dropped, and with it the socket and the
                // slot.
                if (error) return;
                keep->buffer_.commit(length);
                keep->decide();
            });
        });
    }

    void decide() {
        const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t compared = std::min(seen.size(), h2_preface.size());
        // Compares only what has arrived. "GET / HTTP/1.1" differs at the first byte and goes to
        // HTTP/1.1 at once, while "PRI * H" still matches and waits for more.
        const bool may_be_h2 = seen.substr(0, compared) == h2_preface.substr(0, compared);
        if (may_be_h2 && seen.size() < h2_preface.size()) return read();
        if (may_be_h2) {
            // The stream and the bytes read so far move to the chosen connection. The sniffer
            // consumed nothing, so the new connection sees them from the start.
            std::make_shared<Http2Connection>(core_, slot_, std::move(stream_), std::move(buffer_), opened_)->start();
        } else {
            std::make_shared<Http1Connection>(core_, slot_, std::move(stream_), std::move(buffer_), opened_)->start();
        }
    }

    LanServer::Core& core_;
    Slot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    Clock::time_point opened_;
};

// Failures of a single incoming connection, after which accepting goes on at once.
bool skipped_accept_error(const beast::error_code& error) {
    return error == asio::error::connection_aborted || error == asio::error::connection_refused ||
           error == asio::error::connection_reset;
}

}  // namespace

void LanServer::Core::accept() {
    async_accept_close_on_exec(acceptor, asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        // Aborted means the acceptor was closed or cancelled, so the loop ends without another
        // accept.
        if (error == asio::error::operation_aborted) return;
        if (error) {
            if (skipped_accept_error(error)) return accept();
            fmt::print(stderr, "local network: accept error: {}\n", error.message());
            // Any other error waits one second before the next accept, so a lasting error does not
            // spin the thread.
            auto pause = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
            pause->async_wait([this, pause](beast::error_code waited) {
                if (!waited) accept();
            });
            return;
        }
        guarded("local network accept", [&] {
            beast::error_code ignored;
            const auto peer = socket.remote_endpoint(ignored);
            // Full, or this address holds its share: the newcomer is turned
            // away at once, before it is read, and the others go on.
            if (ignored || !take_slot(peer.address())) {
                socket.close(ignored);
                return;
            }
            // Made only after take_slot succeeded, so its destructor's give-back always matches a
            // taken slot.
            auto slot = std::make_shared<ConnectionSlot>(*this, peer.address());
            // Disables Nagle's algorithm so small replies go out without waiting.
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<ProtocolSniffer>(*this, std::move(slot), std::move(socket))->start();
        });
        // Runs whether the connection was kept, refused, or its handling threw.
        accept();
    });
}

bool LanServer::Core::take_slot(const asio::ip::address& address) {
    // Counting first and backing out after closes the gap between checking and counting. For
    // example, at 255 open, two racing accepts read 255 and 256, and only the first proceeds.
    if (open_connections.fetch_add(1) >= max_open_connections) {
        --open_connections;
        return false;
    }
    const std::lock_guard lock(addresses_mutex);
    // operator[] creates a zero entry for a new address. If that entry is refused at zero, for
    // example with a per-address limit of zero, it is erased again so the map keeps no empty
    // entries.
    std::size_t& held = connections_by_address[address];
    if (held >= options.connections_per_address) {
        if (held == 0) connections_by_address.erase(address);
        --open_connections;
        return false;
    }
    ++held;
    return true;
}

void LanServer::Core::give_back_slot(const asio::ip::address& address) {
    {
        const std::lock_guard lock(addresses_mutex);
        auto found = connections_by_address.find(address);
        // The entry is erased when its count reaches zero.
        if (found != connections_by_address.end() && --found->second == 0) connections_by_address.erase(found);
    }
    --open_connections;
}

std::expected<std::unique_ptr<LanServer>, std::string> LanServer::start(std::shared_ptr<const LanState> state,
                                                                       ServerOptions options) {
    auto core = std::make_unique<Core>(std::move(state), std::move(options));
    beast::error_code error;
    // Only IPv4 addresses parse. A parse error skips binding and is reported as a bind failure.
    const auto address = asio::ip::make_address_v4(core->options.address, error);
    if (!error) {
        error = open_listener(core->acceptor, tcp::endpoint(address, core->options.port));
        if (!error) core->acceptor.non_blocking(true, error);
    }
    if (error) return std::unexpected(fmt::format("failed to bind local network port: {}", error.message()));

    core->accept();
    // Zero configured I/O threads still gets one.
    const std::size_t threads = core->options.io_threads == 0 ? 1 : core->options.io_threads;
    for (std::size_t i = 0; i < threads; ++i) {
        // The raw pointer stays valid because stop joins every thread before the Core is
        // destroyed.
        core->io_threads.emplace_back([raw = core.get()] {
            // A handler that throws past its guard ends only itself.
            for (;;) {
                try {
                    // run returns only once the context is stopped, because the pending accept
                    // keeps it busy. A throw is recorded and run resumes.
                    raw->io.run();
                    return;
                } catch (...) {
                    platform::record_task_failure("local network server", std::current_exception());
                }
            }
        });
    }
    // The constructor is private, so the pointer is made with new rather than make_unique.
    return std::unique_ptr<LanServer>(new LanServer(std::move(core)));
}

LanServer::LanServer(std::unique_ptr<Core> core) : core_(std::move(core)) {}

LanServer::~LanServer() { stop(); }

void LanServer::stop() {
    // Makes a second stop, such as the destructor's after an explicit stop, do nothing.
    if (!core_) return;
    // No handler runs once the threads are joined. Resetting the Core then destroys its members in
    // reverse order: the worker queues, the PIN pool, the threads' vector, the acceptor, and last
    // the context with the connections its queued handlers still hold.
    core_->io.stop();
    for (auto& thread : core_->io_threads) thread.join();
    // The workers finish what they hold and answer into the stopped context;
    // then the listener closes, and the connections go with the context.
    core_.reset();
}

std::uint16_t LanServer::port() const {
    // Read from the acceptor itself, so this is the port actually bound. It is 0 after stop or if
    // the endpoint cannot be read.
    if (!core_) return 0;
    beast::error_code error;
    const auto endpoint = core_->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

}  // namespace shop::network
