// The error-report queue: one statement per operation, the fields bound in
// the record's declared order.
#include "repositories/error_report_repo.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "db/sqlite.hpp"
#include "domain/report_identity.hpp"
#include "domain/time_text.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop {
namespace {

// The eight parameters follow ErrorReport's field order after id. The id is left for the engine to
// assign.
constexpr std::string_view insert_sql =
    "INSERT INTO pending_error_reports (error_type, message, stack_trace, context, app_version, os_platform, "
    "occurred_at, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

// Lowest ids come first, so repeated calls with the same limit take the queue from the front.
constexpr std::string_view list_sql =
    "SELECT id, error_type, message, stack_trace, context, app_version, os_platform, occurred_at, created_at "
    "FROM pending_error_reports ORDER BY id LIMIT ?1";

// Well below the engine's smallest default cap of 999 parameters.
constexpr std::size_t delete_chunk = 500;

// The id goes into a local because read_columns needs a plain integer, and report.id is set only
// after every column has been read.
Result<ErrorReport> read_report(const db::Row& row) {
    ErrorReport report;
    std::int64_t id = 0;
    auto read = repositories::read_columns(row, id, report.error_type, report.message, report.stack_trace,
                                           report.context, report.app_version, report.os_platform,
                                           report.occurred_at, report.created_at);
    if (!read) return std::unexpected(read.error());
    report.id = id;
    return report;
}

// Builds one numbered mark per id, so 3 ids give "?1,?2,?3". An empty span would give "IN ()",
// which is why delete_reports returns early on empty input.
Result<void> delete_chunk_of(db::Connection& connection, std::span<const std::int64_t> ids) {
    std::string marks;
    std::vector<db::SqlValue> values;
    values.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) marks += ',';
        marks += fmt::format("?{}", i + 1);
        values.emplace_back(ids[i]);
    }
    auto deleted = connection.execute(fmt::format("DELETE FROM pending_error_reports WHERE id IN ({})", marks), values);
    if (!deleted) return std::unexpected(deleted.error());
    return {};
}

}  // namespace

Result<std::int64_t> ErrorReportRepo::insert_report(const ErrorReport& report) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::int64_t> {
        auto inserted = connection.execute(insert_sql, {report.error_type, report.message, report.stack_trace,
                                                        report.context, report.app_version, report.os_platform,
                                                        report.occurred_at, report.created_at});
        if (!inserted) return std::unexpected(inserted.error());
        return connection.last_insert_rowid();
    });
}

Result<std::vector<ErrorReport>> ErrorReportRepo::list_pending_reports(std::size_t limit) {
    // A limit past what SQLite's integer holds means every report.
    const auto bound = static_cast<std::int64_t>(
        std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return connection_.with_connection([&](db::Connection& connection) {
        return db::query_rows_sql(connection, list_sql, {bound}, read_report);
    });
}

Result<void> ErrorReportRepo::delete_reports(std::span<const std::int64_t> ids) {
    if (ids.empty()) return {};
    // Up to 500 ids fit in one statement, so no transaction is opened.
    if (ids.size() <= delete_chunk) {
        return connection_.with_connection(
            [&](db::Connection& connection) { return delete_chunk_of(connection, ids); });
    }
    return connection_.with_transaction([&](db::Connection& connection) -> Result<void> {
        // For example, 1200 ids are deleted in chunks of 500, 500 and 200. The first failing chunk
        // ends the loop and its error is returned from the transaction.
        for (std::size_t start = 0; start < ids.size(); start += delete_chunk) {
            auto done = delete_chunk_of(connection, ids.subspan(start, std::min(delete_chunk, ids.size() - start)));
            if (!done) return done;
        }
        return {};
    });
}

void record_error_report(ErrorReportRepository& repository, std::string_view error_type, std::string_view message,
                         std::optional<std::string> stack_trace, std::optional<std::string> context,
                         std::chrono::system_clock::time_point now) noexcept {
    try {
        // The time is formatted once and used for both occurred_at and created_at, so the two
        // fields always match.
        const std::string time = rfc3339_utc(now);
        const ErrorReport report{std::nullopt,
                                 std::string(error_type),
                                 std::string(message),
                                 std::move(stack_trace),
                                 std::move(context),
                                 std::string(report_build_text),
                                 std::string(report_platform),
                                 time,
                                 time};
        (void)repository.insert_report(report);
    } catch (...) {
        // A report that cannot even be built is dropped like one that cannot be stored.
    }
}

}  // namespace shop
