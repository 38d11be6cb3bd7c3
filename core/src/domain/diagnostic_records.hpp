// Records of the program's own diagnostics: the ledger health-check report,
// the debug log, and the error and bug reports that go to the vendor's server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop {

struct HealthCheckIssue {
    std::string check;  // "unbalanced_entry", "control_account_mismatch", ...
    std::string description;
    bool operator==(const HealthCheckIssue&) const = default;
};

struct HealthCheckReport {
    std::string checked_at;  // RFC 3339, UTC
    std::vector<HealthCheckIssue> issues;  // in the order the checks ran
    bool operator==(const HealthCheckReport&) const = default;
};

struct DebugLogEntry {
    std::uint64_t seq = 0;
    std::string level;  // "info" or "warn"
    std::string source;
    std::string message;
    bool operator==(const DebugLogEntry&) const = default;
};

struct ReportErrorInput {
    std::string error_type;
    std::string message;
    std::optional<std::string> stack_trace;
    std::optional<std::string> context;
    bool operator==(const ReportErrorInput&) const = default;
};

struct SubmitBugReportInput {
    std::string description;
    std::optional<std::string> contact_info;
    bool operator==(const SubmitBugReportInput&) const = default;
};

// One queued report waiting for the uploader; id is absent until stored.
struct ErrorReport {
    std::optional<std::int64_t> id;
    std::string error_type;
    std::string message;
    std::optional<std::string> stack_trace;
    std::optional<std::string> context;
    std::string app_version;
    std::string os_platform;
    std::string occurred_at;
    std::string created_at;
    bool operator==(const ErrorReport&) const = default;
};

}  // namespace shop
