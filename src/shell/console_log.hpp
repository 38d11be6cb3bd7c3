// The console log: the libraries' log events (GLib, GTK and WebKit write
// theirs through GLib) go to standard output at level info and above, or as
// the environment variable VELMOR_LOG says: comma-separated directives, each
// a level ("debug") or a target and its level ("Gtk=warn"). The program's own
// code writes two kinds of event: a warning naming the table and column of a
// stored text that was read with U+FFFD in place of bytes that are not UTF-8,
// and the local-network server's request tracing (the target "network").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shop::shell {

inline constexpr const char* log_filter_variable = "VELMOR_LOG";

// Why the directives do not parse; none when they do.
std::optional<std::string> log_filter_problem(std::string_view directives);

// Installs the process-wide logger and routes GLib's log and the database's
// repaired-text reports to it. `directives` is the variable's value, null
// when unset; a value that does not parse gets one warning line on standard
// error and the default level. A second call is a fatal error.
void install_console_log(const char* directives);

}  // namespace shop::shell
