// The crash hook, its terminate handler and guarded threads, and the reader of
// the pending panic log at start.
#include "platform/panic_log.hpp"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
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

void record(std::optional<std::string_view> message, const std::source_location& where) noexcept {
    std::string location;
    try {
        location = location_text(where);
    } catch (...) {
        // An empty location still records that a crash happened.
    }
    append_panic_line(location, message.value_or(non_text_payload_message));
    print_panic(location, message);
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
    // The runtime does not tell where terminate was called from, so the
    // location is this handler's.
    const auto where = std::source_location::current();
    if (auto failure = std::current_exception()) {
        std::optional<std::string> text;
        try {
            text = exception_text(failure);
        } catch (...) {
        }
        if (text) record_panic(*text, where);
        else record_panic_without_text(where);
    } else {
        record_panic("terminate called without an active exception", where);
    }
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

void install_panic_hook() { std::set_terminate(on_terminate); }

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
