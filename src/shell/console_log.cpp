// The process-wide logger and the bridge from GLib's log to it.
#include "shell/console_log.hpp"

#include <array>
#include <memory>
#include <mutex>

#include <glib.h>

#include <fmt/format.h>
#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "db/sqlite.hpp"
#include "json/value.hpp"
#include "platform/panic_log.hpp"

namespace shop::shell {
namespace {

constexpr std::size_t longest_filter = 512;  // the logging library ignores longer ones
constexpr std::string_view default_logger = "velmor";
constexpr std::string_view untargeted_domain = "glib";

// The nine spellings a directive's level may take. is_level compares them after lowering ASCII
// capitals, so "WARN" and "Err" pass while "warnings" does not.
constexpr std::array<std::string_view, 9> level_names{"trace", "debug", "info",     "warning", "warn",
                                                      "error", "err",   "critical", "off"};

// Cuts spaces, tabs and line ends from both ends. Text made only of those gives an empty string,
// which callers treat as a blank directive or target.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool is_level(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto name : level_names) {
        if (name == text) return true;
    }
    return false;
}

std::mutex& domain_loggers_mutex() {
    static std::mutex mutex;
    return mutex;
}

// One logger per GLib domain, so that a directive naming the domain sets its
// level; made on first use and given the configured level then.
std::shared_ptr<spdlog::logger> logger_for(const char* domain) {
    const std::string name = domain != nullptr && *domain != '\0' ? domain : std::string(untargeted_domain);
    // The lock makes the lookup and the registration one step. Two threads logging the same new
    // domain at once then share one logger instead of both registering the name.
    const std::lock_guard lock(domain_loggers_mutex());
    if (auto existing = spdlog::get(name)) return existing;
    // The new logger writes through the default logger's sinks, so every domain shares its output.
    // initialize_logger then gives it the level the loaded directives name for it.
    auto logger = std::make_shared<spdlog::logger>(name, spdlog::default_logger()->sinks().begin(),
                                                   spdlog::default_logger()->sinks().end());
    spdlog::initialize_logger(logger);
    return logger;
}

// Checks go from the most severe flag down, so extra bits such as the fatal flag do not change the
// answer. A GLib critical becomes err; flags with no level bit become debug.
spdlog::level::level_enum level_of(GLogLevelFlags flags) {
    if ((flags & G_LOG_LEVEL_ERROR) != 0) return spdlog::level::critical;
    if ((flags & G_LOG_LEVEL_CRITICAL) != 0) return spdlog::level::err;
    if ((flags & G_LOG_LEVEL_WARNING) != 0) return spdlog::level::warn;
    if ((flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) return spdlog::level::info;
    return spdlog::level::debug;
}

GLogWriterOutput write_glib_event(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
    // Nothing thrown may unwind into GLib's C frames.
    try {
        const char* domain = nullptr;
        std::string_view message;
        // A field length of -1 marks a NUL-terminated value; otherwise only that many bytes are
        // read. A missing MESSAGE leaves the text empty.
        for (gsize i = 0; i < count; ++i) {
            const std::string_view key = fields[i].key;
            if (fields[i].value == nullptr) continue;
            const auto* value = static_cast<const char*>(fields[i].value);
            const std::string_view text = fields[i].length < 0
                                              ? std::string_view(value)
                                              : std::string_view(value, static_cast<std::size_t>(fields[i].length));
            if (key == "GLIB_DOMAIN") domain = value;
            if (key == "MESSAGE") message = text;
        }
        const auto level = level_of(flags);
        const auto logger = logger_for(domain);
        // The level check skips the formatting when the domain's logger would drop the event.
        // Either way GLib is told the event was handled.
        if (logger->should_log(level)) logger->log(level, "{}", message);
        return G_LOG_WRITER_HANDLED;
    } catch (...) {
        return G_LOG_WRITER_UNHANDLED;
    }
}

void log_repaired_text(std::string_view table, std::string_view column) {
    // Nothing thrown may unwind into the row reader that called this.
    try {
        spdlog::warn("stored text in {}.{} is not valid UTF-8; read with U+FFFD in place of the bad bytes", table,
                     column);
    } catch (...) {
    }
}

}  // namespace

// Checks each non-blank comma-separated directive and returns the first problem. "Gtk=warn,debug"
// passes, "=info" names no target, and "Gtk=loud" gives "`loud` is not a log level". A target is
// only checked for being non-blank.
std::optional<std::string> log_filter_problem(std::string_view directives) {
    if (directives.size() > longest_filter) {
        return fmt::format("longer than {} characters", longest_filter);
    }
    std::size_t start = 0;
    // A trailing comma yields one more, empty directive, which is skipped. The empty string is a
    // single empty directive.
    while (start <= directives.size()) {
        const std::size_t end = std::min(directives.find(',', start), directives.size());
        const std::string_view directive = directives.substr(start, end - start);
        start = end + 1;
        if (trimmed(directive).empty()) continue;
        const auto equals = directive.find('=');
        const std::string level = trimmed(equals == std::string_view::npos ? directive : directive.substr(equals + 1));
        if (equals != std::string_view::npos && trimmed(directive.substr(0, equals)).empty()) {
            return fmt::format("`{}` names no target", trimmed(directive));
        }
        if (!is_level(level)) return fmt::format("`{}` is not a log level", level);
    }
    return std::nullopt;
}

void install_console_log(const char* directives) {
    std::shared_ptr<spdlog::logger> logger;
    try {
        // The library throws when a logger of this name is already registered; that is how a
        // second call reaches the fatal path.
        logger = spdlog::stdout_logger_mt(std::string(default_logger));
    } catch (const spdlog::spdlog_ex&) {
        platform::fatal("Unable to install global subscriber");
    }
    spdlog::set_default_logger(logger);
    // Info holds when no directives are given or they are refused. load_levels overrides it only
    // once the whole value has parsed.
    spdlog::set_level(spdlog::level::info);

    if (directives != nullptr && *directives != '\0') {
        if (const auto problem = log_filter_problem(directives)) {
            fmt::print(stderr, "warning: ignoring {}={}: {}; logging at level info\n", log_filter_variable,
                       json::quote(directives), *problem);
        } else {
            spdlog::cfg::helpers::load_levels(directives);
        }
    }
    g_log_set_writer_func(write_glib_event, nullptr, nullptr);
    db::set_repaired_text_report(log_repaired_text);
}

}  // namespace shop::shell
