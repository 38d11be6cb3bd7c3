// The error-report queue over the shared SQLite connection (table
// pending_error_reports), and the one routine that builds and queues a report.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/shared_connection.hpp"
#include "repositories/error_report_repository.hpp"

namespace shop {

class ErrorReportRepo final : public ErrorReportRepository {
public:
    explicit ErrorReportRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> insert_report(const ErrorReport& report) override;
    Result<std::vector<ErrorReport>> list_pending_reports(std::size_t limit) override;
    // A long list is deleted in several statements inside one transaction, as
    // the engine caps the number of parameters of one statement.
    Result<void> delete_reports(std::span<const std::int64_t> ids) override;

private:
    db::SharedConnection connection_;
};

// Queues a report with the build text, the platform and the time of `now` in
// both time fields. Reporting must never add a failure of its own, so any
// failure to store it is dropped.
void record_error_report(ErrorReportRepository& repository, std::string_view error_type, std::string_view message,
                         std::optional<std::string> stack_trace, std::optional<std::string> context,
                         std::chrono::system_clock::time_point now) noexcept;

}  // namespace shop
