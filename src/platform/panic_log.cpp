// The crash hook, its terminate handler and guarded threads, and the reader of
// the pending panic log at start.
#include "platform/panic_log.hpp"

#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "domain/time_text.hpp"
#include "platform/file_io.hpp"
#include "platform/folders.hpp"

namespace shop::platform {
namespace {

constinit const SystemClock system_time{};
// Read by whatever thread crashes: an atomic pointer, so the hook takes no lock.
constinit std::atomic<const Clock*> panic_clock{nullptr};

Clock::TimePoint panic_time() {
    const Clock* clock = panic_clock.load();
    return clock ? clock->now() : system_time.now();
}

// The folder of the log, opened at start: a fatal signal's handler may not
// allocate or read the environment to find it, only openat the file there.
// The file itself is opened at the crash, so taking it at start (which
// deletes it) leaves nothing stale for the handler to write into.
constinit std::atomic<int> panic_folder{-1};
// Set once the terminate handler has written its line, so the abort that
// follows it does not add a second line for the same crash.
constinit std::atomic<bool> terminate_recorded{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr const char* panic_log_file_name = "pending_panic.log";

struct FatalSignal {
    int number;
    const char* name;
};
constexpr std::array<FatalSignal, 5> fatal_signals{{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},
    {SIGABRT, "SIGABRT"},
}};

// Room for a handler on a stack that overflowed.
constinit std::array<char, 64 * 1024> signal_stack{};

// Fixed-width decimal digits into `at`, returning the end; no allocation.
char* put_digits(char* at, std::uint64_t value, int width) noexcept {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

char* put_text(char* at, const char* text) noexcept {
    while (*text != '\0') *at++ = *text++;
    return at;
}

// The time of the crash as the log writes it, from the system clock alone:
// gmtime may take a lock, so the calendar date is worked out here.
char* put_time(char* at) noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t days = now.tv_sec / 86400;
    std::int64_t second_of_day = now.tv_sec % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::uint64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::uint64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);

    at = put_digits(at, static_cast<std::uint64_t>(year < 0 ? 0 : year), 4);
    *at++ = '-';
    at = put_digits(at, month, 2);
    *at++ = '-';
    at = put_digits(at, day, 2);
    *at++ = 'T';
    at = put_digits(at, static_cast<std::uint64_t>(second_of_day / 3600), 2);
    *at++ = ':';
    at = put_digits(at, static_cast<std::uint64_t>(second_of_day / 60 % 60), 2);
    *at++ = ':';
    at = put_digits(at, static_cast<std::uint64_t>(second_of_day % 60), 2);
    const auto nanoseconds = static_cast<std::uint64_t>(now.tv_nsec);
    if (nanoseconds != 0) {
        *at++ = '.';
        if (nanoseconds % 1'000'000 == 0) at = put_digits(at, nanoseconds / 1'000'000, 3);
        else if (nanoseconds % 1'000 == 0) at = put_digits(at, nanoseconds / 1'000, 6);
        else at = put_digits(at, nanoseconds, 9);
    }
    return put_text(at, "+00:00");
}

// Only async-signal-safe calls: the line is built on the stack, written with
// one write to a file opened in the folder opened at start, and then the
// signal is raised again with its default action so the process ends as the
// signal would have ended it.
extern "C" void on_fatal_signal(int number) {
    const int saved_errno = errno;
    const char* name = "fatal signal";
    for (const auto& fatal : fatal_signals) {
        if (fatal.number == number) name = fatal.name;
    }
    if (!(number == SIGABRT && terminate_recorded.load())) {
        std::array<char, 96> line{};
        char* end = put_time(line.data());
        *end++ = '\t';
        *end++ = '\t';
        end = put_text(end, name);
        *end++ = '\n';
        const std::string_view text(line.data(), static_cast<std::size_t>(end - line.data()));
        if (const int folder = panic_folder.load(); folder >= 0) {
            const int log = ::openat(folder, panic_log_file_name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (log >= 0) {
                (void)write_all(log, text);
                ::close(log);
            }
        }
        std::array<char, 64> printed{};
        char* printed_end = put_text(put_text(printed.data(), "PANIC: "), name);
        *printed_end++ = '\n';
        (void)write_all(STDERR_FILENO,
                        std::string_view(printed.data(), static_cast<std::size_t>(printed_end - printed.data())));
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(number, &default_action, nullptr);
    errno = saved_errno;
    // Blocked while this handler runs, so it is taken on return, by default.
    ::raise(number);
}

void open_panic_folder() noexcept {
    int folder = -1;
    try {
        if (const auto path = pending_panic_log_path()) {
            (void)create_private_folder(path->parent_path());
            folder = ::open(path->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    } catch (...) {
        // Without the folder a fatal signal is still printed.
    }
    if (const int previous = panic_folder.exchange(folder); previous >= 0) ::close(previous);
}

void install_signal_handlers() noexcept {
    stack_t alternate{};
    alternate.ss_sp = signal_stack.data();
    alternate.ss_size = signal_stack.size();
    (void)::sigaltstack(&alternate, nullptr);
    for (const auto& fatal : fatal_signals) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        ::sigaction(fatal.number, &action, nullptr);
    }
}

// The demangled type of the exception in flight, or none.
std::optional<std::string> current_exception_type() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return std::nullopt;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
    return name;
}

std::string location_text(const std::source_location& where) {
    return fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

// One open, one append, one close: several threads crashing at once each add
// a whole line, and no lock is needed.
void append_panic_line(std::string_view location, std::string_view message) noexcept {
    try {
        const auto path = pending_panic_log_path();
        if (!path) return;
        (void)create_private_folder(path->parent_path());
        const std::string line = fmt::format("{}\t{}\t{}\n", rfc3339_utc(panic_time()), location,
                                             normalise_panic_message(message));
        const FileDescriptor log(::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (log.is_open()) (void)write_all(log.get(), line);
    } catch (...) {
        // Nothing may escape a crash hook; the standard-error line still follows.
    }
}

void print_panic(std::string_view location, std::optional<std::string_view> message) noexcept {
    try {
        const std::string text = message ? fmt::format("PANIC: panicked at {}:\n{}\n", location, *message)
                                         : fmt::format("PANIC: panicked at {}\n", location);
        std::fwrite(text.data(), 1, text.size(), stderr);
    } catch (...) {
        std::fputs("PANIC: panicked\n", stderr);
    }
    std::fflush(stderr);
}

void record_at(std::string_view location, std::optional<std::string_view> message) noexcept {
    append_panic_line(location, message.value_or(non_text_payload_message));
    print_panic(location, message);
}

void record(std::optional<std::string_view> message, const std::source_location& where) noexcept {
    std::string location;
    try {
        location = location_text(where);
    } catch (...) {
        // An empty location still records that a crash happened.
    }
    record_at(location, message);
}

// The text an exception carries: what() of a standard exception, or a thrown
// string; none for any other payload.
std::optional<std::string> exception_text(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        if (text) return std::string(text);
    } catch (...) {
    }
    return std::nullopt;
}

[[noreturn]] void on_terminate() noexcept {
    // The runtime does not tell where terminate was called from; the
    // exception's type says more of the crash than this handler's own line.
    if (auto failure = std::current_exception()) {
        std::optional<std::string> text;
        std::string type;
        try {
            text = exception_text(failure);
            type = current_exception_type().value_or("unknown exception");
        } catch (...) {
        }
        record_at(type, text);
    } else {
        record_at("std::terminate", "terminate called without an active exception");
    }
    terminate_recorded.store(true);
    std::abort();
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    const FileDescriptor log(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!log.is_open()) return std::nullopt;
    struct stat status {};
    if (::fstat(log.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    auto text = read_all(log.get());
    if (!text) return std::nullopt;
    return std::move(*text);
}

}  // namespace

std::string normalise_panic_message(std::string_view message) {
    std::string normalised;
    normalised.reserve(message.size());
    bool space_pending = false;
    auto append_word_part = [&](std::string_view bytes) {
        if (space_pending && !normalised.empty()) normalised += ' ';
        space_pending = false;
        normalised.append(bytes);
    };
    for (std::size_t at = 0; at < message.size();) {
        const auto point = decode_well_formed_utf8_at(message, at);
        if (!point) {
            append_word_part(replacement_character);
            at += 1;
            continue;
        }
        if (is_unicode_white_space(point->value)) {
            space_pending = true;
        } else {
            append_word_part(message.substr(at, point->length));
        }
        at += point->length;
    }
    return normalised;
}

void record_panic(std::string_view message, std::source_location where) { record(message, where); }

void record_panic_without_text(std::source_location where) { record(std::nullopt, where); }

void fatal(std::string_view message, std::source_location where) {
    record_panic(message, where);
    std::fflush(stdout);
    std::_Exit(101);
}

void set_panic_log_clock(const Clock* clock) noexcept { panic_clock.store(clock); }

void install_panic_hook() {
    std::set_terminate(on_terminate);
    open_panic_folder();
    install_signal_handlers();
}

void record_task_failure(std::string_view task, std::exception_ptr failure, std::source_location where) {
    try {
        const auto text = exception_text(failure);
        record_panic(fmt::format("{}: {}", task, text ? std::string_view(*text) : non_text_payload_message), where);
    } catch (...) {
        // Out of memory for the message: the crash is still recorded.
        record_panic_without_text(where);
    }
}

void spawn_guarded(std::string task, std::function<void()> body, std::source_location where) {
    std::thread([task = std::move(task), body = std::move(body), where] {
        try {
            body();
        } catch (abi::__forced_unwind&) {
            // A cancelled thread must finish unwinding.
            throw;
        } catch (...) {
            record_task_failure(task, std::current_exception(), where);
        }
    }).detach();
}

std::vector<PanicEntry> take_pending_panic_log() {
    const auto path = pending_panic_log_path();
    if (!path) return {};
    const auto text = read_whole_file(*path);
    if (!text || first_invalid_utf8(*text)) return {};
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);

    std::vector<PanicEntry> entries;
    const std::string_view all = *text;
    for (std::size_t start = 0; start < all.size();) {
        const auto end = all.find('\n', start);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = all.substr(start);
            start = all.size();
        } else {
            line = all.substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            start = end + 1;
        }
        if (auto entry = parse_panic_log_line(line)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<PanicEntry> parse_panic_log_line(std::string_view line) {
    const auto first = line.find('\t');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = line.find('\t', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    return PanicEntry{std::string(line.substr(first + 1, second - first - 1)), std::string(line.substr(second + 1))};
}

}  // namespace shop::platform
