// The queue of error reports waiting for the vendor's server, as the start-up,
// the report command and the uploader see it. Implemented over SQLite by
// error_report_repo (table pending_error_reports).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "domain/diagnostic_records.hpp"
#include "domain/error.hpp"

namespace shop {

class ErrorReportRepository {
public:
    virtual ~ErrorReportRepository() = default;

    // Stores every field but the id; returns the new row id.
    virtual Result<std::int64_t> insert_report(const ErrorReport& report) = 0;

    // The oldest `limit` reports, smallest id first, each with its id.
    virtual Result<std::vector<ErrorReport>> list_pending_reports(std::size_t limit) = 0;

    // Ids no longer queued are ignored; an empty list touches nothing.
    virtual Result<void> delete_reports(std::span<const std::int64_t> ids) = 0;
};

}  // namespace shop
