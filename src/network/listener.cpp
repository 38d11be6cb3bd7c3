/*
 * Opens and accepts TCP sockets with raw socket and accept4 calls that set close-on-exec at
 * creation, then hands each descriptor to the Asio object; failures come back as error codes.
 */
#include "network/listener.hpp"

#include <netinet/in.h>
#include <unistd.h>

namespace shop::network {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

boost::system::error_code open_listener(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    boost::system::error_code error;
    const tcp protocol = endpoint.protocol();
    const int fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
    if (fd < 0) return {errno, boost::system::system_category()};
    // Until assign succeeds nothing owns fd, so a failure closes it by hand.
    acceptor.assign(protocol, fd, error);
    if (error) {
        ::close(fd);
        return error;
    }
    acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
    }
    return error;
}

boost::system::error_code accept_close_on_exec(tcp::acceptor& acceptor, tcp::socket& socket) {
    int fd = -1;
    // EINTR is retried only on a blocking acceptor; a non-blocking one reports it to its caller.
    do {
        fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR && !acceptor.non_blocking());
    if (fd < 0) return {errno, boost::system::system_category()};
    boost::system::error_code error;
    // The socket's protocol comes from the acceptor's bound endpoint.
    const tcp::endpoint local = acceptor.local_endpoint(error);
    if (!error) socket.assign(local.protocol(), fd, error);
    if (error) ::close(fd);
    return error;
}

}  // namespace shop::network
