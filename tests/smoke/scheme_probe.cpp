// Shows, in a real web view, the two things a terminal's page relies on:
// a page served under the app:// scheme can call a plain-HTTP server on
// another address (a secondary calls its primary so), and its browser
// storage outlives the process when the data manager keeps it in the data
// folder. Run it twice over one folder:
//   scheme_probe --data-dir DIR --write first --expect-nothing
//   scheme_probe --data-dir DIR --write second --expect first
// It registers the scheme as the window does, serves one page that calls a
// small HTTP server inside this process (on 127.0.0.1 and, when the machine
// has one, on a non-loopback address too) with the headers the command
// client sends, then reads and writes localStorage and reports through a
// script-message handler. Exit status 0 when every check passed.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The single localStorage key that both runs share; the second run reads what the first wrote
// under it.
constexpr std::string_view storage_key = "probe-value";

// One server address the page fetches. Its name is the key the page uses for that result in its
// report, and verdict looks it up by that name.
struct Target {
    std::string name;  // "loopback" or "network"
    std::string address;
    std::string url;
};

// Filled in by serve_ping. An OPTIONS request sets the preflight fields, and every other request
// adds one to calls and records its Origin. verdict compares calls with the number of targets.
struct ServerRecord {
    bool preflight_seen = false;
    std::string preflight_headers;  // Access-Control-Request-Headers as sent
    std::vector<std::string> origins;
    int calls = 0;
};

// Shared state reached by pointer from the scheme handler, the report handler and the timeout.
// on_report sets finished and report, and close_window clears window.
struct Probe {
    std::string data_dir;
    std::string write_value;
    std::optional<std::string> expected;  // nullopt: nothing stored yet
    std::vector<Target> targets;
    ServerRecord server;
    std::string report;  // the page's JSON text
    GtkWidget* window = nullptr;
    bool finished = false;
};

// Wraps text in double quotes and puts a backslash before each quote and backslash, so a"b becomes
// "a\"b". Control characters below 0x20 are dropped, not escaped. The result is pasted into the
// page's script as a literal.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// Allows the cross-origin call by echoing the request's Origin, or "*" when none was sent, and
// names the allowed headers and methods on every answer, preflight included.
void serve_ping(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* record = static_cast<ServerRecord*>(data);
    SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
    SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
    const char* origin = soup_message_headers_get_one(request, "Origin");
    soup_message_headers_replace(response, "Access-Control-Allow-Origin", origin != nullptr ? origin : "*");
    // Listed one by one: WebKit does not take "*" for the authorization header.
    soup_message_headers_replace(response, "Access-Control-Allow-Headers", "authorization, content-type");
    soup_message_headers_replace(response, "Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    // A preflight is answered with 204 and records the headers the browser asked for. It returns
    // before the counter, so calls counts only the real POSTs.
    if (std::string_view(soup_server_message_get_method(message)) == "OPTIONS") {
        record->preflight_seen = true;
        const char* asked = soup_message_headers_get_one(request, "Access-Control-Request-Headers");
        record->preflight_headers = asked != nullptr ? asked : "";
        soup_server_message_set_status(message, 204, nullptr);
        return;
    }
    ++record->calls;
    // A missing Origin is recorded as "(none)", which makes its check in verdict fail.
    record->origins.emplace_back(origin != nullptr ? origin : "(none)");
    soup_server_message_set_status(message, 200, nullptr);
    // The body is a string literal that lives for the whole program, hence static memory; 4 is the
    // length of "pong".
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "pong", 4);
}

std::optional<std::string> first_network_address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) found = text;
    }
    // The address was already copied into found, so the list can be freed.
    freeifaddrs(list);
    return found;
}

// Listens on the address with port 0, lets the system pick a free port, reads that port back and
// adds a Target for it. A listen failure is printed and returns false, and main then exits with
// status 1.
bool listen_on(SoupServer* server, const std::string& address, const std::string& name, Probe& probe) {
    GSocketAddress* socket_address = g_inet_socket_address_new_from_string(address.c_str(), 0);
    GError* error = nullptr;
    const bool listening = soup_server_listen(server, socket_address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(socket_address);
    if (!listening) {
        std::fprintf(stderr, "scheme_probe: cannot listen on %s: %s\n", address.c_str(), error->message);
        g_error_free(error);
        return false;
    }
    // The listener just added is the last in the list.
    GSList* uris = soup_server_get_uris(server);
    // Each call adds one listener, so the last URI in the list carries the port chosen just now.
    int port = g_uri_get_port(static_cast<GUri*>(g_slist_last(uris)->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    probe.targets.push_back({name, address, "http://" + address + ":" + std::to_string(port) + "/ping"});
    return true;
}

// Builds the page. The targets become a JavaScript array of name and URL pairs; the trailing comma
// this loop leaves is allowed in a JavaScript array literal. The script fetches each target in
// turn with the authorization and JSON content-type headers, which makes the browser send a
// preflight. It reads the stored value before writing the new one, so stored shows the previous
// run, and then posts the report to the invoke handler.
std::string page(const Probe& probe) {
    std::string targets = "[";
    for (const auto& target : probe.targets) {
        targets += "[" + json_string(target.name) + "," + json_string(target.url) + "],";
    }
    targets += "]";
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>scheme probe</title></head><body><script>\n"
           "(async () => {\n"
           "  const report = { origin: location.origin };\n"
           "  for (const [name, url] of " + targets + ") {\n"
           "    try {\n"
           "      const response = await fetch(url, { method: 'POST', body: '{}',\n"
           "        headers: { 'authorization': 'Bearer probe', 'content-type': 'application/json' } });\n"
           "      report[name] = response.status + ' ' + await response.text();\n"
           "    } catch (error) { report[name] = String(error); }\n"
           "  }\n"
           "  report.stored = localStorage.getItem(" + json_string(storage_key) + ");\n"
           "  localStorage.setItem(" + json_string(storage_key) + ", " + json_string(probe.write_value) + ");\n"
           "  report.written = localStorage.getItem(" + json_string(storage_key) + ");\n"
           "  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify(report));\n"
           "})();\n"
           "</script></body></html>\n";
}

// Serves the page for "/" and "/index.html" and finishes every other path with a not-found error.
// The page is rebuilt from the probe on each request.
void serve_scheme(WebKitURISchemeRequest* request, gpointer data) {
    const auto* probe = static_cast<Probe*>(data);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path != "/" && path != "/index.html") {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string body = page(*probe);
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The response reads the page from a memory stream whose length is given up front.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    // Headers set this way replace the defaults, so the type goes among them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", "text/html; charset=utf-8");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    // The content type is also set through its own call, besides the header set above.
    webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops this function's references once the request has been finished with the response.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The report and the time-out may both come; the window goes only once.
void close_window(Probe& probe) {
    // Both on_report and on_timeout can get here. Clearing the pointer before destroying means the
    // second call returns at once instead of destroying the window twice.
    if (probe.window == nullptr) return;
    GtkWidget* window = probe.window;
    probe.window = nullptr;
    gtk_widget_destroy(window);
}

// Copies the report text, answers the page's postMessage with true, marks the probe finished and
// closes the window. The window's destroy handler then ends gtk_main. Returning TRUE marks the
// message as handled.
gboolean on_report(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    char* text = jsc_value_to_string(value);
    probe->report = text;
    g_free(text);
    JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(value), TRUE);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    probe->finished = true;
    // Ends as the program does: the window closes, the loop ends.
    close_window(*probe);
    return TRUE;
}

// Runs once, because it returns G_SOURCE_REMOVE. It complains only when no report came, and it
// closes the window so the loop ends either way.
gboolean on_timeout(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    if (!probe->finished) std::fprintf(stderr, "scheme_probe: the page did not report in time\n");
    close_window(*probe);
    return G_SOURCE_REMOVE;
}

// The value of "key":"..." in the page's flat JSON report.
std::optional<std::string> report_field(const std::string& report, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    std::size_t at = report.find(marker);
    if (at == std::string::npos) return std::nullopt;
    at += marker.size();
    // null maps to nullopt, the same value --expect-nothing leaves in expected, so an empty store
    // compares equal to that expectation.
    if (report.compare(at, 4, "null") == 0) return std::nullopt;
    if (report[at] != '"') return std::nullopt;
    std::string value;
    for (++at; at < report.size() && report[at] != '"'; ++at) {
        if (report[at] == '\\' && at + 1 < report.size()) ++at;
        value += report[at];
    }
    return value;
}

// Prints pass or FAIL for each check and returns 0 only when none failed.
int verdict(const Probe& probe) {
    int failures = 0;
    auto check = [&](bool passed, const std::string& what) {
        std::printf("%s: %s\n", passed ? "pass" : "FAIL", what.c_str());
        if (!passed) ++failures;
    };
    std::printf("page report: %s\n", probe.report.c_str());
    check(probe.finished, "the page reported");
    check(report_field(probe.report, "origin") == "app://localhost", "the page's origin is app://localhost");
    for (const auto& target : probe.targets) {
        check(report_field(probe.report, target.name) == "200 pong",
              "fetch of " + target.url + " answered (" + target.name + ")");
    }
    // Only the POSTs are counted, so this needs exactly one call per target.
    check(probe.server.calls == static_cast<int>(probe.targets.size()), "the server saw every call");
    check(probe.server.preflight_seen, "the server saw the preflight");
    check(probe.server.preflight_headers.find("authorization") != std::string::npos &&
              probe.server.preflight_headers.find("content-type") != std::string::npos,
          "the preflight asked for authorization and content-type (asked: " + probe.server.preflight_headers + ")");
    // Every recorded Origin must be the app scheme's origin.
    for (const auto& origin : probe.server.origins) {
        check(origin == "app://localhost", "the server saw Origin " + origin);
    }
    const auto stored = report_field(probe.report, "stored");
    // On a second run with --expect first, this passes only if the first run's value was kept in
    // the data folder.
    check(stored == probe.expected,
          "localStorage held " + (stored ? "\"" + *stored + "\"" : std::string("nothing")) + ", expected " +
              (probe.expected ? "\"" + *probe.expected + "\"" : std::string("nothing")));
    // The value written in this run must read back at once.
    check(report_field(probe.report, "written") == probe.write_value, "localStorage took the new value");
    return failures == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: scheme_probe --data-dir DIR --write VALUE (--expect VALUE | --expect-nothing)"
                 " [--timeout S]\n");
    // Status 2 for bad usage, kept apart from 1 for failed checks.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Probe probe;
    bool expectation_given = false;
    // Default time the page gets to report before the window closes.
    unsigned timeout_seconds = 60;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option that takes a value needs a following argument. Without one it falls through to
        // usage.
        bool has_value = i + 1 < argc;
        if (arg == "--data-dir" && has_value) {
            probe.data_dir = argv[++i];
        } else if (arg == "--write" && has_value) {
            probe.write_value = argv[++i];
        } else if (arg == "--expect" && has_value) {
            probe.expected = argv[++i];
            expectation_given = true;
        } else if (arg == "--expect-nothing") {
            expectation_given = true;
        } else if (arg == "--timeout" && has_value) {
            timeout_seconds = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            return usage();
        }
    }
    // A data folder, a value to write and one of the two expectation options are all required.
    if (probe.data_dir.empty() || probe.write_value.empty() || !expectation_given) return usage();
    // Without a display there is no window, so the probe exits with status 2.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "scheme_probe: no display\n");
        return 2;
    }

    // Requests to /ping go to serve_ping with the probe's ServerRecord as its data.
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, "/ping", serve_ping, &probe.server, nullptr);
    // Loopback is always tried. The network address is tried only when the machine has one.
    if (!listen_on(server, "127.0.0.1", "loopback", probe)) return 1;
    if (auto address = first_network_address()) {
        if (!listen_on(server, *address, "network", probe)) return 1;
    } else {
        std::printf("note: no non-loopback IPv4 address here; only 127.0.0.1 is tried\n");
    }

    // Web data and cache live under the given folder, so the two runs share storage only when they
    // are given the same --data-dir.
    const std::string web_data = probe.data_dir + "/web";
    const std::string web_cache = probe.data_dir + "/web-cache";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    // Registers the app scheme for the page, then marks it secure and CORS-enabled so the page's
    // fetches to the HTTP server go through CORS checks, which serve_ping's headers answer.
    webkit_web_context_register_uri_scheme(context, "app", serve_scheme, &probe, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The signal detail "invoke" matches the handler name registered next and the
    // messageHandlers.invoke the page posts to.
    g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(on_report), &probe);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr);

    // The view takes the custom context and content manager, so both the scheme and the message
    // handler apply to it.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, nullptr));
    probe.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(probe.window), "scheme probe");
    gtk_window_set_default_size(GTK_WINDOW(probe.window), 400, 300);
    gtk_container_add(GTK_CONTAINER(probe.window), view);
    // Destroying the window quits gtk_main, which is how both close paths end the run.
    g_signal_connect(probe.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The timeout bounds the wait for a page that never reports.
    g_timeout_add_seconds(timeout_seconds, on_timeout, &probe);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/");
    gtk_widget_show_all(probe.window);
    // Returns once the window is destroyed, either by the report or by the timeout.
    gtk_main();

    // The checks run after the loop, and the objects made in main are released before exiting with
    // the verdict.
    const int status = verdict(probe);
    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(data_manager);
    g_object_unref(server);
    return status;
}
