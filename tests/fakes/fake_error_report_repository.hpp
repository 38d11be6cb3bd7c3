// In-memory ErrorReportRepository for the uploader's tests. Behaves as
// error_report_repo does (ids ascending from 1 and never reused, unknown ids
// ignored on delete), records every listing and deletion, and takes a lock
// per call as the shared connection does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "repositories/error_report_repository.hpp"

namespace shop::testing {

class FakeErrorReportRepository : public ErrorReportRepository {
public:
    std::optional<CoreError> list_fails_with;
    std::optional<CoreError> delete_fails_with;  // nothing is removed then
    std::function<void()> on_list;               // called at the start of every listing

    Result<std::int64_t> insert_report(const ErrorReport& report) override {
        const std::lock_guard lock(mutex_);
        const std::int64_t id = next_id_++;
        ErrorReport stored = report;
        stored.id = id;
        rows_.emplace(id, std::move(stored));
        return id;
    }

    Result<std::vector<ErrorReport>> list_pending_reports(std::size_t limit) override {
        if (on_list) on_list();
        const std::lock_guard lock(mutex_);
        listings_.push_back(limit);
        if (list_fails_with) return std::unexpected(*list_fails_with);
        std::vector<ErrorReport> listed;
        for (const auto& [id, report] : rows_) {
            if (listed.size() == limit) break;
            listed.push_back(report);
        }
        return listed;
    }

    Result<void> delete_reports(std::span<const std::int64_t> ids) override {
        const std::lock_guard lock(mutex_);
        deletions_.emplace_back(ids.begin(), ids.end());
        if (delete_fails_with) return std::unexpected(*delete_fails_with);
        for (const auto id : ids) rows_.erase(id);
        return {};
    }

    // The ids still queued, ascending.
    std::vector<std::int64_t> queued_ids() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::int64_t> ids;
        for (const auto& [id, report] : rows_) ids.push_back(id);
        return ids;
    }

    std::vector<std::size_t> listings() const {
        const std::lock_guard lock(mutex_);
        return listings_;
    }

    std::vector<std::vector<std::int64_t>> deletions() const {
        const std::lock_guard lock(mutex_);
        return deletions_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, ErrorReport> rows_;
    std::int64_t next_id_ = 1;
    std::vector<std::size_t> listings_;
    std::vector<std::vector<std::int64_t>> deletions_;
};

}  // namespace shop::testing
