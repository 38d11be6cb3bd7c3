// Listening and accepted sockets that are close-on-exec from the moment they
// exist. Asio opens and accepts without the flag, so every process the
// program starts (the web engine's helpers among them) and the program's own
// restart would inherit the port and the connections; setting the flag
// afterwards would leave a moment in which a process started on another
// thread still takes them.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <boost/asio/ip/tcp.hpp>

namespace shop::network {

// Opens `acceptor` on `endpoint` close-on-exec, with the address reusable, so
// a server started again binds its port while the old run's connections
// still linger in TIME_WAIT, then binds and listens.
boost::system::error_code open_listener(boost::asio::ip::tcp::acceptor& acceptor,
                                        const boost::asio::ip::tcp::endpoint& endpoint);

// The next connection, close-on-exec, put into `socket`; blocks while none
// waits (on a blocking acceptor).
boost::system::error_code accept_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor,
                                               boost::asio::ip::tcp::socket& socket);

// As the acceptor's own async_accept: `handler(error, socket)` once a
// connection is taken, its socket on `executor`. The acceptor must be
// non-blocking.
template <typename Executor, typename Handler>
void async_accept_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor, Executor executor, Handler handler) {
    acceptor.async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                        [&acceptor, executor, handler = std::move(handler)](boost::system::error_code error) mutable {
                            boost::asio::ip::tcp::socket socket(executor);
                            if (!error) {
                                error = accept_close_on_exec(acceptor, socket);
                                // Another waiter took it, or the peer gave up first.
                                if (error == boost::asio::error::would_block ||
                                    error == boost::asio::error::try_again ||
                                    error == boost::asio::error::interrupted) {
                                    async_accept_close_on_exec(acceptor, std::move(executor), std::move(handler));
                                    return;
                                }
                            }
                            handler(error, std::move(socket));
                        });
}

}  // namespace shop::network
