// The server's descriptors against a restart: its listener and the
// connections it accepted are close-on-exec, so no process started from the
// program (the web engine's helpers, the program's own next run) holds the
// port or a secondary's connection, and stopping the server frees the port
// for the next server at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "network/lan_test_support.hpp"
#include "network/listener.hpp"

extern char** environ;

namespace shop::network::testing {
namespace {

namespace fs = std::filesystem;

struct OpenSocket {
    int fd;
    ino_t inode;
};

// This process's sockets whose own port is `port`: a server's listener and
// the connections it accepted, not the clients that connected to it.
std::vector<OpenSocket> sockets_on_port(std::uint16_t port) {
    std::vector<OpenSocket> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) {
            continue;
        }
        if (ntohs(local.sin_port) == port) found.push_back({fd, info.st_ino});
    }
    return found;
}

// Polls until the server has accepted `count` connections beside its listener.
std::vector<OpenSocket> wait_for_server_sockets(std::uint16_t port, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto found = sockets_on_port(port);
    while (found.size() < count + 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        found = sockets_on_port(port);
    }
    return found;
}

// The socket inodes that a process started from this one holds once it runs.
std::set<ino_t> sockets_of_a_started_process() {
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {program, seconds, nullptr};
    pid_t pid = 0;
    // posix_spawn returns once the child runs the new program, so what the
    // child holds now is what survived its exec.
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) throw std::runtime_error("spawn failed");
    std::set<ino_t> inodes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) inodes.insert(info.st_ino);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return inodes;
}

int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

class ServerDescriptors : public LanServerTest {};

TEST_F(ServerDescriptors, TheListenerAndItsConnectionsAreClosedOnExecAndNoStartedProcessHoldsThem) {
    const std::uint16_t port = server_->port();
    // A connection half-way through its request, so the server holds it.
    const int client = connect_to(port);
    ASSERT_GE(client, 0);
    const std::string half = "POST /invoke/ping HTTP/1.1\r\n";
    ASSERT_EQ(::send(client, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));

    const auto server_side = wait_for_server_sockets(port, 1);
    ASSERT_EQ(server_side.size(), 2u) << "the listener and the one accepted connection";
    for (const auto& socket : server_side) {
        SCOPED_TRACE(socket.fd);
        EXPECT_NE(::fcntl(socket.fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    const auto inherited = sockets_of_a_started_process();
    for (const auto& socket : server_side) EXPECT_FALSE(inherited.contains(socket.inode)) << socket.inode;
    ::close(client);
}

TEST_F(ServerDescriptors, StoppingClosesTheListenerAndEveryConnectionAndTheNextServerBindsAtOnce) {
    const std::uint16_t port = server_->port();
    const std::string token = pair_device("Till 2");
    // Answered, so the server's side of it lingers once closed.
    ASSERT_EQ(invoke(token, "ping").body, "true");
    const int idle = connect_to(port);
    ASSERT_GE(idle, 0);
    ASSERT_EQ(wait_for_server_sockets(port, 2).size(), 3u);

    server_->stop();
    EXPECT_EQ(server_->port(), 0);
    EXPECT_TRUE(sockets_on_port(port).empty());
    char byte = 0;
    timeval wait{5, 0};
    ::setsockopt(idle, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(::recv(idle, &byte, 1, 0), 0) << "the server's side was closed";
    ::close(idle);
    server_->stop();  // a second stop does nothing

    ServerOptions same = loopback();
    same.port = port;
    auto next = LanServer::start(lan_, same);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(client_.send(port, {.path = "/invoke/ping", .body = "{}", .headers = {"Authorization: Bearer " + token}})
                  .body,
              "true");
}

// The bridge of the tests accepts on a blocking listener of its own.
TEST(BlockingListener, AcceptsConnectionsClosedOnExec) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io);
    ASSERT_FALSE(open_listener(acceptor, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}));
    EXPECT_NE(::fcntl(acceptor.native_handle(), F_GETFD) & FD_CLOEXEC, 0);
    const int client = connect_to(acceptor.local_endpoint().port());
    ASSERT_GE(client, 0);
    boost::asio::ip::tcp::socket accepted(io);
    ASSERT_FALSE(accept_close_on_exec(acceptor, accepted));
    EXPECT_NE(::fcntl(accepted.native_handle(), F_GETFD) & FD_CLOEXEC, 0);
    ::close(client);

    // A second listener on the port while the first listens is refused.
    boost::asio::ip::tcp::acceptor second(io);
    EXPECT_EQ(open_listener(second, acceptor.local_endpoint()), boost::asio::error::address_in_use);
    EXPECT_FALSE(second.is_open());
}

}  // namespace
}  // namespace shop::network::testing
