// Request tracing through the process-wide logger's sinks and level filter.
#include "network/request_trace.hpp"

#include <memory>
#include <mutex>

#include <spdlog/spdlog.h>

namespace shop::network {
namespace {

// Made on first use with the sinks of the logger installed by then, and the
// level that the filter directives give its name.
std::shared_ptr<spdlog::logger> trace_logger() {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    if (auto existing = spdlog::get(trace_logger_name)) return existing;
    const auto& sinks = spdlog::default_logger()->sinks();
    auto logger = std::make_shared<spdlog::logger>(trace_logger_name, sinks.begin(), sinks.end());
    spdlog::initialize_logger(logger);
    return logger;
}

// A method is a token of the protocol, but the bytes come from the client:
// anything beyond visible ASCII is shown as '?', so a line stays one line.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte > 32 && byte < 127 ? c : '?');
    }
    return out;
}

}  // namespace

RequestTrace::RequestTrace(const LanRequest& head, std::string_view version)
    : started_(std::chrono::steady_clock::now()),
      method_(printable(head.method)),
      path_(printable(head.path())),
      version_(version) {
    try {
        const auto logger = trace_logger();
        if (logger->should_log(spdlog::level::debug)) {
            logger->debug("started processing request {} {} {}", method_, path_, version_);
        }
    } catch (...) {
        // A log that cannot be written does not stop the request.
    }
}

void RequestTrace::finish(int status) const {
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
    try {
        const auto logger = trace_logger();
        if (logger->should_log(spdlog::level::debug)) {
            logger->debug("finished processing request {} {} {} status={} latency={:.0f} ms", method_, path_,
                          version_, status, elapsed.count());
        }
        if (status >= 500) {
            logger->error("response failed {} {} {} status={} latency={:.0f} ms", method_, path_, version_, status,
                          elapsed.count());
        }
    } catch (...) {
    }
}

}  // namespace shop::network
