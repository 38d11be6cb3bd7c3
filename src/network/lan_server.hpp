// The local-network server of a primary: one TCP listener speaking HTTP/1.1
// and HTTP/2 with prior knowledge on the same port, chosen per connection by
// whether the client opens with the HTTP/2 preface. A few I/O threads read
// and write; every request is answered by the one router on a worker pool,
// since most routes take the database lock and a long command must not stall
// the other connections. The workers serve each device's queue in turn.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "network/lan_http.hpp"
#include "network/lan_state.hpp"

namespace shop::network {

struct ServerOptions {
    // "0.0.0.0" on a primary: every IPv4 interface, no IPv6 listener.
    std::string address = "0.0.0.0";
    std::uint16_t port = lan_port;  // 0: one the system chooses
    std::size_t io_threads = 2;
    std::size_t workers = 4;
    // Tests shorten the time-outs; the program keeps the defaults.
    std::chrono::milliseconds progress_timeout = network::progress_timeout;
    std::chrono::milliseconds body_timeout = body_read_timeout;
    // A benchmark whose load comes from one loopback address raises these.
    std::size_t connections_per_address = max_connections_per_address;
    std::size_t running_per_device = max_running_per_device;
    std::size_t waiting_per_device = max_waiting_per_device;
};

class LanServer {
public:
    // Bound and serving when it returns; "failed to bind local network port:
    // {}" with the system's text when the port cannot be had.
    static std::expected<std::unique_ptr<LanServer>, std::string> start(std::shared_ptr<const LanState> state,
                                                                        ServerOptions options = {});

    LanServer(const LanServer&) = delete;
    LanServer& operator=(const LanServer&) = delete;
    ~LanServer();

    // Stops accepting, lets the requests being answered finish, closes the
    // listener and every connection and joins the threads; the port is free
    // when it returns. Later calls do nothing.
    void stop();

    // 0 once stopped.
    [[nodiscard]] std::uint16_t port() const;

    struct Core;

private:
    explicit LanServer(std::unique_ptr<Core> core);
    std::unique_ptr<Core> core_;
};

}  // namespace shop::network
