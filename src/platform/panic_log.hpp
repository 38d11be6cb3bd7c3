// The pending panic log: the crash record that lives outside the database.
// Whatever thread crashes appends one line "time\tfile:line:column\tmessage"
// to pending_panic.log and prints the crash to standard error; the next start
// as a primary takes every line at once and queues it as an error report.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "domain/clock.hpp"

namespace shop::platform {

// The error type of a queued report that came from a crash of an earlier run.
inline constexpr std::string_view crash_report_type = "panic";

// What the log holds for a crash that carried no text.
inline constexpr std::string_view non_text_payload_message = "panic with a non-text payload";

struct PanicEntry {
    std::string location;
    std::string message;
    bool operator==(const PanicEntry&) const = default;
};

// Every run of Unicode white space becomes one space, none at either end, so
// that a message is always one field of one line. A malformed UTF-8 sequence
// becomes U+FFFD: a single bad byte must not make the whole file unreadable.
std::string normalise_panic_message(std::string_view message);

// The crash hook's body. Appends the line (creating the folders; every file
// failure is silent), then prints "PANIC: panicked at {location}:\n{message}"
// with the message as raised. Takes no lock and never throws, so it is safe
// on any thread and inside a terminate handler.
void record_panic(std::string_view message, std::source_location where = std::source_location::current());
void record_panic_without_text(std::source_location where = std::source_location::current());

// The clock of the lines' times; null, as at start, is the system clock. The
// hook runs before any state exists, so it has no clock handed to it. Whoever
// sets a clock sets null again before that clock is destroyed.
void set_panic_log_clock(const Clock* clock) noexcept;

// A stop that nothing may outlive: the crash is recorded, then the process
// ends with exit status 101 without running destructors or exit handlers.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

// Makes the terminate handler record the exception in flight (its what(), or
// a thrown string; otherwise the non-text payload text) with the exception's
// type in place of the location, which the runtime does not give, and then
// abort. The runtime's own terminate message is not printed. Also opens the
// log's folder (close-on-exec) and installs the handlers of SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT: each appends the line "time\t\tSIGNAME" with
// async-signal-safe calls only, prints "PANIC: SIGNAME", then raises the
// signal again with its default action. Installed again, it replaces the
// folder it opened before.
void install_panic_hook();

// A task's escaped exception as a crash: the message is "{task}: {what}".
void record_task_failure(std::string_view task, std::exception_ptr failure,
                         std::source_location where = std::source_location::current());

// Runs `body` on a detached thread. Whatever escapes it is recorded against
// the spawning site and ends only that thread; the program runs on. Failing to
// start the thread throws std::system_error to the caller, as std::thread does.
void spawn_guarded(std::string task, std::function<void()> body,
                   std::source_location where = std::source_location::current());

// Reads pending_panic.log and deletes it. No file, an unreadable file or one
// that is not valid UTF-8 gives nothing and stays where it is; a failed
// delete is ignored. Lines end at LF, a CR before the LF is dropped.
std::vector<PanicEntry> take_pending_panic_log();

// "time\tlocation\tmessage": the time is dropped and the message keeps any
// further TABs. None for a line with fewer than two TABs.
std::optional<PanicEntry> parse_panic_log_line(std::string_view line);

}  // namespace shop::platform
