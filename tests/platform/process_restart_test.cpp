// The restart in place: every child process ended and reaped, whether it is
// running, has already exited or ignores the request to end, and a new image
// that keeps the process but holds none of the old run's descriptors.
#include "platform/process_restart.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace shop::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

pid_t spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    return pid;
}

char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// A child that sends no signal when it ends, as the web engine starts some
// of its helpers.
pid_t spawn_silent_child() {
    static std::array<char, 64 * 1024> stack{};
    const pid_t pid = ::clone(
        [](void*) -> int {
            ::execl("/bin/sleep", "sleep", "60", nullptr);
            ::_exit(127);
        },
        stack.data() + stack.size(), 0, nullptr);
    if (pid < 0) throw std::runtime_error("clone failed");
    return pid;
}

TEST(ChildProcesses, EveryChildIsEndedAndReapedWhateverItsState) {
    const pid_t exited = spawn({"/bin/true"});
    const pid_t running = spawn({"/bin/sleep", "60"});
    // An ignored signal stays ignored across exec: this one only goes by force.
    const pid_t deaf = spawn({"/bin/sh", "-c", "trap '' TERM; exec /bin/sleep 60"});
    const pid_t silent = spawn_silent_child();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state_of(exited) != 'Z' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(state_of(exited), 'Z') << "a zombie, until it is reaped";
    EXPECT_THAT(child_processes(), UnorderedElementsAreArray({exited, running, deaf, silent}));

    EXPECT_THAT(end_child_processes(std::chrono::milliseconds(300)), IsEmpty());
    EXPECT_THAT(child_processes(), IsEmpty());
    for (const pid_t pid : {exited, running, deaf, silent}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG | __WALL), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

// What the restarted image reports of itself: its process id, its open
// descriptors and which of the old run's children still exist.
// ls runs as a child outside any pipeline, so the listing holds none of the
// shell's own passing descriptors (a glob's directory, a pipe's two ends
// held while the other side starts).
constexpr const char* report_script =
    "echo \"pid $$\"; "
    "echo fds; ls /proc/$$/fd; echo fds-end; "
    "for child in \"$@\"; do [ -e /proc/$child ] && echo \"alive $child\"; done; "
    "echo end";

TEST(RestartInPlace, TheNewImageKeepsTheProcessButNoneOfTheOldDescriptorsOrChildren) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t old_run = ::fork();
    ASSERT_GE(old_run, 0);
    if (old_run == 0) {
        // The old run: a listener and a file opened without close-on-exec, a
        // helper still running and one that has exited unreaped.
        ::dup2(report[1], STDOUT_FILENO);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(listener, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        ::listen(listener, 1);
        const int file = ::open("/dev/null", O_RDONLY);
        const pid_t helper = spawn({"/bin/sleep", "60"});
        const pid_t exited = spawn({"/bin/true"});
        if (listener < 0 || file < 0) ::_exit(3);
        const std::string failure = restart_in_place(
            "/bin/sh", {"sh", "-c", report_script, "sh", std::to_string(helper), std::to_string(exited)});
        std::fprintf(stderr, "restart failed: %s\n", failure.c_str());
        ::_exit(4);
    }
    ::close(report[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(old_run, &status, 0), old_run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;

    EXPECT_THAT(printed, HasSubstr("pid " + std::to_string(old_run) + "\n"));
    EXPECT_THAT(printed, HasSubstr("\nend\n"));
    EXPECT_THAT(printed, Not(HasSubstr("alive"))) << "every child ended and reaped";
    EXPECT_THAT(printed, HasSubstr("\nfds-end\n"));
    std::istringstream lines(printed);
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "fds" || line == "fds-end") {
            listing = line == "fds";
            continue;
        }
        if (listing) {
            EXPECT_LE(std::stoi(line), STDERR_FILENO) << "fd " << line;
        }
    }
}

TEST(RestartInPlace, AProgramThatIsNotThereLeavesTheChildrenAlone) {
    const pid_t helper = spawn({"/bin/sleep", "60"});
    EXPECT_EQ(restart_in_place("/nonexistent/velmor", {"velmor"}), "No such file or directory");
    EXPECT_EQ(::kill(helper, 0), 0);
    EXPECT_NE(state_of(helper), 'Z');
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
}

}  // namespace
}  // namespace shop::platform
