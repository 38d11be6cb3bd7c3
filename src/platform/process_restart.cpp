#include "platform/process_restart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace shop::platform {
namespace {

constexpr std::chrono::milliseconds helper_grace{2000};
// After SIGKILL only a process stuck in the kernel is still there.
constexpr std::chrono::milliseconds kill_wait{2000};
constexpr std::chrono::milliseconds poll_step{10};

std::string error_text(int error) { return std::system_category().message(error); }

std::optional<pid_t> number(std::string_view text) {
    pid_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The parent in /proc/PID/stat: the second field after the command, which is
// in parentheses and may itself hold blanks and parentheses.
std::optional<pid_t> parent_of(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string line(1024, '\0');
    const ssize_t got = ::read(fd, line.data(), line.size());
    ::close(fd);
    if (got <= 0) return std::nullopt;
    line.resize(static_cast<std::size_t>(got));
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(line).substr(close + 1);
    // " S PPID ..."
    const auto state = rest.find_first_not_of(' ');
    if (state == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(state + 1);
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    return number(rest.substr(0, rest.find(' ')));
}

// Reaps what has ended; true once `pid` is gone. A child that another
// waiter (the toolkit's own child watch) reaped first is gone as well.
// __WALL: the web engine starts some helpers as clone children, which send
// no SIGCHLD and which a plain waitpid does not see at all.
bool reaped(pid_t pid) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG | __WALL);
    return result == pid || (result < 0 && errno == ECHILD);
}

void wait_for(std::vector<pid_t>& remaining, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::erase_if(remaining, reaped);
        if (remaining.empty() || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(poll_step);
    }
}

// Every descriptor above standard error, whoever opened it: a library that
// opened one without the flag must not hand it to the next run.
void close_everything_on_exec() {
    if (::close_range(STDERR_FILENO + 1, UINT_MAX, CLOSE_RANGE_CLOEXEC) == 0) return;
    std::error_code error;
    std::vector<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (auto fd = number(entry.path().filename().string()); fd && *fd > STDERR_FILENO) open.push_back(*fd);
    }
    for (const int fd : open) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace

std::vector<pid_t> child_processes() {
    const pid_t self = ::getpid();
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto pid = number(entry.path().filename().string());
        if (!pid) continue;
        if (parent_of(*pid) == self) children.push_back(*pid);
    }
    return children;
}

std::vector<pid_t> end_child_processes(std::chrono::milliseconds grace) {
    std::vector<pid_t> remaining = child_processes();
    for (const pid_t pid : remaining) ::kill(pid, SIGTERM);
    wait_for(remaining, grace);
    for (const pid_t pid : remaining) ::kill(pid, SIGKILL);
    wait_for(remaining, kill_wait);
    return remaining;
}

std::string restart_in_place(const std::string& program, const std::vector<std::string>& arguments) {
    if (::access(program.c_str(), X_OK) != 0) return error_text(errno);
    std::vector<std::string> texts = arguments;
    if (texts.empty()) texts.push_back(program);
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    end_child_processes(helper_grace);
    close_everything_on_exec();
    // The new image starts with the calling thread's signal mask; a thread of
    // a toolkit may have blocked signals that the program counts on.
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), argv.data());
    return error_text(errno);
}

}  // namespace shop::platform
