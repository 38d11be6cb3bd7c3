// End-to-end tests of the command bridge: every case starts the real bridge
// program over a fresh data folder (and its own XDG_DATA_HOME) and speaks
// HTTP to it with libcurl, as the browser tests and the interface do. The
// last case walks a shop through its first month, command by command, with
// the journal lines and statements it must produce written out beside it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "json/terminal_config_json.hpp"
#include "json/value.hpp"

// POSIX leaves the declaration of environ to the program, and child_environment walks it to copy
// this process's variables.
extern char** environ;

namespace shop::bridge_e2e {
namespace {

namespace fs = std::filesystem;

// ---- A temporary folder per case --------------------------------------------

class TempFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700, so the
    // edited pattern becomes the folder's path; a null result throws before path_ is set.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "bridge-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is simply left behind.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---- The bridge as a child process -------------------------------------------

// The environment of this process with XDG_DATA_HOME pointed at `xdg`.
std::vector<std::string> child_environment(const fs::path& xdg) {
    // Any inherited XDG_DATA_HOME is dropped first, so the child sees exactly one, the one
    // appended after the loop.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) variables.emplace_back(*entry);
    }
    variables.push_back("XDG_DATA_HOME=" + xdg.string());
    return variables;
}

// execve wants a null-terminated array of char*. The pointers point into `texts`, so that vector
// must outlive the result and must not change size while the result is in use.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the bridge (or another build of it) with its standard output (and,
// when asked, its standard error) on a pipe; the read end is returned. The
// bridge ends with this process, so a test that crashes leaves no server
// behind.
std::pair<pid_t, int> spawn_bridge(std::vector<std::string> arguments, const fs::path& xdg, bool capture_errors,
                                   const char* program = COMMAND_BRIDGE_PATH) {
    // O_CLOEXEC closes both pipe ends in the child at exec. The exception is what dup2 copies onto
    // standard output and standard error, because dup2 clears the flag on the new descriptor. The
    // bridge therefore holds only those copies of the write end.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    // argv[0] is the program path itself.
    arguments.insert(arguments.begin(), program);
    // argv and envp are built before fork, because allocating in the child of a threaded process
    // is not async-signal-safe.
    auto environment = child_environment(xdg);
    auto argv = pointers_to(arguments);
    auto envp = pointers_to(environment);

    // Taken before fork so the child can compare it with getppid.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(126);
        if (dup2(pipe_ends[1], STDOUT_FILENO) < 0) _exit(126);
        if (capture_errors && dup2(pipe_ends[1], STDERR_FILENO) < 0) _exit(126);
        // execve returns only on failure. Exit 127 then tells a program that could not be run
        // apart from the 126 of a failed set-up step.
        execve(program, argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write end, so a read sees end of file as soon as the bridge (and
    // whatever inherited its output) has closed it.
    close(pipe_ends[1]);
    return {pid, pipe_ends[0]};
}

// Blocks until the child ends and reports it in the manner of a shell: a normal exit gives its
// code, and death by a signal gives 128 plus the signal's number, so SIGTERM (15) gives 143.
int exit_code_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class BridgeProcess {
public:
    // Starts the bridge on port 0, so the system picks a free port, then blocks until the bridge
    // prints the port it listens on. Standard error is not captured and goes to the test's own
    // standard error.
    BridgeProcess(const fs::path& data_dir, const fs::path& xdg, std::vector<std::string> extra = {}) {
        // The cheapest bcrypt cost: these cases sign in often, and the rules do
        // not depend on it.
        std::vector<std::string> arguments{"--data-dir", data_dir.string(), "--port", "0", "--pin-cost", "4"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto [pid, output] = spawn_bridge(std::move(arguments), xdg, false);
        pid_ = pid;
        // fdopen wraps the read end so getline can be used; the later fclose closes the descriptor
        // as well.
        output_ = fdopen(output, "r");

        // The bridge says where it listens once it is ready; the end of its
        // output before that means it failed to start.
        constexpr std::string_view ready = "listening on 127.0.0.1:";
        char* line = nullptr;
        std::size_t capacity = 0;
        // getline allocates and grows `line` as needed; the buffer is freed once, after the loop.
        while (getline(&line, &capacity, output_) != -1) {
            const std::string_view text(line);
            if (text.starts_with(ready)) {
                port_ = std::stoi(std::string(text.substr(ready.size())));
                break;
            }
        }
        std::free(line);
        // port_ still 0 means end of file came before the ready line. The child is reaped so its
        // exit code can go into the exception.
        if (port_ == 0) {
            std::fclose(output_);
            const int code = exit_code_of(pid_);
            throw std::runtime_error("the bridge ended before listening, exit code " + std::to_string(code));
        }
        // Handlers print diagnostic lines; the pipe must never fill up.
        drain_ = std::thread([stream = output_] {
            char buffer[4096];
            while (std::fread(buffer, 1, sizeof buffer, stream) > 0) {
            }
        });
    }
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;
    // The order matters. SIGTERM ends the bridge and waiting reaps it, which closes the pipe's
    // write end. The drain thread then sees end of file and can be joined. Only then is the stream
    // closed, because closing it earlier would pull it from under the thread.
    ~BridgeProcess() {
        kill(pid_, SIGTERM);
        exit_code_of(pid_);
        drain_.join();
        std::fclose(output_);
    }

    int port() const { return port_; }

private:
    // -1 until the constructor has spawned the child; port_ stays 0 until the ready line is read.
    pid_t pid_ = -1;
    int port_ = 0;
    FILE* output_ = nullptr;
    std::thread drain_;
};

// Runs the bridge to its end and collects everything it printed.
std::pair<int, std::string> run_bridge_to_end(std::vector<std::string> arguments, const fs::path& xdg,
                                              const char* program = COMMAND_BRIDGE_PATH) {
    // Captures standard error as well, because the start-up refusals these cases look for are
    // printed there or on standard output.
    auto [pid, output] = spawn_bridge(std::move(arguments), xdg, true, program);
    std::string printed;
    char buffer[4096];
    // Reads until end of file (0) or an error (-1). End of file comes once every holder of the
    // write end has closed it, normally when the bridge exits.
    for (ssize_t got; (got = read(output, buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    close(output);
    // The exit code is collected only after everything has been read, so the child can never block
    // on a full pipe while the parent waits.
    return {exit_code_of(pid), printed};
}

// ---- HTTP with libcurl ----------------------------------------------------------

struct Answer {
    // 0 until curl reads a status line. allow and security_policy come from collect_headers, and
    // content_type from curl's own record of the header.
    long status = 0;
    std::string body;
    std::string content_type;
    std::string allow;
    std::string security_policy;
};

// Lets gtest failure messages show the status and body of an answer.
std::ostream& operator<<(std::ostream& out, const Answer& answer) { return out << answer.status << " " << answer.body; }

// libcurl's write callback: returning anything other than the byte count given makes curl abort
// the transfer with an error.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Called once for each header line, including the status line and the blank line that ends the
// headers. Those lines have no colon and are skipped. Names are lowercased because HTTP header
// names ignore case.
std::size_t collect_headers(char* data, std::size_t size, std::size_t count, void* target) {
    auto& answer = *static_cast<Answer*>(target);
    const std::string_view header(data, size * count);
    const auto colon = header.find(':');
    if (colon == std::string_view::npos) return size * count;
    std::string name(header.substr(0, colon));
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Trailing CR and LF and leading spaces are cut, so "Allow: POST\r\n" gives "POST". A header
    // that comes twice keeps its last value.
    std::string value(header.substr(colon + 1));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
        value.pop_back();
    while (!value.empty() && value.front() == ' ')
        value.erase(0, 1);
    if (name == "allow") answer.allow = value;
    if (name == "content-security-policy") answer.security_policy = value;
    return size * count;
}

class HttpClient {
public:
    explicit HttpClient(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {
        // The function-local static runs curl_global_init once per process. Its result is kept, so
        // after a failed initialisation every later constructor throws too.
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!initialised) throw std::runtime_error("curl_global_init failed");
        // One easy handle per client, reused by every request, which lets libcurl keep the
        // connection open between requests.
        handle_ = curl_easy_init();
        if (handle_ == nullptr) throw std::runtime_error("curl_easy_init failed");
    }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient() { curl_easy_cleanup(handle_); }

    // `path` goes out exactly as written: dot segments are not resolved.
    Answer request(std::string_view method, std::string_view path, std::optional<std::string> body = std::nullopt,
                   const std::vector<std::string>& extra_headers = {}) {
        // Clears every option left by the previous request, such as NOBODY, a custom method or a
        // body. Without it a HEAD or PUT would carry over into the next call.
        curl_easy_reset(handle_);
        Answer answer;
        const std::string url = base_ + std::string(path);
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        // Without PATH_AS_IS curl would remove /../ and /./ before sending, and the asset cases
        // with dot segments would never reach the bridge as written.
        curl_easy_setopt(handle_, CURLOPT_PATH_AS_IS, 1L);
        // Keeps libcurl from using signals for timeouts, which matters in a process that also runs
        // threads.
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, append_body);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, collect_headers);
        curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &answer);
        // Every request says it carries JSON, even a GET without a body.
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        // Large bodies go out at once instead of waiting for a 100 Continue.
        headers = curl_slist_append(headers, "Expect:");
        for (const auto& header : extra_headers) headers = curl_slist_append(headers, header.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers);
        if (body) {
            // POSTFIELDS makes the request a POST and does not copy the body; `body` lives until
            // the end of this call, which covers curl_easy_perform.
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body->data());
            // An explicit length, so the body is not measured with strlen, which would stop at a
            // zero byte.
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        }
        const std::string verb(method);
        // HEAD is done through NOBODY, so curl does not wait for a body. Any verb other than the
        // default (POST with a body, GET without one) only replaces the method word, so a PUT with
        // "{}" sends that body under PUT.
        if (verb == "HEAD") {
            curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
        } else if (verb != (body ? "POST" : "GET")) {
            curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        const CURLcode done = curl_easy_perform(handle_);
        // The header list is freed once the transfer is over; the next request's reset drops
        // curl's pointer to it.
        curl_slist_free_all(headers);
        // A transport failure throws rather than returning an Answer. The restart case relies on
        // this when the bridge execs without answering.
        if (done != CURLE_OK) throw std::runtime_error(std::string("HTTP request failed: ") + curl_easy_strerror(done));
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &answer.status);
        char* type = nullptr;
        // The content type points into curl's memory, which is valid only until the next request,
        // so it is copied at once.
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &type);
        if (type != nullptr) answer.content_type = type;
        return answer;
    }

private:
    std::string base_;
    CURL* handle_ = nullptr;
};

// ---- Reading replies ------------------------------------------------------------

json::Value parse_reply(const std::string& text) {
    // Throws with the raw text, so a reply that is no JSON shows up in the failure message.
    auto value = json::parse(text);
    if (!value) throw std::runtime_error("the reply is not JSON: " + text);
    return *value;
}

// Throws naming the key and the whole value, so a missing field in a reply is reported instead of
// read as null.
const json::Value& at(const json::Value& value, std::string_view key) {
    const json::Value* found = value.find(key);
    if (found == nullptr) throw std::runtime_error("no key `" + std::string(key) + "` in " + json::write(value));
    return *found;
}

// The JSON value may hold a non-negative number as unsigned, so both forms are accepted and
// returned as int64.
std::int64_t integer(const json::Value& value) {
    if (value.is_uint()) return static_cast<std::int64_t>(value.as_uint());
    if (value.is_int()) return value.as_int();
    throw std::runtime_error("not an integer: " + json::write(value));
}

std::int64_t integer(const json::Value& value, std::string_view key) { return integer(at(value, key)); }

// Throws unless the value under `key` is a JSON string.
std::string text(const json::Value& value, std::string_view key) {
    const json::Value& found = at(value, key);
    if (!found.is_string()) throw std::runtime_error("not a string: " + json::write(found));
    return found.as_string();
}

// The one element of a list whose `key` equals `wanted`.
const json::Value& element_with(const json::Value& list, std::string_view key, const json::Value& wanted) {
    // Returns the first element whose `key` compares equal to `wanted`, for example the product
    // row whose "id" is a given id; it throws if there is none.
    for (const auto& element : list.as_array()) {
        if (at(element, key) == wanted) return element;
    }
    throw std::runtime_error("no element with " + std::string(key) + " " + json::write(wanted) + " in " +
                             json::write(list));
}

// ---- The fixture: one bridge over a fresh data folder -------------------------------

// The role file of a primary terminal, as the program writes it.
void write_primary_role(const fs::path& data_dir) {
    // Readable by others, so that the bridge's own restriction is seen.
    fs::create_directories(data_dir);
    // The folder gets mode 0755, so the later check that the data folder is 0700 shows the bridge
    // tightening it itself.
    fs::permissions(data_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    // The role file holds the serialised PrimaryTerminal, written the way the program writes it,
    // so the bridge starts with the full primary state.
    std::ofstream(data_dir / "terminal_config.json") << json::write_terminal_config(PrimaryTerminal{});
}

// None writes no role file, so the bridge starts before any terminal role is chosen.
enum class Role { Primary, None };

class BridgeTest : public ::testing::Test {
protected:
    // Members are built in declaration order: folder_, then bridge_, then client_. That puts
    // folder_ in place before prepared_data_dir and data_dir use its path, and the bridge's port
    // is known before the client is made.
    explicit BridgeTest(std::vector<std::string> extra = {}, Role role = Role::Primary)
        : bridge_(std::make_unique<BridgeProcess>(prepared_data_dir(role), xdg(), std::move(extra))),
          client_(std::make_unique<HttpClient>(bridge_->port())) {}

    fs::path data_dir() const { return folder_.path() / "data"; }
    fs::path xdg() const { return folder_.path() / "xdg"; }

    // Writes the primary role file when asked, then returns the data folder for the bridge's
    // arguments.
    fs::path prepared_data_dir(Role role) const {
        if (role == Role::Primary) write_primary_role(data_dir());
        return data_dir();
    }

    // A new bridge process over the same data folder.
    void restart() {
        client_.reset();
        bridge_.reset();
        bridge_ = std::make_unique<BridgeProcess>(data_dir(), xdg());
        client_ = std::make_unique<HttpClient>(bridge_->port());
    }

    // Always sends a body, so every call through it is a POST.
    Answer post(std::string_view path, std::string body) { return client_->request("POST", path, std::move(body)); }

    // The command's name becomes the last path segment and its arguments the JSON object of the
    // body. An empty object gives the body "{}".
    Answer invoke(std::string_view command, const json::Object& arguments = {}) {
        return post("/invoke/" + std::string(command), json::write(json::Value(arguments)));
    }

    // The reply of a command that must succeed.
    json::Value ok(std::string_view command, const json::Object& arguments = {}) {
        // A failure here is not fatal: it is added to the test and a null Value is returned, so
        // the steps after it still run and report their own results.
        const Answer answer = invoke(command, arguments);
        if (answer.status != 200) {
            ADD_FAILURE() << command << " answered " << answer;
            return json::Value();
        }
        return parse_reply(answer.body);
    }

    // The error text of a command that must be refused.
    std::string refused(std::string_view command, const json::Object& arguments = {}) {
        // A refusal must come as status 422 with a body that is a JSON string. Anything else is
        // recorded as a failure and gives an empty string.
        const Answer answer = invoke(command, arguments);
        if (answer.status != 422) {
            ADD_FAILURE() << command << " answered " << answer;
            return {};
        }
        const json::Value error = parse_reply(answer.body);
        if (!error.is_string()) {
            ADD_FAILURE() << command << " answered 422 with a body that is no JSON string: " << answer.body;
            return {};
        }
        return error.as_string();
    }

    // Declared first, so it is built before bridge_ and client_ and destroyed after them; the
    // bridge is stopped before its folder is removed.
    TempFolder folder_;
    std::unique_ptr<BridgeProcess> bridge_;
    std::unique_ptr<HttpClient> client_;
};

// The error body of a refusal as the plain text it carries.
std::string error_text(const Answer& answer) {
    const json::Value error = parse_reply(answer.body);
    return error.is_string() ? error.as_string() : "(not a string) " + answer.body;
}

// The arguments of create_first_user: a nested "input" object with the name and a six-digit PIN.
// Later cases sign in again with this PIN.
const json::Object first_owner{{"input", json::Object{{"name", "Amina"}, {"pin", "111111"}}}};

// ---- The channel itself ------------------------------------------------------------

using BridgeChannelTest = BridgeTest;

// Names are matched exactly: case, a trailing underscore and a percent-decoded trailing space
// ("%20") all count. An empty name after "/invoke/" is a name too, and each 404 repeats the name
// as decoded.
TEST_F(BridgeChannelTest, UnknownCommandsAre404NamingTheCommandAsSent) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/invoke/Login", "Command Login not found"},
        {"/invoke/login%20", "Command login  not found"},
        {"/invoke/record_sale_", "Command record_sale_ not found"},
        {"/invoke/", "Command  not found"},
        // A route of the local network, never a command.
        {"/invoke/pair", "Command pair not found"},
        // A name that is no text comes back with U+FFFD, so the body is valid JSON.
        {"/invoke/list%FFusers", "Command list\xEF\xBF\xBDusers not found"},
    };
    // Each path is posted with the body "{}", so only the name can be at fault.
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        const Answer answer = post(path, "{}");
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(error_text(answer), message);
    }
}

// A body that does not parse, or that parses to anything but an object, is refused with 422. The
// parser's message gives a line and column, for example column 17 just past the closing brace of
// {"pin":"123456"}.
TEST_F(BridgeChannelTest, BodiesThatAreNoJsonObjectAre422AndNeverEchoed) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "the arguments are not valid JSON: EOF while parsing a value at line 1 column 0"},
        {"{", "the arguments are not valid JSON: EOF while parsing an object at line 1 column 1"},
        {"{\"pin\":\"123456\"} x", "the arguments are not valid JSON: trailing characters at line 1 column 17"},
        {"[\"123456\"]", "the arguments must be a JSON object, not an array"},
        {"\"123456\"", "the arguments must be a JSON object, not a string"},
        {"123456", "the arguments must be a JSON object, not a number"},
        {"null", "the arguments must be a JSON object, not null"},
        {"{\"name\":\"Bad\xFF\"}",
         "the arguments are not valid JSON: invalid utf-8 sequence found while parsing a string at line 1 column 13"},
        {"{\"pin\":\"\\ud800\"}",
         "the arguments are not valid JSON: lone leading surrogate in hex escape at line 1 column 14"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        // Every body goes to login, a command whose arguments hold a PIN, so the check that the
        // reply never holds "123456" is meaningful.
        const Answer answer = post("/invoke/login", body);
        EXPECT_EQ(answer.status, 422);
        EXPECT_EQ(error_text(answer), message);
        // The body may be a PIN.
        EXPECT_EQ(answer.body.find("123456"), std::string::npos);
    }
}

// The dispatcher's texts name the command and the argument key. Keys are case-sensitive, so "Pin"
// counts as missing. An integer given where a string is wanted is shown as *** instead of its
// digits.
TEST_F(BridgeChannelTest, ArgumentRefusalsAre422WithTheDispatchersText) {
    struct Case {
        std::string command;
        json::Object arguments;
        std::string error;
    };
    const std::vector<Case> cases{
        {"login", {}, "invalid args `pin` for command `login`: command login missing required key pin"},
        {"login",
         {{"Pin", "111111"}},
         "invalid args `pin` for command `login`: command login missing required key pin"},
        {"login",
         {{"pin", 111111}},
         "invalid args `pin` for command `login`: invalid type: integer `***`, expected a string"},
        {"login", {{"pin", "12345"}}, "invalid input: PIN must be exactly 6 digits"},
        {"create_first_user",
         {{"input", nullptr}},
         "invalid args `input` for command `create_first_user`: invalid type: null, expected struct FirstUserInput"},
        {"create_first_user",
         {{"input", json::Object{{"name", "Amina"}}}},
         "invalid args `input` for command `create_first_user`: missing field `pin`"},
        {"create_first_user",
         {{"input", json::Object{{"name", "Amina"}, {"pin", 111111}}}},
         "invalid args `input` for command `create_first_user`: invalid type: integer `***`, expected a string"},
    };
    // Each case is one command with its arguments, and the trace shows both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + json::write(json::Value(c.arguments)));
        EXPECT_EQ(refused(c.command, c.arguments), c.error);
    }
    // None of them made a user.
    EXPECT_EQ(ok("needs_first_user_setup"), json::Value(true));
}

// The cap is 2 * 1024 * 1024 = 2097152 bytes. "{}" padded with spaces to exactly that length is
// still a JSON object and is served, while one more space gives 413.
TEST_F(BridgeChannelTest, BodiesAreCappedAtTwoMebibytes) {
    constexpr std::size_t cap = 2 * 1024 * 1024;
    std::string at_cap = "{}";
    at_cap.resize(cap, ' ');
    const Answer accepted = post("/invoke/needs_first_user_setup", at_cap);
    EXPECT_EQ(accepted.status, 200) << accepted;
    EXPECT_EQ(accepted.body, "true");

    // The 413 comes with the limit in bytes, and the bridge keeps serving afterwards.
    const Answer too_large = post("/invoke/needs_first_user_setup", at_cap + " ");
    EXPECT_EQ(too_large.status, 413);
    EXPECT_EQ(error_text(too_large), "request body is larger than 2097152 bytes");

    // The bridge goes on serving after the refusal.
    EXPECT_EQ(ok("ping"), json::Value(true));
}

// Without --assets only POST to /invoke/ is served. Other methods there get 405 with "Allow:
// POST", and every other path gets 404, including a POST to a command name without the /invoke/
// prefix.
TEST_F(BridgeChannelTest, OnlyPostInvokesAndNothingElseIsServedWithoutAssets) {
    struct Case {
        std::string method;
        std::string path;
        long status;
    };
    const std::vector<Case> cases{
        {"GET", "/invoke/ping", 405}, {"PUT", "/invoke/ping", 405}, {"GET", "/", 404},
        {"GET", "/index.html", 404},  {"POST", "/ping", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        // GET goes without a body; every other method sends "{}".
        const Answer answer =
            client_->request(c.method, c.path, c.method == "GET" ? std::nullopt : std::optional<std::string>("{}"));
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 405) {
            EXPECT_EQ(answer.allow, "POST");
        }
    }
}

// Replies are JSON texts: true, null, or the new user's id as a bare number, all with a JSON
// content type that names UTF-8.
TEST_F(BridgeChannelTest, RepliesAreJsonTextsAsTheWindowGetsThem) {
    EXPECT_EQ(invoke("ping").body, "true");
    EXPECT_EQ(invoke("needs_first_user_setup").body, "true");
    const Answer created = invoke("create_first_user", first_owner);
    EXPECT_EQ(created.status, 200);
    // The database seeds an owner without a PIN first.
    EXPECT_EQ(created.body, "2");
    EXPECT_EQ(created.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(invoke("logout").body, "null");
}

// By the time the bridge listens, the data folder is owner-only (0700), although
// write_primary_role made it 0755, and the database file exists.
TEST_F(BridgeChannelTest, TheDataFolderIsCreatedForItsOwnerOnly) {
    struct stat info {};
    ASSERT_EQ(stat(data_dir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(data_dir() / "harbek.sqlite"));
}

// ---- Sign-in through the bridge ---------------------------------------------------

using BridgeSessionTest = BridgeTest;

// Before the first user exists, the set-up step runs for anyone. Creating the first user signs
// that owner in, and a second create_first_user is refused.
TEST_F(BridgeSessionTest, FirstRunSignsTheOwnerInForTheSetupSteps) {
    EXPECT_EQ(ok("needs_first_user_setup"), json::Value(true));
    // Before any PIN exists the set-up steps are open to anyone.
    EXPECT_EQ(ok("seed_default_chart_of_accounts"), json::Value());
    EXPECT_EQ(ok("create_first_user", first_owner), json::Value(2));
    EXPECT_EQ(ok("needs_first_user_setup"), json::Value(false));
    // Now they are the owner's, who is signed in by the creation.
    EXPECT_EQ(ok("seed_default_chart_of_accounts"), json::Value());

    EXPECT_EQ(refused("create_first_user", {{"input", json::Object{{"name", "Bashir"}, {"pin", "999999"}}}}),
              "invalid input: a user already exists");
}

// Each step is checked on both status and body. Logging out while already logged out is still 200
// with null, and a wrong PIN leaves the terminal signed out.
TEST_F(BridgeSessionTest, LoginAndLogoutDecideWhoMayRunTheSetupSteps) {
    ASSERT_EQ(ok("create_first_user", first_owner), json::Value(2));
    const std::string amina = R"({"id":2,"name":"Amina","role":"owner","is_active":true})";
    struct Step {
        std::string command;
        json::Object arguments;
        long status;
        std::string body;
    };
    // A refusal's body is the JSON-quoted error text; a successful login returns the user object.
    const std::vector<Step> steps{
        {"logout", {}, 200, "null"},
        {"seed_default_chart_of_accounts", {}, 422, json::quote("invalid input: not logged in")},
        {"login", {{"pin", "999999"}}, 422, json::quote("invalid input: incorrect PIN")},
        {"seed_default_chart_of_accounts", {}, 422, json::quote("invalid input: not logged in")},
        {"login", {{"pin", "111111"}}, 200, amina},
        {"seed_default_chart_of_accounts", {}, 200, "null"},
        {"logout", {}, 200, "null"},
        {"logout", {}, 200, "null"},
        {"seed_default_chart_of_accounts", {}, 422, json::quote("invalid input: not logged in")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command + " " + json::write(json::Value(step.arguments)));
        const Answer answer = invoke(step.command, step.arguments);
        EXPECT_EQ(answer.status, step.status);
        EXPECT_EQ(answer.body, step.body);
    }
}

// Users and accounts are kept in the database, but sign-in is not carried across a restart. The 11
// accounts are the default chart seeded before the restart.
TEST_F(BridgeSessionTest, ARestartKeepsTheShopButSignsEveryoneOut) {
    ASSERT_EQ(ok("create_first_user", first_owner), json::Value(2));
    ASSERT_EQ(ok("seed_default_chart_of_accounts"), json::Value());
    restart();
    EXPECT_EQ(ok("needs_first_user_setup"), json::Value(false));
    EXPECT_EQ(refused("seed_default_chart_of_accounts"), "invalid input: not logged in");
    EXPECT_EQ(text(ok("login", {{"pin", "111111"}}), "name"), "Amina");
    EXPECT_EQ(ok("list_accounts").as_array().size(), 11u);
}

// ---- Backups ---------------------------------------------------------------------------

// A backup made, the shop changed and a device paired after it, then the
// backup restored: the next start holds the backup's business data, with this
// computer's paired devices and identifier carried over, and backs the
// restored shop up at once.
TEST(BridgeRestoreTest, ARestoreRoundTripKeepsThisComputersDevicesAndIdentifier) {
    // No fixture: this case needs two bridges in turn over one data folder, the first started with
    // --pick-file.
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    write_primary_role(data);
    const fs::path picked = folder.path() / "chosen" / "shop.sqlite";
    fs::create_directories(picked.parent_path());
    // Checks the status without stopping the case, then parses the body; a failed call whose body
    // is not JSON throws from parse_reply.
    const auto call = [](HttpClient& client, std::string_view command, const json::Object& arguments = {}) {
        const Answer answer = client.request("POST", "/invoke/" + std::string(command), json::write(json::Value(arguments)));
        EXPECT_EQ(answer.status, 200) << command << " " << answer;
        return parse_reply(answer.body);
    };
    // update_settings takes the whole settings object, so the current one is read, its business
    // name changed, and all of it written back.
    const auto rename_shop = [&](HttpClient& client, const std::string& name) {
        json::Value settings = call(client, "get_settings");
        json::Object changed = settings.as_object();
        changed["business_name"] = name;
        call(client, "update_settings", {{"settings", json::Value(changed)}});
    };
    // A 64-character token for the device row added after the backup; after the restore the row
    // must still carry it.
    const std::string digest(64, 'a');
    {
        // --pick-file makes the bridge's file dialog answer with `picked`, which the restore's
        // pick_restore_file returns.
        BridgeProcess bridge(data, folder.path() / "xdg", {"--pick-file", picked.string()});
        HttpClient client(bridge.port());
        call(client, "create_first_user", first_owner);
        rename_shop(client, "Hodan Traders");
        const json::Value made = call(client, "create_backup_now");
        // The backup is copied out of the backups folder to where a user would pick it from, so
        // the restore reads a file outside the data folder.
        fs::copy_file(data / "backups" / text(made, "file_name"), picked);

        // After the backup: a new name, a paired device and this computer's identifier.
        rename_shop(client, "Renamed Since");
        {
            // The live database is changed directly, to add a paired device and set this
            // computer's identifier after the backup was made.
            auto live = db::Connection::open(data / "harbek.sqlite", SQLITE_OPEN_READWRITE);
            ASSERT_TRUE(live);
            ASSERT_TRUE(live->execute_batch("INSERT INTO authorized_devices (id, device_name, token) VALUES (7, "
                                            "'Counter till', '" + digest + "');"
                                            "UPDATE app_settings SET device_identifier = 'this-computer'"));
        }
        EXPECT_EQ(json::write(call(client, "pick_restore_file")), json::quote(picked.string()));
        // This bridge has no --restart option, so the call only stages pending_restore.sqlite and
        // returns null; the restore is taken when the next bridge starts.
        EXPECT_EQ(call(client, "restore_backup_and_relaunch", {{"sourcePath", picked.string()}}), json::Value());
        EXPECT_TRUE(fs::exists(data / "pending_restore.sqlite"));
    }

    // The first bridge has ended with its scope, so this start finds the staged file and swaps it
    // in before listening.
    BridgeProcess next(data, folder.path() / "xdg");
    HttpClient client(next.port());
    const json::Value settings = call(client, "get_settings");
    // The business name is the backup's, while the identifier set after the backup was carried
    // over.
    EXPECT_EQ(text(settings, "business_name"), "Hodan Traders");
    EXPECT_EQ(text(settings, "device_identifier"), "this-computer");
    EXPECT_FALSE(fs::exists(data / "pending_restore.sqlite"));
    EXPECT_EQ(text(call(client, "login", {{"pin", "111111"}}), "name"), "Amina");
    {
        // Read-only, so the check cannot change the database the running bridge holds.
        auto live = db::Connection::open(data / "harbek.sqlite", SQLITE_OPEN_READONLY);
        ASSERT_TRUE(live);
        auto device = db::query_single_row_sql(*live, "SELECT device_name || '|' || token FROM authorized_devices", {},
                                               [](const db::Row& row) { return row.text(0); });
        ASSERT_TRUE(device);
        EXPECT_EQ(*device, "Counter till|" + digest);
    }
    // The first start's backup, the one made on demand, and this start's.
    EXPECT_EQ(call(client, "list_backups").as_array().size(), 3u);
}

// ---- The restart in place -------------------------------------------------------------

// A loopback port that was free a moment ago.
int unused_port() {
    // Binds to port 0 on loopback, reads the port the system gave, and closes the socket. Another
    // process could take the port before the bridge binds it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// The sockets that process `pid` holds, as "socket:[inode]".
std::set<std::string> sockets_of(pid_t pid) {
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with("socket:")) sockets.insert(target.string());
    }
    return sockets;
}

// A bridge that starts itself again in place as the program does, read line
// by line so that a case can wait for each start's "listening on".
class RestartingBridge {
public:
    // Started with "--restart exec", so a restore restarts in place under the same pid. The same
    // pipe stays its standard output across the exec and carries each start's lines.
    RestartingBridge(std::vector<std::string> arguments, const fs::path& xdg) {
        arguments.insert(arguments.end(), {"--restart", "exec"});
        auto [pid, output] = spawn_bridge(std::move(arguments), xdg, false);
        pid_ = pid;
        output_ = fdopen(output, "r");
    }
    RestartingBridge(const RestartingBridge&) = delete;
    RestartingBridge& operator=(const RestartingBridge&) = delete;
    // There is no drain thread here; the output is read only in next_start, so a case calls
    // next_start before the bridge has printed much.
    ~RestartingBridge() {
        kill(pid_, SIGTERM);
        exit_code_of(pid_);
        std::fclose(output_);
    }

    // The port of the next start, and every line printed on the way.
    int next_start(std::string* printed = nullptr) {
        constexpr std::string_view ready = "listening on 127.0.0.1:";
        char* line = nullptr;
        std::size_t capacity = 0;
        int port = 0;
        while (port == 0 && getline(&line, &capacity, output_) != -1) {
            const std::string_view text(line);
            if (printed != nullptr) printed->append(text);
            if (text.starts_with(ready)) port = std::stoi(std::string(text.substr(ready.size())));
        }
        std::free(line);
        if (port == 0) throw std::runtime_error("the bridge ended before listening");
        return port;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// The primary paired with a till, its backup restored through the restart in
// place: the restarted bridge holds none of the old run's sockets, serves
// the network port again, and a device pairs and pings there.
TEST(BridgeRestartTest, ARestoreRestartsInPlaceAndTheNetworkServerPairsAndAnswersAgain) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    write_primary_role(data);
    const fs::path picked = folder.path() / "chosen" / "shop.sqlite";
    fs::create_directories(picked.parent_path());
    // The network port is chosen before the start and passed explicitly, so the restarted bridge
    // must bind the very same port again.
    const int lan_port = unused_port();
    RestartingBridge bridge({"--data-dir", data.string(), "--port", "0", "--pin-cost", "4", "--lan-port",
                             std::to_string(lan_port), "--pick-file", picked.string()},
                            folder.path() / "xdg");
    const auto call = [](HttpClient& client, std::string_view command, const json::Object& arguments = {}) {
        const Answer answer = client.request("POST", "/invoke/" + std::string(command), json::write(json::Value(arguments)));
        EXPECT_EQ(answer.status, 200) << command << " " << answer;
        return parse_reply(answer.body);
    };
    // Pairs a device on the network port with a code from the window.
    const auto pair = [&](HttpClient& window, const std::string& name) {
        const std::string code = call(window, "generate_pairing_code").as_string();
        HttpClient lan(lan_port);
        const Answer paired = lan.request(
            "POST", "/pair", json::write(json::Value(json::Object{{"device_name", name}, {"code", code}})));
        EXPECT_EQ(paired.status, 200) << paired;
        return text(parse_reply(paired.body), "token");
    };
    // A new client per call, so each ping opens its own connection to the network port with the
    // device's bearer token.
    const auto ping = [&](const std::string& token) {
        HttpClient lan(lan_port);
        return lan.request("POST", "/invoke/ping", "{}", {"Authorization: Bearer " + token});
    };

    // The first start's window port; every start prints a fresh one.
    const int first_port = bridge.next_start();
    std::string till;
    {
        HttpClient window(first_port);
        call(window, "create_first_user", first_owner);
        till = pair(window, "Till 2");
        EXPECT_EQ(ping(till).body, "true");
        const json::Value made = call(window, "create_backup_now");
        fs::copy_file(data / "backups" / text(made, "file_name"), picked);
        // pick_restore_file answers with the --pick-file path.
        EXPECT_EQ(json::write(call(window, "pick_restore_file")), json::quote(picked.string()));
    }
    // Taken while the first run serves both ports. After exec, a descriptor without close-on-exec
    // would survive under the same inode and show up in both sets.
    const std::set<std::string> old_sockets = sockets_of(bridge.pid());
    ASSERT_GE(old_sockets.size(), 2u) << "the window's listener and the network server's";
    {
        // The restart ends this run: the window's request gets no answer.
        HttpClient window(first_port);
        // The bridge execs without answering, so the connection drops and request throws.
        EXPECT_THROW(window.request("POST", "/invoke/restore_backup_and_relaunch",
                                    json::write(json::Value(json::Object{{"sourcePath", picked.string()}}))),
                     std::runtime_error);
    }
    std::string printed;
    const int next_port = bridge.next_start(&printed);
    // A "failed to bind" line from this start would mean the network port was still held across
    // the exec.
    EXPECT_EQ(printed.find("failed to bind"), std::string::npos) << printed;

    std::vector<std::string> kept;
    // set_intersection needs sorted ranges, which std::set gives.
    std::ranges::set_intersection(old_sockets, sockets_of(bridge.pid()), std::back_inserter(kept));
    // kept.front() is only evaluated when the expectation fails, that is, when kept has an
    // element.
    EXPECT_TRUE(kept.empty()) << "still held after the restart: " << kept.front();
    EXPECT_FALSE(fs::exists(data / "pending_restore.sqlite")) << "the restore was taken";

    HttpClient window(next_port);
    // A null server_error means the network server is running again.
    EXPECT_EQ(at(call(window, "get_local_network_info"), "server_error"), json::Value());
    EXPECT_EQ(text(call(window, "login", {{"pin", "111111"}}), "name"), "Amina");
    const std::string second_till = pair(window, "Till 3");
    const Answer pinged = ping(second_till);
    EXPECT_EQ(pinged.status, 200);
    EXPECT_EQ(pinged.body, "true");
    // The token paired before the backup still works, since the backup already held that device.
    EXPECT_EQ(ping(till).body, "true") << "the paired devices are carried over the restore";
}

// A primary whose network port is taken says so where the address is asked for.
TEST(BridgeRestartTest, ANetworkPortThatIsTakenIsTheReasonGivenWithTheAddress) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    write_primary_role(data);
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);

    BridgeProcess bridge(data, folder.path() / "xdg", {"--lan-port", std::to_string(ntohs(address.sin_port))});
    HttpClient window(bridge.port());
    const Answer answer = window.request("POST", "/invoke/get_local_network_info", "{}");
    ASSERT_EQ(answer.status, 200) << answer;
    EXPECT_EQ(text(parse_reply(answer.body), "server_error"),
              "failed to bind local network port: Address already in use");
    // The listener is closed only after the bridge has been asked, so the port is taken for the
    // whole case.
    close(taken);
}

// ---- The terminal's role --------------------------------------------------------------

class BridgeFirstRunTest : public BridgeTest {
protected:
    // Starts with no role file, so the bridge begins in first-run set-up.
    BridgeFirstRunTest() : BridgeTest({}, Role::None) {}
};

// Before a role is chosen, state-bound commands are refused and no database exists.
// confirm_primary_setup then builds the state in the running bridge, creating the database and
// writing the same role file that write_primary_role writes.
TEST_F(BridgeFirstRunTest, ChoosingThePrimaryRoleBuildsTheStateWithoutARestart) {
    EXPECT_EQ(ok("needs_terminal_setup"), json::Value(true));
    EXPECT_EQ(refused("get_settings"), "state not managed for field `state` on command `get_settings`");
    EXPECT_FALSE(fs::exists(data_dir() / "harbek.sqlite"));

    EXPECT_EQ(ok("confirm_primary_setup"), json::Value());
    EXPECT_EQ(ok("needs_terminal_setup"), json::Value(false));
    EXPECT_TRUE(ok("get_settings").is_object());
    EXPECT_TRUE(fs::is_regular_file(data_dir() / "harbek.sqlite"));
    std::ifstream role_file(data_dir() / "terminal_config.json");
    const std::string role((std::istreambuf_iterator<char>(role_file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(role, json::write_terminal_config(PrimaryTerminal{}));

    // The terminal is a primary already; asking again changes nothing.
    ASSERT_EQ(ok("create_first_user", first_owner), json::Value(2));
    // Confirming again after a user exists returns null and leaves the users as they are.
    EXPECT_EQ(ok("confirm_primary_setup"), json::Value());
    EXPECT_EQ(ok("needs_first_user_setup"), json::Value(false));
}

// A secondary role gives a bridge that answers but has no managed state and no database. A role
// file that is no JSON makes the start fail with exit code 1 before listening.
TEST(BridgeRoleTest, ASecondaryGetsNoStateAndACorruptRoleFileStopsTheBridge) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    fs::create_directories(data);
    std::ofstream(data / "terminal_config.json")
        << R"({"role": "secondary", "primary_ip": "192.168.1.5", "primary_port": 8420})";
    {
        BridgeProcess bridge(data, folder.path() / "xdg");
        HttpClient client(bridge.port());
        EXPECT_EQ(client.request("POST", "/invoke/needs_terminal_setup", "{}").body, "false");
        const Answer settings = client.request("POST", "/invoke/get_settings", "{}");
        EXPECT_EQ(settings.status, 422);
        EXPECT_EQ(error_text(settings), "state not managed for field `state` on command `get_settings`");
        EXPECT_FALSE(fs::exists(data / "harbek.sqlite"));
    }

    // trunc replaces the whole file with "{", which is not valid JSON.
    std::ofstream(data / "terminal_config.json", std::ios::trunc) << "{";
    const auto [code, printed] =
        run_bridge_to_end({"--data-dir", data.string(), "--port", "0"}, folder.path() / "xdg");
    EXPECT_EQ(code, 1);
    EXPECT_NE(printed.find("failed to load terminal config: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("listening on"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(data / "harbek.sqlite"));
}

// ---- The file dialogs ----------------------------------------------------------------

TEST(BridgeDialogTest, TheDialogsAnswerWithThePickedFilesInOrderThenCancel) {
    // Each --pick-file answers one dialog in the order given. "cancel" answers with no file, and
    // once the answers are used up every dialog is cancelled.
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    write_primary_role(data);
    // The picked name ends in ".PNG", and the stored copy ends in lowercase ".png".
    const fs::path picked = folder.path() / "Shop Logo.PNG";
    // The leading bytes are built with an explicit length of 8, then the rest of the picture is
    // appended.
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + "a small logo";
    std::ofstream(picked, std::ios::binary) << picture;
    const fs::path jpeg = folder.path() / "later.jpg";
    std::ofstream(jpeg, std::ios::binary) << "\xFF\xD8\xFF\xE0 a later logo";

    BridgeProcess bridge(data, folder.path() / "xdg",
                         {"--pick-file", picked.string(), "--pick-file", "cancel", "--pick-file", jpeg.string()});
    HttpClient client(bridge.port());
    const auto logo = [&] { return client.request("POST", "/invoke/set_business_logo", "{}"); };
    const auto stored_path = [&] {
        return json::write(at(parse_reply(client.request("POST", "/invoke/get_settings", "{}").body), "logo_path"));
    };
    // The logo is copied into the data folder under a fixed name with the picked file's extension.
    const std::string png_copy = (data / "business_logo.png").string();

    const Answer first = logo();
    EXPECT_EQ(first.status, 200) << first;
    EXPECT_EQ(first.body, json::quote(png_copy));
    EXPECT_EQ(stored_path(), json::quote(png_copy));
    std::ifstream copy(data / "business_logo.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), picture);

    // The cancel changes nothing; the jpg then replaces the path but not the file.
    EXPECT_EQ(logo().body, "null");
    EXPECT_EQ(stored_path(), json::quote(png_copy));
    // The jpg gets its own file name, so the png copy stays on disk and only the stored path
    // changes.
    EXPECT_EQ(logo().body, json::quote((data / "business_logo.jpg").string()));
    EXPECT_TRUE(fs::is_regular_file(data / "business_logo.png"));
    // Past the last answer every dialog is cancelled.
    EXPECT_EQ(logo().body, "null");
    EXPECT_EQ(stored_path(), json::quote((data / "business_logo.jpg").string()));
}

// ---- Start-up refusals ---------------------------------------------------------------

TEST(BridgeStartupTest, BadOptionsEndTheBridgeBeforeItListens) {
    // Option errors end the bridge with exit code 2 and a message naming the option. The data
    // folder is never created by any of them.
    TempFolder folder;
    const std::string data = (folder.path() / "data").string();
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--port", "0"}, 2, "--data-dir is required"},
        {{"--data-dir", data}, 2, "--port is required"},
        {{"--data-dir", data, "--port", "65536"}, 2, "--port wants a number from 0 to 65535, not \"65536\""},
        {{"--data-dir", data, "--port", "-1"}, 2, "--port wants a number from 0 to 65535, not \"-1\""},
        {{"--data-dir", data, "--port", "80x"}, 2, "--port wants a number from 0 to 65535, not \"80x\""},
        {{"--data-dir", data, "--port"}, 2, "--port needs a value"},
        {{"--data-dir", data, "--port", "0", "--verbose"}, 2, "unknown option \"--verbose\""},
        {{"--data-dir", data, "--port", "0", "--vendor-url"}, 2, "--vendor-url needs a value"},
        {{"--data-dir", data, "--port", "0", "--pin-cost", "3"}, 2, "--pin-cost wants a number from 4 to 31, not \"3\""},
        {{"--data-dir", data, "--port", "0", "--pin-cost", "12x"}, 2,
         "--pin-cost wants a number from 4 to 31, not \"12x\""},
        {{"--data-dir", data, "--port", "0", "--print-command-table"}, 2,
         "--print-command-table takes no other option"},
        {{"--data-dir", data, "--port", "0", "--pick-file", ""}, 2, "--pick-file needs a path or cancel"},
    };
    // The arguments are joined only to label the case in the trace.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& argument : c.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const auto [code, printed] = run_bridge_to_end(c.arguments, folder.path() / "xdg");
        EXPECT_EQ(code, c.exit_code);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(printed.find("listening on"), std::string::npos) << printed;
    }
    EXPECT_FALSE(fs::exists(data));
}

// Folder problems end the bridge with exit code 1. The second and third cases pass a file and a
// path that does not exist as --assets, and neither is a folder.
TEST(BridgeStartupTest, FoldersThatAreNoFoldersAreRefused) {
    TempFolder folder;
    const fs::path file = folder.path() / "file";
    std::ofstream(file) << "not a folder";
    const std::string data = (folder.path() / "data").string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--data-dir", file.string(), "--port", "0"}, "exists and is not a folder"},
        {{"--data-dir", data, "--port", "0", "--assets", file.string()}, "is not a folder"},
        {{"--data-dir", data, "--port", "0", "--assets", (folder.path() / "dist").string()}, "is not a folder"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.back());
        const auto [code, printed] = run_bridge_to_end(arguments, folder.path() / "xdg");
        EXPECT_EQ(code, 1);
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
    }
    // Nothing is opened before the assets are found.
    EXPECT_FALSE(fs::exists(data));
}

// The bridge built with a broken command table names every fault in one message, joined by "; ",
// and exits with 1 before creating the data folder.
TEST(BridgeStartupTest, ABrokenCommandTableStopsTheStartNamingEachCommand) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    const auto [code, printed] = run_bridge_to_end({"--data-dir", data.string(), "--port", "0"},
                                                   folder.path() / "xdg", BROKEN_TABLE_BRIDGE_PATH);
    EXPECT_EQ(code, 1);
    EXPECT_NE(printed.find("command-bridge: the command table is broken: command `get_stock_movements` has no "
                           "handler; handler of `get_app_version` reads 0 arguments, declared 1"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("listening on"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(data));
}

// The table is printed from the same start-up check, so a broken one is
// refused rather than printed without the commands at fault.
TEST(BridgeStartupTest, TheCommandTableIsPrintedWithoutOpeningAnything) {
    // --print-command-table needs neither a data folder nor a port, and prints the table as one
    // JSON object on standard output.
    TempFolder folder;
    const auto [code, printed] = run_bridge_to_end({"--print-command-table"}, folder.path() / "xdg");
    ASSERT_EQ(code, 0) << printed;
    const auto table = json::parse(printed);
    ASSERT_TRUE(table && table->is_object()) << printed;
    const json::Value* commands = table->find("commands");
    ASSERT_TRUE(commands != nullptr && commands->is_array()) << printed;

    std::map<std::string, const json::Value*> by_name;
    // Indexes the printed rows by name and fails on a name printed twice.
    for (const auto& entry : commands->as_array()) {
        const std::string& name = entry.find("name")->as_string();
        EXPECT_TRUE(by_name.emplace(name, &entry).second) << "printed twice: " << name;
    }
    // A row with two keys in reading order, one trusted differently on the
    // network, and one that reads nothing.
    const json::Value* update = by_name.at("update_draft_invoice");
    EXPECT_EQ(*update->find("arguments"), json::Value(json::Array{json::Value("invoice_id"), json::Value("input")}));
    EXPECT_EQ(*update->find("to_come"), json::Value(false));
    const json::Value* sms = by_name.at("record_sms_payment");
    EXPECT_EQ(*sms->find("window"), json::Value("staff"));
    EXPECT_EQ(*sms->find("network"), json::Value("public"));
    const json::Value* pairing = by_name.at("generate_pairing_code");
    EXPECT_EQ(*pairing->find("arguments"), json::Value(json::Array{}));
    EXPECT_EQ(*pairing->find("window"), json::Value("owner"));
    EXPECT_EQ(*pairing->find("to_come"), json::Value(false));
    const json::Value* backup = by_name.at("export_backup");
    EXPECT_EQ(*backup->find("arguments"), json::Value(json::Array{json::Value("fileName")}));
    EXPECT_EQ(*backup->find("to_come"), json::Value(false));
    // Printing the table creates nothing, not even the XDG folder.
    EXPECT_FALSE(fs::exists(folder.path() / "xdg"));

    const auto [broken_code, refusal] =
        run_bridge_to_end({"--print-command-table"}, folder.path() / "xdg", BROKEN_TABLE_BRIDGE_PATH);
    EXPECT_EQ(broken_code, 1);
    EXPECT_NE(refusal.find("the command table is broken: command `get_stock_movements` has no handler"),
              std::string::npos)
        << refusal;
    // A broken table prints no "commands" key at all.
    EXPECT_EQ(refusal.find("\"commands\""), std::string::npos) << refusal;
}

// ---- The built interface -------------------------------------------------------------

class BridgeAssetsTest : public BridgeTest {
protected:
    // make_assets runs inside the base-class initialiser, so the folder exists before BridgeTest
    // starts the bridge with --assets pointing at it.
    BridgeAssetsTest() : BridgeTest({"--assets", make_assets().string()}) {}

    // A page with an inline script. The policy sent with the page carries a hash entry for this
    // script, so changing this text changes the expected policy.
    static constexpr std::string_view page = "<!doctype html><title>shop</title><script>document.title='shop'</script>";

    // The static folder is made once per process and removed at exit; each case rewrites the same
    // files in it. secret.txt lies beside dist, outside the served folder.
    static fs::path make_assets() {
        // Made before the bridge starts and kept beside the case's folder.
        static TempFolder assets;
        fs::create_directories(assets.path() / "dist" / "assets");
        std::ofstream(assets.path() / "dist" / "index.html") << page;
        std::ofstream(assets.path() / "dist" / "assets" / "app.js") << "console.log('shop');";
        std::ofstream(assets.path() / "dist" / "assets" / "logo.svg") << "<svg/>";
        std::ofstream(assets.path() / "secret.txt") << "outside the interface";
        return assets.path() / "dist";
    }
};

// The window's own serving answers: the same fallback to the page, the same
// refusals, and on a page the window's policy with the page's inline script.
TEST_F(BridgeAssetsTest, ServesTheInterfaceAsTheWindowDoes) {
    // The content type that every HTML answer carries, whether the page was asked for or served as
    // a fallback.
    const std::string html = "text/html; charset=utf-8";
    const std::string policy =
        "default-src 'self'; connect-src 'self' *; img-src 'self' asset: http://asset.localhost "
        "https://asset.localhost http:; script-src 'self' 'sha256-Nv6Ouel33Qi6msubWGsX2ghwVkCRig4XnbBrxZsFs98='";
    struct Case {
        std::string path;
        long status;
        std::string body;
        std::string content_type;
        std::string security_policy;
    };
    // A query string is ignored, and percent-escapes are decoded ("%61" is "a"). Paths with no
    // file behind them get the page. Any path that climbs out of the folder, has a bad escape
    // ("%zz") or holds a zero byte gets a plain 404. An empty policy means no such header.
    const std::vector<Case> cases{
        {"/", 200, std::string(page), html, policy},
        {"/index.html", 200, std::string(page), html, policy},
        {"/assets/app.js", 200, "console.log('shop');", "text/javascript; charset=utf-8", ""},
        {"/assets/app.js?v=3", 200, "console.log('shop');", "text/javascript; charset=utf-8", ""},
        {"/assets/logo.svg", 200, "<svg/>", "image/svg+xml", ""},
        {"/assets/%61pp.js", 200, "console.log('shop');", "text/javascript; charset=utf-8", ""},
        // Routes of the page and missing files get the page.
        {"/sales/new", 200, std::string(page), html, policy},
        {"/assets/missing.js", 200, std::string(page), html, policy},
        {"/assets", 200, std::string(page), html, policy},
        // Nothing outside the folder, and nothing for a path that cannot be read.
        {"/../secret.txt", 404, "not found", "text/plain; charset=utf-8", ""},
        {"/%2e%2e/secret.txt", 404, "not found", "text/plain; charset=utf-8", ""},
        {"/assets/%2E%2E/%2E%2E/secret.txt", 404, "not found", "text/plain; charset=utf-8", ""},
        {"/assets/..", 404, "not found", "text/plain; charset=utf-8", ""},
        {"/%zz", 404, "not found", "text/plain; charset=utf-8", ""},
        {"/a%00b", 404, "not found", "text/plain; charset=utf-8", ""},
    };
    // Each path is sent with GET exactly as written, since PATH_AS_IS keeps the dot segments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = client_->request("GET", c.path);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.content_type, c.content_type);
        EXPECT_EQ(answer.security_policy, c.security_policy);
    }
}

// HEAD gets the file's status and content type without a body, and command calls still work with
// assets being served.
TEST_F(BridgeAssetsTest, HeadAnswersWithoutABodyAndCommandsStillRun) {
    const Answer head = client_->request("HEAD", "/assets/app.js");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.content_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(ok("ping"), json::Value(true));
}

// ---- A shop's first month, end to end -------------------------------------------------

// One journal line as the entry detail shows it.
struct Line {
    std::string account;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    // Defaulted comparison, so whole lists of lines compare in order in one expectation.
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "{" << line.account << ", " << line.debit << ", " << line.credit << "}";
}

// An account's totals in the trial balance.
struct Totals {
    std::string account;
    std::int64_t debits = 0;
    std::int64_t credits = 0;
    bool operator==(const Totals&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Totals& totals) {
    return out << "{" << totals.account << ", " << totals.debits << ", " << totals.credits << "}";
}

// Names as the default chart lists them; account() turns them into ids.
constexpr std::string_view cash = "Cash";
constexpr std::string_view mobile_money = "Mobile Money";
constexpr std::string_view receivable = "Accounts Receivable";
constexpr std::string_view inventory = "Inventory";
constexpr std::string_view payable = "Accounts Payable";
constexpr std::string_view revenue = "Sales Revenue";
constexpr std::string_view cogs = "Cost of Goods Sold";
constexpr std::string_view discounts = "Sales Discounts";
constexpr std::string_view tax_payable = "Tax Payable";

// The scenario's steps share state through these fields. Ids learnt in one step are used by the
// later ones, so the steps must run in the order the test lists them.
class ShopScenarioTest : public BridgeTest {
protected:
    // Ids learnt along the way.
    std::map<std::string, std::int64_t, std::less<>> account_ids;
    std::int64_t owner = 0, cashier = 0, bookkeeper = 0;
    std::int64_t tea = 0, soap = 0, supplier = 0, customer = 0;
    std::int64_t purchase_order = 0, sale = 0, invoice = 0;

    // Throws for a name not learnt in first_run.
    std::int64_t account(std::string_view name) const {
        const auto found = account_ids.find(name);
        if (found == account_ids.end()) throw std::runtime_error("no account " + std::string(name));
        return found->second;
    }

    // Signing in replaces whoever was signed in; the reply's id must match the expected user.
    void sign_in(const std::string& pin, std::int64_t expected_user) {
        EXPECT_EQ(integer(ok("login", {{"pin", pin}}), "id"), expected_user);
    }

    // The entry that a document posted, found in the journal list.
    std::int64_t entry_of(std::string_view source_type, std::int64_t source_id) {
        const json::Value entries = ok("list_journal_entries");
        for (const auto& entry : entries.as_array()) {
            if (at(entry, "source_type") == json::Value(source_type) &&
                at(entry, "source_id") == json::Value(source_id)) {
                return integer(entry, "id");
            }
        }
        ADD_FAILURE() << "no " << source_type << " entry for " << source_id << " in " << json::write(entries);
        return 0;
    }

    // The detail of one journal entry with its lines, which lines_of reads.
    json::Value entry_detail(std::int64_t entry_id) {
        return ok("get_journal_entry_detail", {{"input", json::Object{{"entryId", entry_id}}}});
    }

    // Keeps the lines in the order the detail lists them, so the expected lists below also fix the
    // order of posting.
    std::vector<Line> lines_of(const json::Value& detail) {
        std::vector<Line> lines;
        for (const auto& line : at(detail, "lines").as_array()) {
            lines.push_back({text(line, "account_name"), integer(line, "debit_cents"), integer(line, "credit_cents")});
        }
        return lines;
    }

    // Returns the product's store quantity, then its warehouse quantity.
    std::pair<std::int64_t, std::int64_t> stock_of(std::int64_t product) {
        const json::Value products = ok("list_products");
        const json::Value row = element_with(products, "id", json::Value(product));
        return {integer(row, "stock_qty"), integer(row, "warehouse_qty")};
    }

public:
    // ---- The steps, in the order a shop meets them.

    void first_run() {
        SCOPED_TRACE("first run");
        EXPECT_EQ(ok("needs_first_user_setup"), json::Value(true));
        owner = integer(ok("create_first_user", first_owner));
        ASSERT_EQ(ok("seed_default_chart_of_accounts"), json::Value());

        const std::vector<std::pair<std::string, std::string>> chart{
            {"Cash", "asset"},
            {"Mobile Money", "asset"},
            {"Accounts Receivable", "asset"},
            {"Inventory", "asset"},
            {"Accounts Payable", "liability"},
            {"Sales Revenue", "income"},
            {"Cost of Goods Sold", "expense"},
            {"Sales Discounts", "expense"},
            {"General Expenses", "expense"},
            {"Owner's Equity", "equity"},
            {"Tax Payable", "liability"},
        };
        // Listed by name; made in the order of the chart.
        auto by_name = chart;
        // Pairs sort by name first, matching the order list_accounts uses.
        std::ranges::sort(by_name);
        const json::Value accounts = ok("list_accounts");
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& row : accounts.as_array()) {
            listed.emplace_back(text(row, "name"), text(row, "account_type"));
            account_ids[text(row, "name")] = integer(row, "id");
        }
        ASSERT_EQ(listed, by_name);
        // Ids rise in chart order, so the accounts were created in that order even though they are
        // listed by name.
        for (std::size_t i = 1; i < chart.size(); ++i) {
            EXPECT_LT(account(chart[i - 1].first), account(chart[i].first)) << chart[i].first;
        }

        // Every default points at its account of the chart.
        json::Value settings = ok("get_settings");
        const std::vector<std::pair<std::string, std::string>> defaults{
            {"default_cash_account_id", "Cash"},
            {"default_mobile_money_account_id", "Mobile Money"},
            {"default_ar_account_id", "Accounts Receivable"},
            {"default_inventory_account_id", "Inventory"},
            {"default_ap_account_id", "Accounts Payable"},
            {"default_revenue_account_id", "Sales Revenue"},
            {"default_cogs_account_id", "Cost of Goods Sold"},
            {"default_discount_account_id", "Sales Discounts"},
            {"default_general_expense_account_id", "General Expenses"},
            {"default_opening_balance_equity_account_id", "Owner's Equity"},
            {"default_tax_payable_account_id", "Tax Payable"},
        };
        for (const auto& [key, name] : defaults) {
            SCOPED_TRACE(key);
            EXPECT_EQ(integer(settings, key), account(name));
        }

        // The business's own details and a 10 % sales tax.
        auto& fields = settings.as_object();
        fields["business_name"] = "Hiran Corner Shop";
        fields["tax_rate_bps"] = 1000;
        fields["tax_label"] = "VAT";
        ASSERT_EQ(ok("update_settings", {{"settings", settings}}), json::Value());
        const json::Value saved = ok("get_settings");
        EXPECT_EQ(text(saved, "business_name"), "Hiran Corner Shop");
        EXPECT_EQ(integer(saved, "tax_rate_bps"), 1000);
        EXPECT_EQ(text(saved, "tax_label"), "VAT");

        // Seeding again finds every account by name and keeps the settings.
        ASSERT_EQ(ok("seed_default_chart_of_accounts"), json::Value());
        EXPECT_EQ(ok("list_accounts"), accounts);
        EXPECT_EQ(ok("get_settings"), saved);
    }

    // A PIN must be unique among active staff, so a second user with the cashier's PIN is refused.
    void hire_staff() {
        SCOPED_TRACE("staff");
        cashier = integer(
            ok("create_user", {{"input", json::Object{{"name", "Cali"}, {"pin", "333333"}, {"role", "cashier"}}}}));
        bookkeeper = integer(
            ok("create_user", {{"input", json::Object{{"name", "Bilan"}, {"pin", "222222"}, {"role", "bookkeeper"}}}}));
        EXPECT_EQ(
            refused("create_user", {{"input", json::Object{{"name", "Copy"}, {"pin", "333333"}, {"role", "cashier"}}}}),
            "invalid input: this PIN is already in use by another active staff member");
        const json::Value users = ok("list_users");
        EXPECT_EQ(text(element_with(users, "id", json::Value(cashier)), "role"), "cashier");
        EXPECT_EQ(text(element_with(users, "id", json::Value(bookkeeper)), "role"), "bookkeeper");
    }

    void set_up_catalogue() {
        SCOPED_TRACE("catalogue and parties");
        // No opening stock: the goods come in through a purchase order.
        auto product = [&](const char* sku, const char* name, int price, int cost) {
            return integer(ok("create_product", {{"input", json::Object{{"sku", sku},
                                                                        {"name", name},
                                                                        {"price_cents", price},
                                                                        {"cost_cents", cost},
                                                                        {"currency", "USD"},
                                                                        {"stock_qty", 0},
                                                                        {"opening_stock_offset_account_id", nullptr},
                                                                        {"inventory_account_id", nullptr},
                                                                        {"created_by", owner},
                                                                        {"is_taxable", true}}}}));
        };
        // Tea sells at 1000 and costs 600; soap sells at 500 and costs 200.
        tea = product("TEA-1", "Tea", 1000, 600);
        soap = product("SOAP-1", "Soap", 500, 200);
        supplier = integer(ok("create_supplier", {{"input", json::Object{{"name", "Dahir Traders"},
                                                                         {"phone", "0615550100"},
                                                                         {"currency", "USD"},
                                                                         {"created_by", owner}}}}));
        customer = integer(ok("create_customer", {{"input", json::Object{{"name", "Hodan"},
                                                                         {"phone", "0615550200"},
                                                                         {"currency", "USD"},
                                                                         {"guarantor_name", nullptr},
                                                                         {"guarantor_phone", nullptr},
                                                                         {"created_by", owner}}}}));
    }

    void purchase_and_return() {
        SCOPED_TRACE("purchase order");
        // 10 tea at 600 and 10 soap at 200 make 6000 + 2000 = 8000.
        purchase_order = integer(
            ok("create_draft_purchase_order",
               {{"input",
                 json::Object{
                     {"supplier_id", supplier},
                     {"order_date", "2024-03-01"},
                     {"currency", "USD"},
                     {"items", json::Array{json::Object{{"product_id", tea}, {"qty", 10}, {"unit_cost_cents", 600}},
                                           json::Object{{"product_id", soap}, {"qty", 10}, {"unit_cost_cents", 200}}}},
                     {"created_by", owner}}}}));
        const json::Object order_id{{"poId", purchase_order}};
        json::Value detail = ok("get_purchase_order_details", order_id);
        EXPECT_EQ(text(detail, "status"), "draft");
        EXPECT_EQ(integer(detail, "total_cents"), 8000);

        // Receiving posts inventory against payables for the order's total. With an empty
        // item_locations list every unit goes to the store and none to the warehouse.
        ASSERT_EQ(ok("receive_purchase_order", {{"input", json::Object{{"po_id", purchase_order},
                                                                       {"entry_date", "2024-03-01"},
                                                                       {"ap_account_id", account(payable)},
                                                                       {"inventory_account_id", account(inventory)},
                                                                       {"created_by", owner},
                                                                       {"item_locations", json::Array{}}}}}),
                  json::Value());
        EXPECT_EQ(lines_of(entry_detail(entry_of("purchase_order", purchase_order))),
                  (std::vector<Line>{{std::string(inventory), 8000, 0}, {std::string(payable), 0, 8000}}));
        detail = ok("get_purchase_order_details", order_id);
        EXPECT_EQ(text(detail, "status"), "received");
        EXPECT_EQ(stock_of(tea), std::make_pair(std::int64_t{10}, std::int64_t{0}));

        // The returns name the order line, not the product, so the soap line's id is looked up.
        const std::int64_t soap_line =
            integer(element_with(at(detail, "items"), "product_id", json::Value(soap)), "id");
        auto send_back = [&](int qty) {
            return invoke("record_purchase_order_return",
                          {{"input", json::Object{{"purchase_order_id", purchase_order},
                                                  {"items", json::Array{json::Object{
                                                                {"purchase_order_item_id", soap_line}, {"qty", qty}}}},
                                                  {"reason", "damaged"},
                                                  {"entry_date", "2024-03-02"},
                                                  {"ap_account_id", account(payable)},
                                                  {"inventory_account_id", account(inventory)},
                                                  {"created_by", owner}}}});
        };
        // 2 soaps at their cost of 200 give the 400 that is debited to payables and credited to
        // inventory; soap stock falls from 10 to 8.
        const Answer returned = send_back(2);
        ASSERT_EQ(returned.status, 200) << returned;
        detail = ok("get_purchase_order_details", order_id);
        EXPECT_EQ(integer(element_with(at(detail, "items"), "id", json::Value(soap_line)), "returned_qty"), 2);
        ASSERT_EQ(at(detail, "returns").as_array().size(), 1u);
        const std::int64_t return_entry = integer(at(detail, "returns").as_array()[0], "journal_entry_id");
        EXPECT_EQ(lines_of(entry_detail(return_entry)),
                  (std::vector<Line>{{std::string(payable), 400, 0}, {std::string(inventory), 0, 400}}));
        EXPECT_EQ(stock_of(soap), std::make_pair(std::int64_t{8}, std::int64_t{0}));

        // 9 is more than the 8 left on the line, so the return is refused and the stock stays.
        const Answer too_many = send_back(9);
        EXPECT_EQ(too_many.status, 422);
        EXPECT_EQ(error_text(too_many),
                  "invalid input: cannot return 9 of line " + std::to_string(soap_line) + " — only 8 remaining");
        EXPECT_EQ(stock_of(soap), std::make_pair(std::int64_t{8}, std::int64_t{0}));
    }

    // The arguments of a refund of the single tea sold, paid back in cash on 6 March. Both the
    // cashier and the bookkeeper use them.
    json::Object refund_of_one_tea() {
        return {
            {"input", json::Object{{"sale_id", sale},
                                   {"items", json::Array{json::Object{
                                                 {"product_id", tea}, {"qty", 1}, {"fulfillment_location", "store"}}}},
                                   {"reason", "spilt"},
                                   {"entry_date", "2024-03-06"},
                                   {"payment_account_id", account(cash)},
                                   {"revenue_account_id", account(revenue)},
                                   {"discount_account_id", account(discounts)},
                                   {"cogs_account_id", account(cogs)},
                                   {"inventory_account_id", account(inventory)},
                                   // Ignored: the author is whoever is signed in.
                                   {"created_by", owner}}}};
    }

    // Signs the owner out and the cashier in. The sale's author is whoever is signed in; the cost
    // of goods is 600 + 200 = 800.
    void cashier_sells() {
        SCOPED_TRACE("the cashier's sale");
        ASSERT_EQ(ok("logout"), json::Value());
        sign_in("333333", cashier);
        // Tea 1000 and soap 500, 300 off, 10 % tax on what is left of each:
        // shares 200 and 100, tax 80 and 40, total 1500 - 300 + 120 = 1320.
        sale = integer(
            ok("record_sale",
               {{"input",
                 json::Object{
                     {"entry_date", "2024-03-05"},
                     // Ignored: the cashier is whoever is signed in.
                     {"cashier_id", 999},
                     {"customer_id", nullptr},
                     {"items",
                      json::Array{json::Object{{"product_id", tea}, {"qty", 1}, {"fulfillment_location", "store"}},
                                  json::Object{{"product_id", soap}, {"qty", 1}, {"fulfillment_location", "store"}}}},
                     {"payment_method", "cash"},
                     {"payment_account_id", account(cash)},
                     {"revenue_account_id", account(revenue)},
                     {"currency", "USD"},
                     {"reference_number", nullptr},
                     {"cogs_account_id", account(cogs)},
                     {"inventory_account_id", account(inventory)},
                     {"discount_account_id", account(discounts)},
                     {"discount_cents", 300}}}}));
        const json::Value detail = ok("get_sale_detail", {{"input", json::Object{{"entryId", sale}}}});
        EXPECT_EQ(integer(detail, "cashier_id"), cashier);
        EXPECT_EQ(integer(detail, "total_cents"), 1320);
        EXPECT_EQ(integer(detail, "discount_cents"), 300);
        EXPECT_EQ(integer(detail, "tax_cents"), 120);
        EXPECT_EQ(integer(detail, "tax_rate_bps"), 1000);

        // What only an owner or a bookkeeper may do.
        const std::string not_for_cashiers =
            "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier";
        // Refunds, the journal and the trial balance need an owner or a bookkeeper, and seeding
        // the chart needs an owner. All of them are refused for the cashier, with the roles named.
        EXPECT_EQ(refused("record_refund", refund_of_one_tea()), not_for_cashiers);
        EXPECT_EQ(refused("get_trial_balance"), not_for_cashiers);
        EXPECT_EQ(refused("list_journal_entries"), not_for_cashiers);
        const std::string owners_only = "invalid input: this action requires one of [Owner] — your role is Cashier";
        EXPECT_EQ(refused("seed_default_chart_of_accounts"), owners_only);
        // The sale took one tea from the store: 10 becomes 9.
        EXPECT_EQ(stock_of(tea), std::make_pair(std::int64_t{9}, std::int64_t{0}));
    }

    // The bookkeeper signs in without logging the cashier out. The sale's entry lists cash,
    // revenue, discount, tax and the 800 of cost in that order.
    void bookkeeper_refunds() {
        SCOPED_TRACE("the bookkeeper's refund");
        sign_in("222222", bookkeeper);
        const json::Value sale_entry = entry_detail(entry_of("sale", sale));
        EXPECT_EQ(integer(sale_entry, "created_by"), cashier);
        EXPECT_EQ(lines_of(sale_entry), (std::vector<Line>{
                                            {std::string(cash), 1320, 0},
                                            {std::string(revenue), 0, 1500},
                                            {std::string(discounts), 300, 0},
                                            {std::string(tax_payable), 0, 120},
                                            {std::string(cogs), 800, 0},
                                            {std::string(inventory), 0, 800},
                                        }));

        // The tea's own share of the discount (200) and of the tax (80) go back with it.
        const std::int64_t refund = integer(ok("record_refund", refund_of_one_tea()));
        const json::Value refund_entry = entry_detail(entry_of("refund", refund));
        EXPECT_EQ(integer(refund_entry, "created_by"), bookkeeper);
        EXPECT_EQ(lines_of(refund_entry), (std::vector<Line>{
                                              {std::string(cash), 0, 880},
                                              {std::string(revenue), 1000, 0},
                                              {std::string(discounts), 0, 200},
                                              {std::string(tax_payable), 80, 0},
                                              {std::string(cogs), 0, 600},
                                              {std::string(inventory), 600, 0},
                                          }));
        // Only one tea was sold and it has been refunded, so a second refund of it is refused.
        EXPECT_EQ(refused("record_refund", refund_of_one_tea()),
                  "invalid input: cannot refund 1 of product " + std::to_string(tea) + " — only 0 remain refundable");
        // The refunded tea goes back to the store: 9 becomes 10.
        EXPECT_EQ(stock_of(tea), std::make_pair(std::int64_t{10}, std::int64_t{0}));
    }

    // Soap stock: 8 after the return, 7 after the sale, and 5 after these two. The cost is 2 * 200
    // = 400.
    void invoice_to_paid() {
        SCOPED_TRACE("invoice");
        // Two soaps at 500 with 10 % tax: 1100.
        invoice = integer(
            ok("create_draft_invoice",
               {{"input", json::Object{{"customer_id", customer},
                                       {"invoice_date", "2024-03-10"},
                                       {"due_date", "2024-04-09"},
                                       {"currency", "USD"},
                                       {"discount_cents", 0},
                                       {"items", json::Array{json::Object{{"description", "Soap"},
                                                                          {"qty", 2},
                                                                          {"unit_price_cents", 500},
                                                                          {"product_id", soap},
                                                                          {"product_name", nullptr},
                                                                          {"fulfillment_location", "store"}}}}}}}));
        const json::Object invoice_id{{"invoiceId", invoice}};
        json::Value detail = ok("get_invoice_detail", invoice_id);
        EXPECT_EQ(text(detail, "status"), "draft");
        EXPECT_EQ(integer(detail, "total_cents"), 1100);
        EXPECT_EQ(integer(detail, "tax_cents"), 100);

        ASSERT_EQ(ok("send_invoice", {{"input", json::Object{{"invoice_id", invoice},
                                                             {"entry_date", "2024-03-10"},
                                                             {"ar_account_id", account(receivable)},
                                                             {"revenue_account_id", account(revenue)},
                                                             {"cogs_account_id", account(cogs)},
                                                             {"inventory_account_id", account(inventory)},
                                                             {"created_by", owner},
                                                             {"discount_account_id", account(discounts)}}}}),
                  json::Value());
        EXPECT_EQ(text(ok("get_invoice_detail", invoice_id), "status"), "sent");
        EXPECT_EQ(lines_of(entry_detail(entry_of("invoice", invoice))), (std::vector<Line>{
                                                                            {std::string(receivable), 1100, 0},
                                                                            {std::string(revenue), 0, 1000},
                                                                            {std::string(tax_payable), 0, 100},
                                                                            {std::string(cogs), 400, 0},
                                                                            {std::string(inventory), 0, 400},
                                                                        }));
        EXPECT_EQ(stock_of(soap), std::make_pair(std::int64_t{5}, std::int64_t{0}));

        // 1100 paid by mobile money settles the invoice in full, so its status becomes paid.
        const std::int64_t payment =
            integer(ok("record_payment", {{"input", json::Object{
                                                        {"invoice_id", invoice},
                                                        {"payment_date", "2024-03-15"},
                                                        {"amount_cents", 1100},
                                                        {"currency", "USD"},
                                                        {"method", "mobile_money"},
                                                        {"reference_number", "MP-0042"},
                                                        {"ar_account_id", account(receivable)},
                                                        {"payment_account_id", account(mobile_money)},
                                                        {"created_by", owner},
                                                        {"matched_notification_id", nullptr},
                                                    }}}));
        detail = ok("get_invoice_detail", invoice_id);
        EXPECT_EQ(text(detail, "status"), "paid");
        EXPECT_EQ(integer(detail, "amount_paid_cents"), 1100);
        EXPECT_EQ(lines_of(entry_detail(entry_of("payment", payment))),
                  (std::vector<Line>{{std::string(mobile_money), 1100, 0}, {std::string(receivable), 0, 1100}}));
    }

    // The bookkeeper is still signed in, so the entry's author is the bookkeeper and not the
    // created_by of the arguments.
    void transfer_funds() {
        SCOPED_TRACE("fund transfer");
        const std::int64_t transfer =
            integer(ok("record_fund_transfer", {{"input", json::Object{
                                                              {"from_account_id", account(mobile_money)},
                                                              {"to_account_id", account(cash)},
                                                              {"amount_cents", 500},
                                                              {"entry_date", "2024-03-20"},
                                                              {"memo", "float for the till"},
                                                              {"created_by", owner},
                                                          }}}));
        const json::Value entry = entry_detail(transfer);
        EXPECT_EQ(text(entry, "source_type"), "transfer");
        EXPECT_EQ(integer(entry, "created_by"), bookkeeper);
        EXPECT_EQ(lines_of(entry),
                  (std::vector<Line>{{std::string(cash), 500, 0}, {std::string(mobile_money), 0, 500}}));
    }

    // The figures follow from the lines above: Cash 1820 - 880 = 940, Inventory 8600 - 1600 =
    // 7000, Payable 8000 - 400 = 7600 and Tax Payable 220 - 80 = 140. The assets sum to 8540 and
    // the liabilities to 7740, which leaves 800 of earnings. Accounts with no lines do not appear
    // in the trial balance.
    void read_the_statements() {
        SCOPED_TRACE("statements");
        // Every line of the month, account by account:
        //   Cash          D 1320 sale, 500 transfer        C 880 refund
        //   Mobile Money  D 1100 payment                   C 500 transfer
        //   Receivable    D 1100 invoice                   C 1100 payment
        //   Inventory     D 8000 purchase, 600 refund      C 400 return, 800 sale, 400 invoice
        //   Payable       D 400 return                     C 8000 purchase
        //   Revenue       D 1000 refund                    C 1500 sale, 1000 invoice
        //   COGS          D 800 sale, 400 invoice          C 600 refund
        //   Discounts     D 300 sale                       C 200 refund
        //   Tax Payable   D 80 refund                      C 120 sale, 100 invoice
        // In the chart's order: by type, then by name.
        const std::vector<Totals> expected_totals{
            {std::string(receivable), 1100, 1100}, {std::string(cash), 1820, 880},
            {std::string(inventory), 8600, 1600},  {std::string(mobile_money), 1100, 500},
            {std::string(payable), 400, 8000},     {std::string(tax_payable), 80, 220},
            {std::string(revenue), 1000, 2500},    {std::string(cogs), 1200, 600},
            {std::string(discounts), 300, 200},
        };
        std::map<std::int64_t, std::string> names;
        // Turns ids back into names, so the trial balance rows can be compared by account name.
        for (const auto& [name, id] : account_ids)
            names[id] = name;
        std::vector<Totals> totals;
        const json::Value trial_balance = ok("get_trial_balance");
        for (const auto& row : trial_balance.as_array()) {
            totals.push_back(
                {names[integer(row, "account_id")], integer(row, "total_debits"), integer(row, "total_credits")});
        }
        EXPECT_EQ(totals, expected_totals);

        // Assets, liabilities and earnings must balance: 8540 = 7740 + 800, with no equity
        // accounts.
        const json::Value sheet = ok("get_balance_sheet", {{"input", json::Object{{"as_of_date", "2024-03-31"}}}});
        auto balances = [](const json::Value& list) {
            std::vector<std::pair<std::string, std::int64_t>> out;
            for (const auto& row : list.as_array())
                out.emplace_back(text(row, "account_name"), integer(row, "balance_cents"));
            return out;
        };
        using Balances = std::vector<std::pair<std::string, std::int64_t>>;
        // By name; the receivable is listed although it is settled.
        EXPECT_EQ(balances(at(sheet, "assets")), (Balances{{std::string(receivable), 0},
                                                           {std::string(cash), 940},
                                                           {std::string(inventory), 7000},
                                                           {std::string(mobile_money), 600}}));
        EXPECT_EQ(balances(at(sheet, "liabilities")),
                  (Balances{{std::string(payable), 7600}, {std::string(tax_payable), 140}}));
        EXPECT_EQ(balances(at(sheet, "equity_accounts")), Balances{});
        EXPECT_EQ(integer(sheet, "total_assets_cents"), 8540);
        EXPECT_EQ(integer(sheet, "total_liabilities_cents"), 7740);
        EXPECT_EQ(integer(sheet, "total_equity_cents"), 0);
        EXPECT_EQ(integer(sheet, "current_earnings_cents"), 800);
        EXPECT_EQ(integer(sheet, "total_liabilities_and_equity_cents"), 8540);
        // Before the sale only the purchase and its return are on the books.
        const json::Value early = ok("get_balance_sheet", {{"input", json::Object{{"as_of_date", "2024-03-04"}}}});
        EXPECT_EQ(integer(early, "total_assets_cents"), 7600);
        EXPECT_EQ(integer(early, "current_earnings_cents"), 0);

        const json::Value income =
            ok("get_income_statement", {{"input", json::Object{{"start_date", "2024-03-01"},
                                                               {"end_date", "2024-03-31"},
                                                               {"cogs_account_id", account(cogs)},
                                                               {"discount_account_id", account(discounts)}}}});
        // Revenue 2500 - 1000 = 1500, discounts 300 - 200 = 100, net 1400. Cost 1200 - 600 = 600
        // leaves a gross profit and net income of 800.
        const std::vector<std::pair<std::string, std::int64_t>> income_figures{
            {"revenue_cents", 1500},   {"discount_cents", 100},     {"net_revenue_cents", 1400},
            {"cogs_cents", 600},       {"gross_profit_cents", 800}, {"operating_expenses_cents", 0},
            {"net_income_cents", 800},
        };
        for (const auto& [key, value] : income_figures) {
            SCOPED_TRACE(key);
            EXPECT_EQ(integer(income, key), value);
        }
        ASSERT_EQ(at(income, "revenue_accounts").as_array().size(), 1u);
        EXPECT_EQ(text(at(income, "revenue_accounts").as_array()[0], "account_name"), revenue);
        EXPECT_EQ(integer(at(income, "revenue_accounts").as_array()[0], "amount_cents"), 1500);
        EXPECT_TRUE(at(income, "expense_accounts").as_array().empty());

        // The till and the mobile wallet; the transfer between them nets to 0.
        struct CashFlowCase {
            std::string start;
            std::int64_t beginning;
            std::vector<std::pair<std::string, std::int64_t>> by_source;
            std::int64_t net_change;
        };
        // From 1 March: 1320 - 880 + 1100 = 1540. From 10 March the till and wallet start at 1320
        // - 880 = 440, and the payment adds 1100. Both periods end at 1540.
        const std::vector<CashFlowCase> cash_flows{
            {"2024-03-01", 0, {{"payment", 1100}, {"refund", -880}, {"sale", 1320}, {"transfer", 0}}, 1540},
            {"2024-03-10", 440, {{"payment", 1100}, {"transfer", 0}}, 1100},
        };
        for (const auto& c : cash_flows) {
            SCOPED_TRACE("cash flow from " + c.start);
            const json::Value flow =
                ok("get_cash_flow", {{"input", json::Object{
                                                   {"start_date", c.start},
                                                   {"end_date", "2024-03-31"},
                                                   {"cash_account_id", account(cash)},
                                                   {"mobile_money_account_id", account(mobile_money)},
                                               }}});
            std::vector<std::pair<std::string, std::int64_t>> by_source;
            for (const auto& row : at(flow, "by_source").as_array()) {
                by_source.emplace_back(text(row, "source_type"), integer(row, "net_cash_cents"));
            }
            EXPECT_EQ(integer(flow, "beginning_cash_cents"), c.beginning);
            EXPECT_EQ(by_source, c.by_source);
            EXPECT_EQ(integer(flow, "net_change_cents"), c.net_change);
            EXPECT_EQ(integer(flow, "ending_cash_cents"), 1540);
        }

        // Before 10 March: 500 of revenue less 200 of cost and 100 of discount.
        const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> equity_cases{
            {"2024-03-01", 0, 800},
            {"2024-03-10", 200, 600},
        };
        for (const auto& [start, beginning, net_income] : equity_cases) {
            SCOPED_TRACE("equity from " + start);
            const json::Value equity = ok("get_equity_statement",
                                          {{"input", json::Object{{"start_date", start}, {"end_date", "2024-03-31"}}}});
            EXPECT_EQ(integer(equity, "beginning_equity_cents"), beginning);
            EXPECT_EQ(integer(equity, "net_income_cents"), net_income);
            EXPECT_EQ(integer(equity, "draws_cents"), 0);
            EXPECT_EQ(integer(equity, "ending_equity_cents"), 800);
        }
    }

    // The health check must find no issues in the books posted by the earlier steps.
    void check_ledger_health() {
        SCOPED_TRACE("health check");
        // Stock 10 tea at 600 and 5 soap at 200 make the 7000 of inventory;
        // the supplier is owed 7600 and the customer owes nothing.
        const json::Value report = ok("run_ledger_health_check");
        EXPECT_EQ(at(report, "issues"), json::Value(json::Array{})) << json::write(report);
    }
};

// The steps run in order, and the case stops after the first step that recorded any failure.
TEST_F(ShopScenarioTest, AShopsFirstMonthPostsBalancedBooks) {
    const std::vector<std::pair<const char*, void (ShopScenarioTest::*)()>> steps{
        {"first run", &ShopScenarioTest::first_run},
        {"staff", &ShopScenarioTest::hire_staff},
        {"catalogue", &ShopScenarioTest::set_up_catalogue},
        {"purchase order", &ShopScenarioTest::purchase_and_return},
        {"sale", &ShopScenarioTest::cashier_sells},
        {"refund", &ShopScenarioTest::bookkeeper_refunds},
        {"invoice", &ShopScenarioTest::invoice_to_paid},
        {"transfer", &ShopScenarioTest::transfer_funds},
        {"statements", &ShopScenarioTest::read_the_statements},
        {"health check", &ShopScenarioTest::check_ledger_health},
    };
    // Calls the member function through its pointer on this fixture.
    for (const auto& [name, step] : steps) {
        (this->*step)();
        // Later steps build on the ids and figures of earlier ones.
        ASSERT_FALSE(HasFailure()) << "stopped after the step: " << name;
    }
}

}  // namespace
}  // namespace shop::bridge_e2e
