// A stand-in for the vendor's server on 127.0.0.1: records every request it
// gets and answers each with the next programmed status, or holds the
// connection without a word for the time-out cases. One thread runs it;
// the destructor stops it and drops every held connection.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/value.hpp"

namespace shop::testing {

struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in arrival order
    std::string body;
    bool chunked = false;

    // Every value of one header, in arrival order.
    std::vector<std::string> header(std::string_view name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : headers) {
            if (key == name) values.push_back(value);
        }
        return values;
    }

    json::Value json() const {
        auto value = json::parse(body);
        return value ? *value : json::Value("<not JSON>");
    }
};

class StubServer {
public:
    // The status that means: read the request and never answer it.
    static constexpr int no_answer = 0;

    StubServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;
    ~StubServer() {
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::string url() const { return fmt::format("http://127.0.0.1:{}", port()); }

    // The statuses of the next requests in turn; `otherwise` once they run out.
    void answer_with(std::vector<int> statuses, int otherwise = 200) {
        const std::lock_guard lock(mutex_);
        statuses_.assign(statuses.begin(), statuses.end());
        otherwise_ = otherwise;
    }

    std::vector<RecordedRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    using tcp = boost::asio::ip::tcp;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    struct Connection {
        explicit Connection(tcp::socket s) : socket(std::move(s)) {}
        tcp::socket socket;
        boost::beast::flat_buffer buffer;
        Request request;
        Response response;
    };

    void accept() {
        acceptor_.async_accept([this](boost::beast::error_code error, tcp::socket socket) {
            if (error) return;
            auto connection = std::make_shared<Connection>(std::move(socket));
            held_.push_back(connection);
            read(connection);
            accept();
        });
    }

    void read(const std::shared_ptr<Connection>& connection) {
        boost::beast::http::async_read(
            connection->socket, connection->buffer, connection->request,
            [this, connection](boost::beast::error_code error, std::size_t) {
                if (error) return;
                const int status = record(connection->request);
                if (status == no_answer) return;  // held until the server goes
                auto& response = connection->response;
                response.version(connection->request.version());
                response.result(static_cast<unsigned>(status));
                // 1xx, 204 and 304 answers may not carry a body.
                if (status >= 200 && status != 204 && status != 304) {
                    response.set(boost::beast::http::field::content_type, "application/json");
                    response.body() = R"({"ignored":true})";
                }
                response.keep_alive(false);
                response.prepare_payload();
                boost::beast::http::async_write(connection->socket, response,
                                                [connection](boost::beast::error_code, std::size_t) {
                                                    boost::beast::error_code ignored;
                                                    connection->socket.shutdown(tcp::socket::shutdown_both,
                                                                                ignored);
                                                });
            });
    }

    int record(const Request& request) {
        RecordedRequest recorded;
        recorded.method = std::string(request.method_string());
        recorded.target = std::string(request.target());
        for (const auto& field : request) {
            std::string name(field.name_string());
            std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
            recorded.headers.emplace_back(std::move(name), std::string(field.value()));
        }
        recorded.body = request.body();
        recorded.chunked = request.chunked();
        const std::lock_guard lock(mutex_);
        requests_.push_back(std::move(recorded));
        if (statuses_.empty()) return otherwise_;
        const int status = statuses_.front();
        statuses_.pop_front();
        return status;
    }

    boost::asio::io_context io_;
    tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Connection>> held_;  // only touched on the server's thread
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::deque<int> statuses_;
    int otherwise_ = 200;
    std::thread thread_;
};

// A loopback port that nothing listens on: bound, read and released again.
inline std::uint16_t closed_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

}  // namespace shop::testing
