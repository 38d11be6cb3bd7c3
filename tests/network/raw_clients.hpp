// Clients no library would be, over plain sockets: a TCP connection from a
// chosen loopback address, and HTTP/2 framed by hand (HEADERS, DATA, PING,
// RST_STREAM in whatever order a hostile sender likes), with the replies'
// statuses read back through nghttp2's header decoder. Used by the tests and
// by the hostile-network benchmark.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nghttp2/nghttp2.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shop::network::raw {

using namespace std::chrono_literals;

// Owns one connected TCP descriptor and closes it on destruction. It can be moved but not copied
// or reassigned.
class Socket {
public:
    // From `source` (a loopback address such as "127.0.0.2") to 127.0.0.1.
    Socket(std::uint16_t port, const std::string& source = "127.0.0.1") {
        // Close-on-exec, so a process the test spawns does not inherit the connection.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        // Source port zero lets the system choose. On Linux any 127.x.x.x address binds without
        // setup, so sockets can come from distinct source addresses.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd_);
            throw std::runtime_error("bind to " + source + " failed");
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            // A failed bind or connect closes the descriptor before throwing, since no destructor
            // runs for a half-built object.
            throw std::runtime_error("connect failed");
        }
        // TCP_NODELAY sends each small write, such as a lone frame, at once instead of holding it
        // back to coalesce, so what goes on the wire follows the calls.
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // The moved-from socket holds -1, so its destructor closes nothing.
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&&) = delete;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }

    // False once the server has closed its side.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
            // SIGPIPE. Partial sends loop until every byte is out.
            const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // What arrives within `wait`; none once the server has closed (or reset)
    // the connection and nothing more is left to read.
    std::optional<std::string> receive(std::chrono::milliseconds wait) {
        pollfd entry{fd_, POLLIN, 0};
        // A timeout or poll failure returns an empty string, which means nothing arrived, not that
        // the connection closed.
        if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return std::string();
        char buffer[16 * 1024];
        const auto length = ::recv(fd_, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative value is a reset or other error. Both are
        // reported as none.
        if (length <= 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(length));
    }

    // Reads and drops until the server closes, or `wait` passes: whether it closed.
    bool closed_within(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            // At least 1 ms, so the last pass still waits instead of polling with zero.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            // Received data is dropped, and only a none result, meaning closed, ends the loop
            // early.
            if (!receive(std::max(left, 1ms))) return true;
        }
        return false;
    }

    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// ---- HTTP/2 frames ----

enum FrameType : std::uint8_t { data = 0, headers = 1, rst_stream = 3, settings = 4, ping = 6, goaway = 7,
                                 window_update = 8 };
// END_STREAM and ACK share bit 0x1, and the frame type decides which one it means.
inline constexpr std::uint8_t end_stream = 0x1;
inline constexpr std::uint8_t end_headers = 0x4;
inline constexpr std::uint8_t ack = 0x1;
// The fixed client connection preface that must come before any frame.
inline constexpr std::string_view preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// Builds the 9-byte header: a 24-bit big-endian length, then type, flags, and the stream id with
// its reserved top bit cleared. An 8-byte PING on stream 0 gets 00 00 08 06 00 00 00 00 00.
inline std::string frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream, std::string_view payload) {
    std::string out;
    const auto length = static_cast<std::uint32_t>(payload.size());
    out.push_back(static_cast<char>(length >> 16));
    out.push_back(static_cast<char>(length >> 8));
    out.push_back(static_cast<char>(length));
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(flags));
    out.push_back(static_cast<char>((stream >> 24) & 0x7f));
    out.push_back(static_cast<char>(stream >> 16));
    out.push_back(static_cast<char>(stream >> 8));
    out.push_back(static_cast<char>(stream));
    out.append(payload);
    return out;
}

// An HPACK integer with a 7-bit prefix, then the string itself (no Huffman).
inline void append_string(std::string& out, std::string_view text) {
    std::size_t length = text.size();
    // Lengths up to 126 fit in the prefix, while 127 fills it and continues in 7-bit groups. 200
    // bytes gives 0x7f then 73, and exactly 127 gives 0x7f then 0. The top bit stays clear,
    // marking the string as not Huffman-coded.
    if (length < 127) {
        out.push_back(static_cast<char>(length));
    } else {
        out.push_back(static_cast<char>(127));
        length -= 127;
        while (length >= 128) {
            out.push_back(static_cast<char>((length & 0x7f) | 0x80));
            length >>= 7;
        }
        out.push_back(static_cast<char>(length));
    }
    out.append(text);
}

// Every field as a literal that is never indexed, so no state is shared.
inline std::string header_block(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string block;
    for (const auto& [name, value] : fields) {
        // 0x10 is a literal never indexed with a new name, so the server's dynamic table never
        // grows and blocks may be sent in any order.
        block.push_back(0x10);
        append_string(block, name);
        append_string(block, value);
    }
    return block;
}

inline std::string request_headers(std::uint32_t stream, std::string_view path, const std::string& token,
                                   bool ends_stream, std::string_view method = "POST") {
    // Pseudo-header fields must come before regular fields, and all names are lower case as HTTP/2
    // requires.
    std::vector<std::pair<std::string, std::string>> fields{
        {":method", std::string(method)}, {":scheme", "http"}, {":authority", "127.0.0.1"}, {":path", std::string(path)}};
    // An empty token leaves authorization out, for unauthenticated requests.
    if (!token.empty()) fields.emplace_back("authorization", "Bearer " + token);
    // END_HEADERS is always set, so no CONTINUATION frame follows. END_STREAM is set only when no
    // DATA frames will follow.
    return frame(headers, static_cast<std::uint8_t>(end_headers | (ends_stream ? end_stream : 0)), stream,
                 header_block(fields));
}

inline std::string data_frame(std::uint32_t stream, std::string_view bytes, bool ends_stream) {
    return frame(data, ends_stream ? end_stream : 0, stream, bytes);
}

// RST_STREAM carries a 4-byte big-endian error code, here 8, which HTTP/2 names CANCEL.
inline std::string reset(std::uint32_t stream) { return frame(rst_stream, 0, stream, std::string("\0\0\0\x08", 4)); }

// PING must be on stream 0 with exactly 8 payload bytes. Passing ack answers a server's PING.
inline std::string ping_frame(std::uint8_t flags = 0) { return frame(ping, flags, 0, std::string(8, 'p')); }

// The preface and an empty SETTINGS frame, as every client opens.
inline std::string opening() { return std::string(preface) + frame(settings, 0, 0, ""); }

// A parsed frame whose payload excludes the 9-byte header.
struct Frame {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t stream = 0;
    std::string payload;
};

// Reads the server's frames, answers its SETTINGS, and decodes the statuses
// of its replies.
class Http2Reader {
public:
    // One decoder per connection: HPACK keeps a dynamic table across header blocks, so status must
    // see that connection's HEADERS frames in arrival order.
    Http2Reader() {
        if (nghttp2_hd_inflate_new(&inflater_) != 0) throw std::runtime_error("no header decoder");
    }
    Http2Reader(const Http2Reader&) = delete;
    Http2Reader& operator=(const Http2Reader&) = delete;
    ~Http2Reader() { nghttp2_hd_inflate_del(inflater_); }

    // The next frame within `wait`; none on a close or when nothing came.
    std::optional<Frame> next(Socket& socket, std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            // Bytes from earlier reads wait in pending_ until a whole frame is there, and extra
            // bytes stay for the next call. A header that starts 00 00 04 needs 13 bytes in all.
            if (pending_.size() >= 9) {
                const std::size_t length = (static_cast<std::uint8_t>(pending_[0]) << 16) |
                                           (static_cast<std::uint8_t>(pending_[1]) << 8) |
                                           static_cast<std::uint8_t>(pending_[2]);
                if (pending_.size() >= 9 + length) {
                    Frame out;
                    out.type = static_cast<std::uint8_t>(pending_[3]);
                    out.flags = static_cast<std::uint8_t>(pending_[4]);
                    out.stream = ((static_cast<std::uint8_t>(pending_[5]) & 0x7fu) << 24) |
                                 (static_cast<std::uint8_t>(pending_[6]) << 16) |
                                 (static_cast<std::uint8_t>(pending_[7]) << 8) | static_cast<std::uint8_t>(pending_[8]);
                    out.payload = pending_.substr(9, length);
                    pending_.erase(0, 9 + length);
                    // A peer's SETTINGS must be acknowledged. Acknowledgements themselves get no
                    // answer, so the exchange does not loop.
                    if (out.type == settings && (out.flags & ack) == 0) socket.send(frame(settings, ack, 0, ""));
                    return out;
                }
            }
            const auto now = std::chrono::steady_clock::now();
            // The deadline is checked only after parsing is tried, so a frame already buffered is
            // returned even when wait has passed.
            if (now >= until) return std::nullopt;
            const auto bytes =
                socket.receive(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(until - now), 1ms));
            // An empty string is a timeout and loops back to the deadline check. None means the
            // server closed, which is remembered for closed().
            if (!bytes) {
                closed_ = true;
                return std::nullopt;
            }
            pending_ += *bytes;
        }
    }

    // The ":status" of a HEADERS frame (without padding or priority).
    int status(const Frame& headers_frame) {
        int found = 0;
        const auto* in = reinterpret_cast<const std::uint8_t*>(headers_frame.payload.data());
        std::size_t left = headers_frame.payload.size();
        for (;;) {
            nghttp2_nv field{};
            int flags = 0;
            // The final flag is 1 because the whole block is passed in one call, and each call
            // emits at most one field.
            const auto used = nghttp2_hd_inflate_hd2(inflater_, &field, &flags, in, left, 1);
            if (used < 0) throw std::runtime_error("bad header block");
            in += used;
            left -= static_cast<std::size_t>(used);
            if ((flags & NGHTTP2_HD_INFLATE_EMIT) != 0 &&
                std::string_view(reinterpret_cast<const char*>(field.name), field.namelen) == ":status") {
                // The value is decimal, such as 200 or 401. The last :status seen wins, and 0 is
                // returned when there is none.
                found = std::stoi(std::string(reinterpret_cast<const char*>(field.value), field.valuelen));
            }
            if ((flags & NGHTTP2_HD_INFLATE_FINAL) != 0) break;
            // Stops the loop when all input is used and nothing more is emitted.
            if (used == 0 && left == 0) break;
        }
        // Ends the block so that the decoder is ready for the next one on this connection.
        nghttp2_hd_inflate_end_headers(inflater_);
        return found;
    }

    [[nodiscard]] bool closed() const { return closed_; }

private:
    nghttp2_hd_inflater* inflater_ = nullptr;
    std::string pending_;
    bool closed_ = false;
};

}  // namespace shop::network::raw
