// The local address, found with a UDP socket that never sends.
#include "platform/local_address.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

namespace shop::platform {
namespace {

// The system's text for the code, then the number, in the form "{text} (os error {code})".
std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// Closes the socket on every return below, error returns included; a negative descriptor from a
// failed socket call is left alone.
struct ClosedOnExit {
    int fd;
    ~ClosedOnExit() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::expected<std::string, std::string> local_ipv4_address() {
    // SOCK_CLOEXEC keeps the socket out of any program started with exec.
    const ClosedOnExit socket_fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (socket_fd.fd < 0) return std::unexpected(os_error_text(errno));

    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port stays zero from the value-initialisation, so the system picks any free one.
    if (::bind(socket_fd.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return std::unexpected(os_error_text(errno));
    }
    sockaddr_in public_resolver{};
    public_resolver.sin_family = AF_INET;
    public_resolver.sin_port = htons(80);
    ::inet_pton(AF_INET, "8.8.8.8", &public_resolver.sin_addr);
    // With no route to that address this fails, and errno's text is returned.
    if (::connect(socket_fd.fd, reinterpret_cast<const sockaddr*>(&public_resolver), sizeof public_resolver) != 0) {
        return std::unexpected(os_error_text(errno));
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // getsockname reports the local address the routing chose for the connect above.
    if (::getsockname(socket_fd.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return std::unexpected(os_error_text(errno));
    }
    // INET_ADDRSTRLEN holds the longest dotted quad and its terminating NUL.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::string(text);
}

}  // namespace shop::platform
