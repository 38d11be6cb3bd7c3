// Records that exist only to be replied or sent: the ledger health-check
// report, backup files, the pairing answer, debug-log entries, spreadsheet
// import results and the queued error reports that go to the vendor's server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/value.hpp"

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

struct BackupInfo {
    std::string file_name;  // without its folder
    std::string created_at;
    std::uint64_t size_bytes = 0;
    bool operator==(const BackupInfo&) const = default;
};

// The only reply that ever carries a device token, sent once to the terminal
// that paired.
struct PairResponse {
    std::string token;
    bool operator==(const PairResponse&) const = default;
};

struct DebugLogEntry {
    std::uint64_t seq = 0;
    std::string level;  // "info" or "warn"
    std::string source;
    std::string message;

    // The bug report's form: an object value, so its keys come out in byte
    // order (level, message, seq, source), unlike the reply's declared order.
    [[nodiscard]] json::Value to_value() const;
    static json::Value list_to_value(const std::vector<DebugLogEntry>& entries);

    bool operator==(const DebugLogEntry&) const = default;
};

struct ImportSkippedRow {
    std::uint64_t row_number = 0;  // the sheet row as the import numbers it
    std::string name;
    bool operator==(const ImportSkippedRow&) const = default;
};

struct ImportRowError {
    std::uint64_t row_number = 0;
    std::string reason;
    bool operator==(const ImportRowError&) const = default;
};

struct ImportResult {
    std::uint64_t imported_count = 0;
    std::vector<ImportSkippedRow> skipped_duplicates;
    std::vector<ImportRowError> errors;
    bool operator==(const ImportResult&) const = default;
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

// What the uploader sends of a report: neither its id nor its creation time.
struct ErrorReportPayload {
    static json::Value to_value(const ErrorReport& report);
    static json::Value list_to_value(const std::vector<ErrorReport>& reports);
};

}  // namespace shop
