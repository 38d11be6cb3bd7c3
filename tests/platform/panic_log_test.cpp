// The pending panic log: what the crash hook writes and prints, how the next
// start reads the file back, and crashes on guarded threads. Every case has
// its own data folder.
#include "platform/panic_log.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <source_location>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/db_test_support.hpp"
#include "fakes/fake_clock.hpp"
#include "platform/folders.hpp"

namespace shop::platform {
namespace {

// The file:line:column form, the same form the log and the stderr header use for a location.
std::string location_of(const std::source_location& where) {
    return fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

class PanicLogTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME is pointed at this case's own folder, so the log lands there. The destructor
    // restores the old value, or unsets the variable if there was none.
    PanicLogTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    }
    ~PanicLogTest() override {
        if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }

    // The log lives at <data home>/<panic_log_folder_name>/pending_panic.log.
    std::filesystem::path log_path() const { return folder_.path() / panic_log_folder_name / "pending_panic.log"; }

    std::optional<std::string> log_text() const {
        std::ifstream in(log_path(), std::ios::binary);
        // A missing or unopenable file gives nullopt. This tells "no log" apart from an empty log.
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void write_log(const std::string& text) {
        // The log's folder may not exist yet, so it is created first.
        std::filesystem::create_directories(log_path().parent_path());
        std::ofstream(log_path(), std::ios::binary) << text;
    }

    // The lines as written, each split into its three fields.
    std::vector<std::vector<std::string>> written_lines() const {
        std::vector<std::vector<std::string>> lines;
        std::istringstream text(log_text().value_or(""));
        for (std::string line; std::getline(text, line);) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Only the first two tabs split a line; everything after them is the third field, tabs
            // and all. When a tab is missing, start jumps to the end, so later fields are empty.
            // For example, "a\tb" gives {"a", "b", ""}.
            for (int i = 0; i < 2; ++i) {
                const auto tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab - start));
                start = tab == std::string::npos ? line.size() : tab + 1;
            }
            fields.push_back(line.substr(start));
            lines.push_back(std::move(fields));
        }
        return lines;
    }

    db::testing::TempFolder folder_;
    std::optional<std::string> saved_;
};

// A UTC time ending in +00:00, with an optional fraction of 3, 6 or 9 digits.
const std::regex rfc3339_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

TEST_F(PanicLogTest, AMessageIsOneLineInTheFileAndAsRaisedOnStandardError) {
    const auto where = std::source_location::current();
    ::testing::internal::CaptureStderr();
    record_panic("cannot bind\nport 5000:\taddress in use  \n ", where);
    const std::string printed = ::testing::internal::GetCapturedStderr();

    // Standard error gets the message exactly as raised: newlines, the tab and the trailing spaces
    // all stay, after the header line.
    EXPECT_EQ(printed,
              "PANIC: panicked at " + location_of(where) + ":\ncannot bind\nport 5000:\taddress in use  \n \n");
    const auto lines = written_lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(std::regex_match(lines[0][0], rfc3339_time)) << lines[0][0];
    EXPECT_EQ(lines[0][1], location_of(where));
    // The file gets one line. Each run of white space becomes a single space, and the ends are
    // trimmed. The ends_with check also proves the line ends with one line feed.
    EXPECT_EQ(lines[0][2], "cannot bind port 5000: address in use");
    EXPECT_TRUE(log_text()->ends_with("in use\n"));

    // Only the owner may read what a crash said.
    const auto permissions = std::filesystem::status(log_path()).permissions();
    // Masking with perms::all compares only the permission bits, which must be exactly 0600.
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PanicLogTest, TheLineCarriesTheTimeOfTheClockSetForTheLog) {
    using namespace std::chrono;
    // The fake time is 2031-12-31 23:59:59.250 UTC, and the line must show the milliseconds as
    // .250.
    const shop::testing::FakeClock clock(sys_days{year{2031} / 12 / 31} + hours{23} + minutes{59} + seconds{59} +
                                         milliseconds{250});
    set_panic_log_clock(&clock);
    ::testing::internal::CaptureStderr();
    record_panic("late");
    (void)::testing::internal::GetCapturedStderr();
    // The clock is cleared before the FakeClock goes out of scope, so the log keeps no pointer to
    // it.
    set_panic_log_clock(nullptr);

    const auto lines = written_lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0][0], "2031-12-31T23:59:59.250+00:00");
}

TEST_F(PanicLogTest, ACrashWithoutTextHasTheFixedMessageAndPrintsOnlyTheLocation) {
    const auto where = std::source_location::current();
    ::testing::internal::CaptureStderr();
    // Standard error gets only the location, with no colon after it. The file gets a fixed message
    // instead.
    record_panic_without_text(where);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "PANIC: panicked at " + location_of(where) + "\n");

    const auto lines = written_lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0][1], location_of(where));
    EXPECT_EQ(lines[0][2], "panic with a non-text payload");
}

TEST_F(PanicLogTest, WhereNoFileCanBeWrittenTheCrashIsStillPrinted) {
    // The data root is a plain file, so the log's folder cannot be made.
    const auto blocked = folder_.path() / "blocked";
    // The data root is a regular file, so the log's folder cannot be created under it. The
    // fixture's destructor still restores XDG_DATA_HOME.
    std::ofstream(blocked) << "x";
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    ::testing::internal::CaptureStderr();
    record_panic("disk gone");
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().ends_with(":\ndisk gone\n"));
    // Nothing was written, so taking finds nothing to return.
    EXPECT_TRUE(take_pending_panic_log().empty());
}

TEST(NormalisePanicMessage, CollapsesEveryRunOfUnicodeWhiteSpace) {
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    };
    // Bytes that are not valid UTF-8 each become U+FFFD. The two bytes of a cut three-byte
    // sequence give two U+FFFD. An overlong form is never read as a space. A zero-width space is
    // kept.
    const Case cases[] = {
        {"plain", "index out of range", "index out of range"},
        {"ends trimmed", " \t lost \r\n", "lost"},
        {"line breaks and tabs", "a\nb\r\nc\td\ve\ff", "a b c d e f"},
        {"no-break and ideographic spaces", "12\u00A0USD\u3000due", "12 USD due"},
        {"line and paragraph separators", "one\u2028two\u2029three\u0085four", "one two three four"},
        {"zero-width space is no white space", "a\u200Bb", "a\u200Bb"},
        {"only white space", " \n\t ", ""},
        {"empty", "", ""},
        {"letters of other scripts kept", "Lacag  la'aan", "Lacag la'aan"},
        {"a stray byte becomes U+FFFD", "bad \xFF byte", "bad \uFFFD byte"},
        {"a cut sequence becomes U+FFFD", "cut \xE2\x82", "cut \uFFFD\uFFFD"},
        {"an overlong form is no space", "a\xC0\xA0" "b", "a\uFFFD\uFFFD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalise_panic_message(c.message), c.expected) << c.name;
}

TEST(ParsePanicLogLine, DropsTheTimeAndKeepsFurtherTabsInTheMessage) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<PanicEntry> expected;
    };
    // A line needs at least two tabs. The time field is dropped without being read, even when it
    // is empty, and tabs after the second stay in the message.
    const Case cases[] = {
        {"three fields", "2026-01-31T08:15:02+00:00\tsrc/main.cpp:10:5\tboom",
         PanicEntry{"src/main.cpp:10:5", "boom"}},
        {"one tab", "2026-01-31T08:15:02+00:00\tsrc/main.cpp:10:5", std::nullopt},
        {"no tab", "garbage", std::nullopt},
        {"empty line", "", std::nullopt},
        {"two tabs only", "\t\t", PanicEntry{"", ""}},
        {"four tabs", "t\tloc\ta\tb\tc", PanicEntry{"loc", "a\tb\tc"}},
        {"empty time", "\tloc\tmsg", PanicEntry{"loc", "msg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_panic_log_line(c.line), c.expected) << c.name;
}

TEST_F(PanicLogTest, TakingReadsEveryLineInOrderAndDeletesTheFile) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<PanicEntry> expected;
    };
    const std::vector<PanicEntry> two{{"a.cpp:1:2", "first"}, {"b.cpp:3:4", "second"}};
    const Case cases[] = {
        {"LF", "t\ta.cpp:1:2\tfirst\nt\tb.cpp:3:4\tsecond\n", two},
        {"CRLF", "t\ta.cpp:1:2\tfirst\r\nt\tb.cpp:3:4\tsecond\r\n", two},
        {"last line without a line feed", "t\ta.cpp:1:2\tfirst\nt\tb.cpp:3:4\tsecond", two},
        {"bad lines skipped", "t\ta.cpp:1:2\tfirst\nno tabs\n\nt\tonly one\nt\tb.cpp:3:4\tsecond\n", two},
        {"only empty lines", "\n\n\r\n", {}},
        {"empty file", "", {}},
    };
    // Every case writes the file afresh. Taking it must return its good lines in order, with CRs
    // stripped and bad lines skipped, and must delete the file even when no line was good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_log(c.text);
        EXPECT_EQ(take_pending_panic_log(), c.expected);
        EXPECT_FALSE(std::filesystem::exists(log_path()));
    }
}

TEST_F(PanicLogTest, NothingToTakeLeavesEverythingAsItWas) {
    // With no log, taking does not create the log's folder either.
    EXPECT_TRUE(take_pending_panic_log().empty());
    EXPECT_FALSE(std::filesystem::exists(log_path().parent_path()));

    // Not UTF-8: no reports, and the file stays for a later look.
    const std::string unreadable = "t\ta.cpp:1:2\tbad \xFF\n";
    write_log(unreadable);
    // A file that is not valid UTF-8 gives no entries and is left byte for byte.
    EXPECT_TRUE(take_pending_panic_log().empty());
    EXPECT_EQ(log_text(), unreadable);

    // A folder where the file should be cannot be read either.
    std::filesystem::remove(log_path());
    std::filesystem::create_directory(log_path());
    EXPECT_TRUE(take_pending_panic_log().empty());
    // A directory at the log's path gives no entries and is not removed.
    EXPECT_TRUE(std::filesystem::is_directory(log_path()));
}

TEST_F(PanicLogTest, TwoCrashesBeforeTheNextStartComeBackInOrderOnce) {
    const auto first = std::source_location::current();
    const auto second = std::source_location::current();
    ::testing::internal::CaptureStderr();
    record_panic("first\tcrash", first);
    record_panic("second crash", second);
    (void)::testing::internal::GetCapturedStderr();

    // Both records are appended, and taking returns them in the order written. The tab inside the
    // first message comes back as a space. A second take finds nothing, because the first take
    // deleted the file.
    EXPECT_EQ(take_pending_panic_log(), (std::vector<PanicEntry>{{location_of(first), "first crash"},
                                                                 {location_of(second), "second crash"}}));
    EXPECT_TRUE(take_pending_panic_log().empty());
}

// Set when the guarded thread has let go of its task, which happens only
// after the failure was recorded.
struct Finished {
    std::promise<void> done;
    // The promise is fulfilled when the last shared owner lets go. That owner is the guarded task,
    // so waiting on it orders the read after the record.
    ~Finished() { done.set_value(); }
};

TEST_F(PanicLogTest, AFailingGuardedTaskIsRecordedAndEndsOnlyItself) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        std::string message;
    };
    // Each message is prefixed with the thread's name. Thrown text is normalised like any other
    // message, and a payload that is not text gets the fixed message.
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("cannot bind port 5000"); },
         "network server: cannot bind port 5000"},
        {"thrown text", [] { throw std::string("lost\nconnection"); }, "network server: lost connection"},
        {"other payload", [] { throw 42; }, "network server: panic with a non-text payload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto finished = std::make_shared<Finished>();
        auto ended = finished->done.get_future();
        ::testing::internal::CaptureStderr();
        const auto spawned_at = std::source_location::current();
        // The task holds the only copy of finished, and the recorded location is the spawn site,
        // not the place of the throw.
        spawn_guarded("network server", [finished = std::move(finished), failure = c.failure] { failure(); },
                      spawned_at);
        ended.wait();
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(take_pending_panic_log(), (std::vector<PanicEntry>{{location_of(spawned_at), c.message}}));
    }
}

TEST_F(PanicLogTest, ATaskThatEndsNormallyLeavesNoLine) {
    auto finished = std::make_shared<Finished>();
    auto ended = finished->done.get_future();
    bool ran = false;
    // After a normal end, the log file is never created.
    spawn_guarded("idle", [finished = std::move(finished), &ran] { ran = true; });
    ended.wait();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(std::filesystem::exists(log_path()));
}

TEST_F(PanicLogTest, AFatalStopRecordsTheCrashAndExitsWith101) {
    // fatal runs in the death test's child process. That child writes into the same XDG_DATA_HOME
    // folder, so the parent can take its line afterwards.
    EXPECT_EXIT(fatal("cannot build the application context"), ::testing::ExitedWithCode(101),
                "PANIC: panicked at .*:\ncannot build the application context\n");
    const auto taken = take_pending_panic_log();
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].message, "cannot build the application context");
    // The default location is the caller's, so this test file's name appears in it.
    EXPECT_TRUE(taken[0].location.find("panic_log_test.cpp:") != std::string::npos) << taken[0].location;
}

TEST_F(PanicLogTest, TheTerminateHandlerRecordsTheExceptionThatEscapedAThread) {
    // The exception leaves the thread and reaches the terminate handler. Standard error keeps the
    // tab, while the file gets a space in its place. The location field is the exception's type
    // name.
    EXPECT_DEATH(
        {
            install_panic_hook();
            std::thread([] { throw std::runtime_error("worker\tgave up"); }).join();
        },
        "PANIC: panicked at std::runtime_error:\nworker\tgave up\n");
    const auto taken = take_pending_panic_log();
    // One line: the abort that ends the crash adds none of its own.
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].message, "worker gave up");
    EXPECT_EQ(taken[0].location, "std::runtime_error");
}

// The crashing child of the fatal-signal cases, started by them alone: it
// installs the hook and crashes as PANIC_TEST_CRASH says.
TEST(FatalSignalChild, DISABLED_Crashes) {
    const char* how = std::getenv("PANIC_TEST_CRASH");
    // Run directly, without PANIC_TEST_CRASH, the child case skips.
    if (how == nullptr) GTEST_SKIP() << "run only as the child of the fatal-signal cases";
    install_panic_hook();
    const std::string crash = how;
    if (crash == "segmentation fault") {
        // A page that may not be touched: a real fault, which no checker of the build reports first.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The mapping must succeed. Otherwise the write that follows would not land on a protected
        // page.
        ASSERT_NE(page, MAP_FAILED);
        *static_cast<volatile int*>(page) = 1;
    } else if (crash == "abort") {
        std::abort();
    } else if (crash == "exception") {
        // The exception leaves the thread, so the crash goes through the terminate handler.
        std::thread([] { throw std::out_of_range("till drawer\njammed"); }).join();
    } else {
        // Any other value is taken as a signal number and raised directly.
        std::raise(std::atoi(how));
    }
}

struct ChildEnd {
    int signal = 0;  // the signal that ended it; 0 when it exited
    std::string standard_error;
};

// This test program again, running only the child above, with the sanitizer
// options that leave the fatal signals to the program's own handlers.
ChildEnd run_crashing_child(const std::filesystem::path& data_home, const std::string& crash) {
    // The parent's GTEST_ settings are left out so they do not steer the child. The three other
    // variables are dropped here and set afresh below.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("GTEST_") || variable.starts_with("XDG_DATA_HOME=") ||
            variable.starts_with("PANIC_TEST_CRASH=") || variable.starts_with("ASAN_OPTIONS=")) {
            continue;
        }
        environment.emplace_back(variable);
    }
    environment.push_back("XDG_DATA_HOME=" + data_home.string());
    environment.push_back("PANIC_TEST_CRASH=" + crash);
    // The sanitizer's own handlers for these signals are turned off, so the program's hook sees
    // them. Leak checks are off because the child dies on purpose.
    environment.push_back(
        "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0");
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // /proc/self/exe re-runs this same test binary. The filter together with
    // --gtest_also_run_disabled_tests selects the one disabled child case.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=FatalSignalChild.DISABLED_Crashes";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv{program.data(), filter.data(), disabled.data(), nullptr};

    const std::filesystem::path errors = data_home / "child-stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error goes to a file in the data home, which is read back after the
    // child is reaped.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0) throw std::runtime_error(std::strerror(spawned));
    int status = 0;
    if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");

    ChildEnd end;
    // If the child ended by exiting, for example by skipping, the signal is 0 and the test
    // expectation fails.
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::ifstream in(errors, std::ios::binary);
    end.standard_error.assign(std::istreambuf_iterator<char>(in), {});
    return end;
}

TEST_F(PanicLogTest, EveryFatalSignalLeavesOneLineAndEndsTheProcessAsTheSignalWould) {
    struct Case {
        std::string crash;
        int signal;
        std::string location;
        std::string message;
    };
    // Each plain signal leaves an empty location and the signal's name as the message, and
    // standard error shows "PANIC: <name>". The exception case ends with SIGABRT, yet only the
    // terminate handler's line is written.
    const std::vector<Case> cases{
        {"segmentation fault", SIGSEGV, "", "SIGSEGV"},
        {std::to_string(SIGBUS), SIGBUS, "", "SIGBUS"},
        {std::to_string(SIGFPE), SIGFPE, "", "SIGFPE"},
        {std::to_string(SIGILL), SIGILL, "", "SIGILL"},
        {"abort", SIGABRT, "", "SIGABRT"},
        // The terminate handler's line alone, though its abort is a SIGABRT.
        {"exception", SIGABRT, "std::out_of_range", "till drawer jammed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crash);
        const ChildEnd end = run_crashing_child(folder_.path(), c.crash);
        // The child must end by the same signal, so the hook passes the signal on after recording
        // it.
        EXPECT_EQ(end.signal, c.signal) << end.standard_error;
        const auto lines = written_lines();
        ASSERT_EQ(lines.size(), 1U) << log_text().value_or("(no log)") << end.standard_error;
        EXPECT_TRUE(std::regex_match(lines[0][0], rfc3339_time)) << lines[0][0];
        EXPECT_EQ(lines[0][1], c.location);
        EXPECT_EQ(lines[0][2], c.message);
        if (c.location.empty()) {
            EXPECT_NE(end.standard_error.find("PANIC: " + c.message + "\n"), std::string::npos) << end.standard_error;
        }
        // Taking also deletes the file, so the next case, which shares this folder, starts with no
        // log.
        const auto taken = take_pending_panic_log();
        ASSERT_EQ(taken.size(), 1U);
        EXPECT_EQ(taken[0], (PanicEntry{c.location, c.message}));
    }
}

TEST_F(PanicLogTest, TheTerminateHandlerWithoutAnExceptionSaysSo) {
    // With no exception in flight, the terminate handler records a fixed message under the
    // caller's location.
    EXPECT_DEATH(
        {
            install_panic_hook();
            std::terminate();
        },
        "PANIC: panicked at .*:\nterminate called without an active exception\n");
    const auto taken = take_pending_panic_log();
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].message, "terminate called without an active exception");
}

}  // namespace
}  // namespace shop::platform
