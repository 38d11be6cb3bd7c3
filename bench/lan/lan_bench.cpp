// Requests per second and 99th-percentile latency of the local-network
// server over loopback, measured by wrk (HTTP/1.1) and h2load (HTTP/2) as
// child processes: POST /invoke/ping and get_product_page on 10,000 products
// from a paired, signed-in device, each beside bare endpoints answering
// `true` in the same run, as a ratio. Then ping's p99 while a second device
// runs get_trial_balance in a loop on the 1,000,000-line ledger: every
// request takes the one database lock to check its token, so the figure is
// what a secondary feels while the primary runs a report.
//
// The token reaches wrk through a script in the bench's own folder and h2load
// through its command line; it is never printed.
//
// `lan_bench --without-ledger` leaves out the large ledger and the run beside
// the trial balance, for quick runs of the other lines.
#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/app_state.hpp"
#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "lan/bare_endpoints.hpp"
#include "large_ledger.hpp"
#include "network/lan_server.hpp"
#include "network/lan_state.hpp"
#include "services/device_service.hpp"
#include "services/user_service.hpp"

namespace {

using namespace shop;
using namespace shop::bench;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

constexpr int product_count = 10'000;
constexpr int seconds_per_run = 5;
constexpr int http1_connections = 64;
// HTTP/2 keeps as many requests in flight: 16 connections of 4 streams.
constexpr int http2_clients = 16;
constexpr int http2_streams = 4;
constexpr int load_threads = 2;
// The bare endpoints get as many I/O threads as the network's server has.
constexpr std::size_t bare_threads = network::ServerOptions{}.io_threads;

constexpr std::string_view cashier_pin = "472915";
constexpr std::string_view owner_pin = "839104";
constexpr std::string_view ping_body = "{}";
constexpr std::string_view page_body = R"({"request":{"page":1,"page_size":50}})";

// Thrown rather than exiting, so that the servers stop and the folder with
// the token in it goes.
[[noreturn]] void stop(const std::string& message) { throw std::runtime_error(message); }

// A keep-alive HTTP/1.1 client for the set-up calls and the report loop.
class Client {
public:
    explicit Client(std::uint16_t port) : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    }

    struct Answer {
        unsigned status = 0;
        std::string body;
    };

    Answer post(std::string_view target, std::string_view body, std::string_view token = {}) {
        http::request<http::string_body> request{http::verb::post, target, 11};
        request.set(http::field::host, "127.0.0.1");
        request.set(http::field::content_type, "application/json");
        if (!token.empty()) request.set(http::field::authorization, fmt::format("Bearer {}", token));
        request.body() = body;
        request.prepare_payload();
        http::write(socket_, request);
        http::response<http::string_body> response;
        http::read(socket_, buffer_, response);
        return {response.result_int(), std::move(response.body())};
    }

private:
    boost::asio::io_context io_;
    tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// Pairs a device through POST /pair with a fresh code, as a secondary does,
// and signs it in with a PIN through the network's login.
std::string pair_and_sign_in(AppState& state, std::uint16_t port, std::string_view name, std::string_view pin) {
    auto code = device_service::generate_pairing_code(*state.pairing_code);
    if (!code) stop(code.error().display());
    Client client(port);
    const auto paired = client.post("/pair", fmt::format(R"({{"device_name":"{}","code":"{}"}})", name, *code));
    constexpr std::string_view prefix = R"({"token":")";
    if (paired.status != 200 || !paired.body.starts_with(prefix) || !paired.body.ends_with("\"}")) {
        stop(fmt::format("pairing answered {}", paired.status));
    }
    std::string token = paired.body.substr(prefix.size(), paired.body.size() - prefix.size() - 2);
    const auto login = client.post("/invoke/login", fmt::format(R"({{"pin":"{}"}})", pin), token);
    if (login.status != 200) stop(fmt::format("login of {} answered {}: {}", name, login.status, login.body));
    return token;
}

void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) stop(fmt::format("cannot write {}", path.string()));
}

// The folder is mkdtemp's and the token alphanumeric, so single quotes are
// enough for the shell; anything else is refused rather than quoted.
std::string shell_words(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) {
        if (word.find('\'') != std::string::npos) stop("an argument holds a quote");
        line += fmt::format("'{}' ", word);
    }
    return line + "2>&1";
}

std::string run_tool(const std::vector<std::string>& words, std::string_view token) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(shell_words(words).c_str(), "r"), ::pclose);
    if (!pipe) stop(fmt::format("cannot start {}", words.front()));
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), read);
    const int status = ::pclose(pipe.release());
    if (status != 0) {
        // A tool's complaint may quote its arguments.
        std::string shown = output;
        if (!token.empty()) {
            for (auto at = shown.find(token); at != std::string::npos; at = shown.find(token)) {
                shown.replace(at, token.size(), "<token>");
            }
        }
        stop(fmt::format("{} failed ({}):\n{}", words.front(), status, shown));
    }
    return output;
}

bool on_path(std::string_view tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::stringstream folders{std::string(path)};
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((std::filesystem::path(folder) / tool).c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct Figures {
    double requests_per_second = 0;
    double p99_ms = 0;
};

// "523.10us", "2.41ms", "1.02s" as milliseconds.
double wrk_duration_ms(std::string_view text) {
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (text.ends_with("us")) return value / 1000;
    if (text.ends_with("ms")) return value;
    if (text.ends_with("m")) return value * 60'000;
    if (text.ends_with("s")) return value * 1000;
    stop(fmt::format("wrk printed a latency of {}", text));
}

Figures parse_wrk(const std::string& output, std::string_view name) {
    Figures figures;
    bool have_rate = false, have_p99 = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "Requests/sec:") {
            figures.requests_per_second = std::strtod(second.c_str(), nullptr);
            have_rate = true;
        } else if (first == "99%") {
            figures.p99_ms = wrk_duration_ms(second);
            have_p99 = true;
        } else if (first == "Non-2xx" || first == "Socket") {
            // A server that refuses or drops requests quickly is not fast.
            stop(fmt::format("{}: wrk reported {}", name, line));
        }
    }
    if (!have_rate || !have_p99) stop(fmt::format("{}: wrk printed no rate or no 99th percentile:\n{}", name, output));
    return figures;
}

Figures run_wrk(const std::filesystem::path& folder, std::uint16_t port, std::string_view target, std::string_view body,
                std::string_view token, std::string_view name) {
    // Lua long brackets take the JSON body as it is.
    const auto script = folder / "post.lua";
    write_file(script, fmt::format("wrk.method = \"POST\"\n"
                                   "wrk.body = [[{}]]\n"
                                   "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                                   "wrk.headers[\"Authorization\"] = \"Bearer {}\"\n",
                                   body, token));
    std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto output = run_tool({"wrk", fmt::format("-t{}", load_threads), fmt::format("-c{}", http1_connections),
                                  fmt::format("-d{}s", seconds_per_run), "--timeout", "10s", "--latency", "-s",
                                  script.string(), fmt::format("http://127.0.0.1:{}{}", port, target)},
                                 token);
    return parse_wrk(output, name);
}

Figures run_h2load(const std::filesystem::path& folder, std::uint16_t port, std::string_view target,
                   std::string_view body, std::string_view token, std::string_view name) {
    const auto body_file = folder / "body.json";
    const auto log_file = folder / "h2load.log";
    write_file(body_file, body);
    std::filesystem::remove(log_file);
    // -D decides the length of the run, so its -n is only an upper bound.
    const auto output =
        run_tool({"h2load", "-n", "100000000", "-D", std::to_string(seconds_per_run), "-c",
                  std::to_string(http2_clients), "-m", std::to_string(http2_streams), "-t",
                  std::to_string(load_threads), "-H", fmt::format("Authorization: Bearer {}", token), "-H",
                  "Content-Type: application/json", "-d", body_file.string(),
                  fmt::format("--log-file={}", log_file.string()), fmt::format("http://127.0.0.1:{}{}", port, target)},
                 token);

    Figures figures;
    bool have_rate = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // "finished in 5.00s, 41234.00 req/s, 1.23MB/s"
        if (line.starts_with("finished in ")) {
            const auto comma = line.find(", ");
            if (comma == std::string::npos) break;
            figures.requests_per_second = std::strtod(line.c_str() + comma + 2, nullptr);
            have_rate = true;
        }
    }
    if (!have_rate) stop(fmt::format("{}: h2load printed no rate:\n{}", name, output));

    // Columns: start time, status, microseconds to the end of the reply.
    std::vector<double> durations;
    std::ifstream log(log_file);
    for (std::string line; std::getline(log, line);) {
        std::istringstream columns(line);
        long long start = 0, status = 0;
        double micros = 0;
        if (!(columns >> start >> status >> micros)) continue;
        if (status != 200) stop(fmt::format("{}: h2load saw a reply with status {}", name, status));
        durations.push_back(micros);
    }
    if (durations.empty()) stop(fmt::format("{}: h2load logged no replies", name));
    std::ranges::sort(durations);
    const auto at = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(durations.size()))) - 1;
    figures.p99_ms = durations[at] / 1000;
    return figures;
}

void print(std::string_view name, const Figures& figures) {
    fmt::print("{}_rps: {:.0f} req/s\n", name, figures.requests_per_second);
    fmt::print("{}_p99: {:.2f} ms\n", name, figures.p99_ms);
}

void print_ratio(std::string_view name, const Figures& figures, const Figures& bare) {
    fmt::print("{}_ratio: {:.3g} x\n", name, figures.requests_per_second / bare.requests_per_second);
}

void fill_products(const db::SharedConnection& shared) {
    auto filled = shared.with_transaction([](db::Connection& connection) -> Result<void> {
        auto insert = db::Statement::prepare(connection,
                                             "INSERT INTO products (sku, name, price_cents, cost_cents, stock_qty) "
                                             "VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!insert) return std::unexpected(insert.error());
        for (int i = 0; i < product_count; ++i) {
            if (auto bound =
                    insert->bind_all({fmt::format("SKU-{:05}", i), fmt::format("Product {:05}", product_count - i),
                                      100 + i % 900, 50 + i % 400, i % 37});
                !bound) {
                return bound;
            }
            if (auto stepped = insert->step(); !stepped) return std::unexpected(stepped.error());
            if (auto reset = insert->reset(); !reset) return reset;
        }
        return {};
    });
    if (!filled) stop(filled.error().display());
}

void add_user(AppState& state, std::string name, std::string_view pin, UserRole role) {
    auto id =
        user_service::create_user(*state.users, NewUserInput{std::move(name), std::string(pin), role}, state.pin_work);
    if (!id) stop(id.error().display());
}

int run(const std::filesystem::path& folder, bool with_ledger) {
    auto opened = db::open_database(folder / "harbek.sqlite");
    if (!opened) stop(opened.error().display());
    db::SharedConnection shared(std::move(*opened));
    const auto build_start = std::chrono::steady_clock::now();
    if (with_ledger) build_ledger(shared);
    fill_products(shared);
    fmt::print("{}: {:.1f} s\n", with_ledger ? "build_ledger_and_products" : "build_products",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count());

    auto state = make_primary_state(std::move(shared), std::make_shared<SystemClock>());
    state->data_folder = folder;
    add_user(*state, "Bench cashier", cashier_pin, UserRole::Cashier);
    add_user(*state, "Bench owner", owner_pin, UserRole::Owner);

    network::ServerOptions options;
    options.address = "127.0.0.1";
    options.port = 0;
    // wrk and h2load load the server from one address and one device, more
    // connections and requests at once than a till would make.
    options.connections_per_address = network::max_open_connections;
    options.waiting_per_device = 1024;
    auto started =
        network::LanServer::start(std::make_shared<network::LanState>(network::LanState{state, "bench"}), options);
    if (!started) stop(started.error());
    const std::unique_ptr<network::LanServer> server = std::move(*started);
    const std::uint16_t port = server->port();
    const BareEndpoints bare(bare_threads);

    const std::string till = pair_and_sign_in(*state, port, "Bench till", cashier_pin);
    const std::string office = pair_and_sign_in(*state, port, "Bench office", owner_pin);

    // Each route answers as the runs expect before it is timed.
    {
        Client lan(port);
        if (const auto ping = lan.post("/invoke/ping", ping_body, till); ping.status != 200 || ping.body != "true") {
            stop(fmt::format("ping answered {}", ping.status));
        }
        const auto page = lan.post("/invoke/get_product_page", page_body, till);
        if (page.status != 200 ||
            page.body.find(fmt::format("\"total_count\":{}", product_count)) == std::string::npos) {
            stop(fmt::format("get_product_page answered {}: {:.200}", page.status, page.body));
        }
        Client bare_client(bare.http1_port());
        if (bare_client.post("/invoke/ping", ping_body).body != "true") stop("the bare endpoint did not answer true");
    }

    const Figures bare_http1 = run_wrk(folder, bare.http1_port(), "/invoke/ping", ping_body, till, "bare_http1");
    print("bare_http1", bare_http1);
    const Figures ping_http1 = run_wrk(folder, port, "/invoke/ping", ping_body, till, "lan_ping_http1");
    print("lan_ping_http1", ping_http1);
    print_ratio("lan_ping_http1", ping_http1, bare_http1);
    const Figures page_http1 =
        run_wrk(folder, port, "/invoke/get_product_page", page_body, till, "lan_product_page_http1");
    print("lan_product_page_http1", page_http1);
    print_ratio("lan_product_page_http1", page_http1, bare_http1);

    const Figures bare_http2 = run_h2load(folder, bare.http2_port(), "/invoke/ping", ping_body, till, "bare_http2");
    print("bare_http2", bare_http2);
    const Figures ping_http2 = run_h2load(folder, port, "/invoke/ping", ping_body, till, "lan_ping_http2");
    print("lan_ping_http2", ping_http2);
    print_ratio("lan_ping_http2", ping_http2, bare_http2);
    const Figures page_http2 =
        run_h2load(folder, port, "/invoke/get_product_page", page_body, till, "lan_product_page_http2");
    print("lan_product_page_http2", page_http2);
    print_ratio("lan_product_page_http2", page_http2, bare_http2);
    if (!with_ledger) return 0;

    // The report loop runs on its own device until the ping run is over.
    std::atomic<int> reports{0};
    std::atomic<bool> report_failed{false};
    std::vector<double> report_ms;
    std::jthread office_loop([&](const std::stop_token& done) {
        try {
            Client client(port);
            while (!done.stop_requested()) {
                const auto begun = std::chrono::steady_clock::now();
                const auto balance = client.post("/invoke/get_trial_balance", "{}", office);
                if (balance.status != 200) {
                    report_failed = true;
                    return;
                }
                report_ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
                ++reports;
            }
        } catch (...) {
            report_failed = true;
        }
    });
    while (reports == 0 && !report_failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int reports_before = reports;
    const Figures during = run_wrk(folder, port, "/invoke/ping", ping_body, till, "lan_ping_during_trial_balance");
    const int reports_during = reports - reports_before;
    office_loop.request_stop();
    office_loop.join();
    if (report_failed) stop("get_trial_balance failed during the ping run");
    if (reports_during == 0) stop("no trial balance finished during the ping run");
    std::ranges::sort(report_ms);
    fmt::print("lan_ping_p99_during_trial_balance: {:.2f} ms\n", during.p99_ms);
    fmt::print("lan_ping_rps_during_trial_balance: {:.0f} req/s\n", during.requests_per_second);
    fmt::print("lan_trial_balance_during_ping: {:.1f} ms\n", report_ms[report_ms.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const bool with_ledger = arguments.empty();
    if (!with_ledger && (arguments.size() != 1 || arguments.front() != "--without-ledger")) {
        fmt::print(stderr, "usage: lan_bench [--without-ledger]\n");
        return 2;
    }
    for (const std::string_view tool : {"wrk", "h2load"}) {
        if (!on_path(tool)) {
            fmt::print(stderr,
                       "lan_bench: {} is not installed (Debian packages wrk and nghttp2-client; "
                       "scripts/setup installs them)\n",
                       tool);
            return 1;
        }
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "lan-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        fmt::print(stderr, "lan_bench: cannot create a temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    int status = 1;
    try {
        status = run(folder, with_ledger);
    } catch (const std::exception& error) {
        fmt::print(stderr, "lan_bench: {}\n", error.what());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
