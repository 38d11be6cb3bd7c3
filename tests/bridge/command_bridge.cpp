// command-bridge: a test-only program that puts the window's command channel
// behind plain HTTP on 127.0.0.1, so end-to-end and browser tests can drive a
// real primary without the desktop shell. It starts the terminal over a data
// folder through the desktop's own start-up (no role file: no state until the
// primary role is chosen) and answers `POST /invoke/{command}` through the
// window's own dispatcher, as the window's one caller. With --assets it also
// serves the built interface from a folder, through the window's own asset
// serving. Its file dialogs answer from the --pick-file options, in order: a
// path, or `cancel`; once they are used up every dialog is cancelled. With
// --print-command-table it prints the window's command table as JSON and
// exits, so the interface's tests can hold their command map to it. A
// restart after a staged restore is only reported, or with --restart exec
// done as the program does it: the network server stopped and the bridge
// started again in place of itself with the same options. With
// --lan-port the primary it becomes also runs the local-network server on
// that port of 127.0.0.1, as the program does on 8420 of every address, so
// a second bridge set up as a secondary can work against it. Never
// installed.
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "fakes/queued_file_dialogs.hpp"
#include "folder_asset_source.hpp"

#include "commands/app_state.hpp"
#include "commands/app_version.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "services/user_service.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "network/listener.hpp"
#include "platform/process_restart.hpp"
#include "shell/app_configuration.hpp"
#include "shell/asset_serving.hpp"
#include "startup/terminal.hpp"
#include "update/updater.hpp"
#include "vendor/vendor_client.hpp"

namespace shop::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// The cap on a request body that the network endpoint applies too.
constexpr std::uint64_t max_body_bytes = 2 * 1024 * 1024;
// Each connection holds a thread; this keeps a misbehaving client from
// holding them all.
constexpr int max_open_connections = 64;
// After a refused oversized body, at most this much more is read and thrown
// away so that the client sees the answer rather than a reset.
constexpr std::size_t max_discarded_bytes = 64 * 1024 * 1024;

constexpr std::string_view invoke_prefix = "/invoke/";
// The window's update operations, for a page that has no desktop bridge.
constexpr std::string_view shell_prefix = "/shell/";
constexpr std::string_view print_table_flag = "--print-command-table";
constexpr std::string_view usage =
    "usage: command-bridge --data-dir DIR --port PORT [--assets DIR] [--vendor-url URL] [--pin-cost N]\n"
    "                      [--lan-port PORT] [--restart report|exec] [--pick-file PATH|cancel]...\n"
    "                      [--update-feed URL --update-key KEY [--update-ca FILE] [--update-program FILE]]\n"
    "       command-bridge --print-command-table";

struct Options {
    std::filesystem::path data_dir;
    std::uint16_t port = 0;
    std::optional<std::filesystem::path> assets;
    // A closed port on this machine: the uploader's posts fail and nothing
    // leaves it, while the reports stay queued for a test to read.
    std::string vendor_url = "http://127.0.0.1:9";
    // Tests that sign in often ask for bcrypt's cheapest cost; the rules do
    // not depend on it, and the program itself always hashes at full cost.
    std::optional<int> pin_cost;
    // Print the command table and open nothing.
    bool print_command_table = false;
    // What the file dialogs answer, one after the other.
    std::deque<commands::ChosenPath> picks;
    // The updater's feed and key (none: updates are off, as in a build
    // without them), a trust store for a test's own certificate, and the
    // file an installed update replaces.
    update::UpdaterSettings updates;
    // The local-network server's port once this terminal is a primary.
    std::optional<std::uint16_t> lan_port;
    // A restart starts the bridge again in place of itself rather than only
    // saying so.
    bool restart_in_place = false;
    // As started, for that restart.
    std::vector<std::string> arguments;
};

std::expected<std::uint16_t, std::string> parse_port(std::string_view text, std::string_view flag = "--port") {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 65535) {
        return std::unexpected(fmt::format("{} wants a number from 0 to 65535, not \"{}\"", flag, text));
    }
    return static_cast<std::uint16_t>(value);
}

std::expected<Options, std::string> parse_options(int argc, char** argv) {
    Options options;
    options.arguments.assign(argv, argv + argc);
    if (argc == 2 && argv[1] == print_table_flag) {
        options.print_command_table = true;
        return options;
    }
    bool have_data_dir = false;
    bool have_port = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == print_table_flag) return std::unexpected(fmt::format("{} takes no other option", flag));
        if (flag != "--data-dir" && flag != "--port" && flag != "--assets" && flag != "--vendor-url" &&
            flag != "--pin-cost" && flag != "--pick-file" && flag != "--lan-port" && flag != "--restart" &&
            !flag.starts_with("--update-")) {
            return std::unexpected(fmt::format("unknown option \"{}\"", flag));
        }
        if (i + 1 >= argc) return std::unexpected(fmt::format("{} needs a value", flag));
        const std::string_view value = argv[++i];
        if (flag == "--data-dir") {
            if (value.empty()) return std::unexpected("--data-dir needs a folder");
            options.data_dir = value;
            have_data_dir = true;
        } else if (flag == "--port") {
            auto port = parse_port(value);
            if (!port) return std::unexpected(port.error());
            options.port = *port;
            have_port = true;
        } else if (flag == "--lan-port") {
            auto port = parse_port(value, flag);
            if (!port) return std::unexpected(port.error());
            options.lan_port = *port;
        } else if (flag == "--restart") {
            if (value != "report" && value != "exec") {
                return std::unexpected(fmt::format("--restart wants report or exec, not \"{}\"", value));
            }
            options.restart_in_place = value == "exec";
        } else if (flag == "--assets") {
            if (value.empty()) return std::unexpected("--assets needs a folder");
            options.assets = std::filesystem::path(value);
        } else if (flag == "--pin-cost") {
            int cost = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), cost);
            if (error != std::errc{} || end != value.data() + value.size() || cost < 4 || cost > 31) {
                return std::unexpected(fmt::format("--pin-cost wants a number from 4 to 31, not \"{}\"", value));
            }
            options.pin_cost = cost;
        } else if (flag == "--pick-file") {
            if (value.empty()) return std::unexpected("--pick-file needs a path or cancel");
            // A dialog answers with an absolute path.
            options.picks.push_back(value == "cancel" ? std::optional<std::filesystem::path>()
                                                      : std::optional(std::filesystem::absolute(value)));
        } else if (flag == "--update-feed") {
            options.updates.feed_url = value;
        } else if (flag == "--update-key") {
            options.updates.public_key = value;
        } else if (flag == "--update-ca") {
            options.updates.certificate_authorities = std::filesystem::absolute(value).string();
        } else if (flag == "--update-program") {
            options.updates.program = std::filesystem::absolute(value);
        } else if (flag.starts_with("--update-")) {
            return std::unexpected(fmt::format("unknown option \"{}\"", flag));
        } else {
            if (value.empty()) return std::unexpected("--vendor-url needs an address");
            options.vendor_url = value;
        }
    }
    if (!have_data_dir) return std::unexpected("--data-dir is required");
    if (!have_port) return std::unexpected("--port is required");
    return options;
}

std::string_view path_of(std::string_view target) {
    const auto end = target.find_first_of("?#");
    return end == std::string_view::npos ? target : target.substr(0, end);
}

std::string_view kind_name(const json::Value& value) {
    switch (value.kind()) {
        case json::Value::Kind::Null:
            return "null";
        case json::Value::Kind::Bool:
            return "a boolean";
        case json::Value::Kind::UInt:
        case json::Value::Kind::Int:
        case json::Value::Kind::Float:
            return "a number";
        case json::Value::Kind::String:
            return "a string";
        case json::Value::Kind::Array:
            return "an array";
        case json::Value::Kind::Object:
            return "an object";
    }
    return "something else";
}

class Bridge {
public:
    Bridge(startup::Terminal& terminal, std::unique_ptr<shell::AssetSource> assets,
           std::deque<commands::ChosenPath> picks, update::UpdaterSettings updates)
        : terminal_(terminal),
          assets_(std::move(assets)),
          updater_(std::move(updates)),
          dialogs_(std::move(picks)),
          dispatcher_(commands::CommandTable::window(), {}, &terminal, &dialogs_) {}

    Response answer(const Request& request) {
        const std::string_view target = request.target();
        if (target.starts_with(invoke_prefix)) {
            if (request.method() != http::verb::post) {
                auto response = text_response(request, http::status::method_not_allowed,
                                              json::quote("only POST invokes a command"));
                response.set(http::field::allow, "POST");
                return response;
            }
            return invoke(request);
        }
        if (target.starts_with(shell_prefix) && request.method() == http::verb::post) return run_update(request);
        if (assets_ && (request.method() == http::verb::get || request.method() == http::verb::head)) {
            return serve_asset(request);
        }
        return text_response(request, http::status::not_found, json::quote("not found"));
    }

    static Response text_response(const Request& request, http::status status, std::string body,
                                  std::string_view content_type = "application/json; charset=utf-8") {
        Response response{status, request.version()};
        response.set(http::field::content_type, content_type);
        response.set(http::field::cache_control, "no-store");
        response.body() = std::move(body);
        return response;
    }

private:
    Response invoke(const Request& request) {
        const auto command = shell::percent_decode(path_of(request.target()).substr(invoke_prefix.size()));
        if (!command) {
            return text_response(request, http::status::bad_request, json::quote("malformed command name"));
        }

        json::ParseError parse_error;
        const auto arguments = json::parse(request.body(), &parse_error);
        if (!arguments) {
            return failure(request, fmt::format("the arguments are not valid JSON: {} at line {} column {}",
                                                parse_error.message, parse_error.line, parse_error.column));
        }
        // The value itself is not echoed: it may be a PIN.
        if (!arguments->is_object()) {
            return failure(request, fmt::format("the arguments must be a JSON object, not {}", kind_name(*arguments)));
        }

        const commands::CommandRow* row = dispatcher_.find(*command);
        if (row == nullptr) {
            return text_response(request, http::status::not_found, json::quote(commands::not_found_text(*command)));
        }

        json::Reply reply;
        if (row->execution == commands::Execution::Synchronous) {
            // The window runs these one at a time on its main thread.
            const std::lock_guard one_at_a_time(main_thread_);
            // Read inside the lock: confirm_primary_setup may just have made it.
            reply = dispatcher_.run(*row, terminal_.state().get(), Caller::window(), *arguments);
        } else {
            reply = dispatcher_.run(*row, terminal_.state().get(), Caller::window(), *arguments);
        }
        if (!reply.ok) return failure(request, reply.text);
        return text_response(request, http::status::ok, std::move(reply.text));
    }

    Response run_update(const Request& request) {
        const std::string_view operation = path_of(request.target()).substr(shell_prefix.size());
        if (operation == "download_and_install_update") {
            auto installed = updater_.download_and_install();
            return installed ? text_response(request, http::status::ok, "null") : failure(request, installed.error());
        }
        if (operation != "check_for_update") {
            return text_response(request, http::status::not_found, json::quote("not found"));
        }
        std::optional<std::chrono::milliseconds> timeout;
        if (const auto arguments = json::parse(request.body()); arguments && arguments->is_object()) {
            if (const json::Value* value = arguments->find("timeout"); value != nullptr && value->is_uint()) {
                timeout = std::chrono::milliseconds(static_cast<std::int64_t>(value->as_uint()));
            }
        }
        auto offer = updater_.check(timeout);
        if (!offer) return failure(request, offer.error());
        return text_response(request, http::status::ok, update::offer_json(*offer));
    }

    static Response failure(const Request& request, std::string_view message) {
        return text_response(request, http::status::unprocessable_entity, json::quote(message));
    }

    // Through the window's own serving: the same fallback to the page, the
    // same refusals and the same security policy on every page.
    Response serve_asset(const Request& request) {
        const shell::AssetResponse asset =
            shell::serve_asset(request.target(), *assets_, shell::base_content_security_policy);
        Response response{static_cast<http::status>(asset.status), request.version()};
        for (const auto& [name, value] : asset.headers) response.set(name, value);
        response.set(http::field::cache_control, "no-store");
        response.body() = asset.body;
        if (request.method() == http::verb::head) {
            response.content_length(response.body().size());
            response.body().clear();
        }
        return response;
    }

    startup::Terminal& terminal_;
    std::unique_ptr<shell::AssetSource> assets_;
    update::Updater updater_;
    testing::QueuedFileDialogs dialogs_;
    commands::Dispatcher dispatcher_;
    std::mutex main_thread_;
};

void write(tcp::socket& socket, Response& response, bool keep_alive) {
    response.keep_alive(keep_alive);
    if (!response.has_content_length()) response.prepare_payload();
    beast::error_code ignored;
    http::write(socket, response, ignored);
}

// Reads and drops what the client still sends, so that closing does not
// reset the connection before the client has read the answer.
void close_gracefully(tcp::socket& socket) {
    beast::error_code error;
    socket.shutdown(tcp::socket::shutdown_send, error);
    std::array<char, 16 * 1024> sink{};
    for (std::size_t discarded = 0; !error && discarded < max_discarded_bytes;) {
        discarded += socket.read_some(asio::buffer(sink), error);
    }
    socket.close(error);
}

void serve_connection(tcp::socket& socket, Bridge& bridge) {
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(max_body_bytes);
        beast::error_code error;
        http::read(socket, buffer, parser, error);
        if (error == http::error::end_of_stream) break;
        if (error == http::error::body_limit) {
            Request request;
            request.version(parser.get().version());
            auto response =
                Bridge::text_response(request, http::status::payload_too_large,
                                      json::quote(fmt::format("request body is larger than {} bytes", max_body_bytes)));
            write(socket, response, false);
            break;
        }
        if (error) {
            // A request the parser refused gets an answer; a connection that
            // broke off does not.
            if (error.category() == http::make_error_code(http::error::bad_target).category() &&
                error != http::error::partial_message) {
                Request request;
                auto response =
                    Bridge::text_response(request, http::status::bad_request, json::quote("malformed HTTP request"));
                write(socket, response, false);
            }
            break;
        }
        const Request request = parser.release();
        Response response;
        // The dispatcher catches what a command throws; this is for the
        // bridge's own steps, and ends only this request.
        try {
            response = bridge.answer(request);
        } catch (const std::exception& failure) {
            fmt::print(stderr, "command-bridge: request failed: {}\n", failure.what());
            response = Bridge::text_response(request, http::status::internal_server_error,
                                             json::quote(fmt::format("the bridge failed: {}", failure.what())));
        }
        const bool keep_alive = request.keep_alive();
        write(socket, response, keep_alive);
        if (!keep_alive) break;
    }
    close_gracefully(socket);
}

void run_connection(tcp::socket socket, Bridge& bridge, std::atomic<int>& open_connections) {
    // One connection's failure ends that connection only.
    try {
        serve_connection(socket, bridge);
    } catch (const std::exception& error) {
        fmt::print(stderr, "command-bridge: connection failed: {}\n", error.what());
    } catch (...) {
        fmt::print(stderr, "command-bridge: connection failed with an unknown exception\n");
    }
    --open_connections;
}

// Every command of the window's table in its order, the rows with their
// argument keys and then the commands to come, whose keys are not known yet.
std::string command_table_json(const commands::CommandTable& table) {
    json::Writer writer;
    writer.begin_object().key("commands").begin_array();
    for (const auto& entry : table.authorization()) {
        const commands::CommandRow* row = table.find(entry.command);
        writer.begin_object().field("name", entry.command).key("arguments");
        if (row != nullptr) {
            writer.value(row->arguments);
        } else {
            writer.value(nullptr);
        }
        writer.field("window", commands::to_text(entry.window))
            .field("network", commands::to_text(entry.network))
            .field("to_come", row == nullptr)
            .end_object();
    }
    writer.end_array().end_object();
    return writer.take();
}

int print_command_table() {
    const auto& table = commands::CommandTable::window();
    // A command at fault is left out of the table; printing the rest would
    // pass it off as missing.
    if (auto refusal = commands::start_refusal(table)) {
        fmt::print(stderr, "command-bridge: {}\n", *refusal);
        return 1;
    }
    fmt::print("{}\n", command_table_json(table));
    return 0;
}

int run(const Options& options) {
    if (options.print_command_table) return print_command_table();
    // Refused as the program refuses it, before the data folder is touched.
    if (auto refusal = commands::start_refusal(commands::CommandTable::window())) {
        fmt::print(stderr, "command-bridge: {}\n", *refusal);
        return 1;
    }
    std::error_code ignored;
    if (options.assets && !std::filesystem::is_directory(*options.assets, ignored)) {
        fmt::print(stderr, "command-bridge: --assets {} is not a folder\n", options.assets->string());
        return 1;
    }
    std::unique_ptr<shell::AssetSource> assets;
    if (options.assets) {
        auto read = FolderAssetSource::read(*options.assets);
        if (!read) {
            fmt::print(stderr, "command-bridge: --assets: {}\n", read.error());
            return 1;
        }
        assets = std::move(*read);
    }
    // Caught here rather than by the start-up, which would read the folder's
    // absent role file as a first run and wait for a choice that cannot work.
    if (std::filesystem::exists(options.data_dir, ignored) && !std::filesystem::is_directory(options.data_dir, ignored)) {
        fmt::print(stderr, "command-bridge: {} exists and is not a folder\n", options.data_dir.string());
        return 1;
    }
    // Read before anything could replace the file, as the program does.
    std::error_code unread;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", unread).string();
    startup::Terminal terminal(startup::TerminalOptions{
        .data_folder = options.data_dir,
        .background_services = true,
        .vendor = std::make_shared<VendorClient>(options.vendor_url),
        .pin_work = options.pin_cost ? std::optional(user_service::PinWork{.cost = *options.pin_cost})
                                     : std::nullopt,
        // Unless asked to start itself again, the bridge only says so, and the
        // test that wants the next start starts a new bridge over the same folder.
        .relaunch = [&options, program]() -> std::expected<void, std::string> {
            fmt::print(stdout, "command-bridge: restart requested\n");
            std::fflush(stdout);
            if (!options.restart_in_place) return {};
            return std::unexpected(platform::restart_in_place(program, options.arguments));
        },
        .lan_server = options.lan_port ? std::optional(network::ServerOptions{.address = "127.0.0.1",
                                                                               .port = *options.lan_port})
                                       : std::nullopt,
    });
    if (auto setup = terminal.check_terminal_setup(); !setup) {
        fmt::print(stderr, "command-bridge: {}\n", startup::stop_message(setup.error()));
        return 1;
    }
    update::UpdaterSettings updates = options.updates;
    updates.current_version = std::string(app_version());
    Bridge bridge(terminal, std::move(assets), options.picks, std::move(updates));

    asio::io_context context;
    tcp::acceptor acceptor(context);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
    // Close-on-exec and reusable as the program's own listener: a bridge that
    // starts itself again listens on the same port at once.
    beast::error_code error = network::open_listener(acceptor, endpoint);
    if (error) {
        fmt::print(stderr, "command-bridge: cannot listen on 127.0.0.1:{}: {}\n", options.port, error.message());
        return 1;
    }
    fmt::print("listening on 127.0.0.1:{}\n", acceptor.local_endpoint().port());
    std::fflush(stdout);

    std::atomic<int> open_connections = 0;
    for (;;) {
        tcp::socket socket(context);
        error = network::accept_close_on_exec(acceptor, socket);
        if (error) {
            fmt::print(stderr, "command-bridge: accept failed: {}\n", error.message());
            continue;
        }
        if (open_connections.load() >= max_open_connections) {
            socket.close(error);
            continue;
        }
        ++open_connections;
        try {
            std::thread(run_connection, std::move(socket), std::ref(bridge), std::ref(open_connections)).detach();
        } catch (const std::exception& failure) {
            --open_connections;
            fmt::print(stderr, "command-bridge: cannot start a connection thread: {}\n", failure.what());
        }
    }
}

}  // namespace
}  // namespace shop::bridge

int main(int argc, char** argv) {
    // A client that goes away mid-answer must not end the bridge.
    std::signal(SIGPIPE, SIG_IGN);
    // Handlers print diagnostic lines; tests read the first line as it comes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const auto options = shop::bridge::parse_options(argc, argv);
    if (!options) {
        fmt::print(stderr, "command-bridge: {}\n{}\n", options.error(), shop::bridge::usage);
        return 2;
    }
    try {
        return shop::bridge::run(*options);
    } catch (const std::exception& error) {
        fmt::print(stderr, "command-bridge: {}\n", error.what());
        return 1;
    }
}
