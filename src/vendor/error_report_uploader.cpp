// The error-report upload task.
#include "vendor/error_report_uploader.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "json/reply_writers.hpp"
#include "json/value.hpp"
#include "platform/panic_log.hpp"
#include "services/settings_service.hpp"

namespace shop {
namespace {

// client.post_json sends every chunk to this path.
constexpr std::string_view upload_path = "/api/error-reports";

// Any 2xx counts as accepted, not only 200.
bool accepted(int status) { return status >= 200 && status <= 299; }

}  // namespace

UploadPassOutcome run_upload_pass(ErrorReportRepository& reports, SettingsRepository& settings,
                                  const VendorClient& client) {
    UploadPassOutcome outcome;
    auto listed = reports.list_pending_reports(upload_pass_limit);
    // An empty queue or a failed listing ends the pass before a device identifier is created.
    if (!listed || listed->empty()) return outcome;
    auto identifier = settings_service::ensure_device_identifier(settings);
    // Without an identifier, the pass sends nothing.
    if (!identifier) return outcome;

    const std::span<const ErrorReport> all(*listed);
    // For example, 45 reports go out as reports 0–19, 20–39 and 40–44; the min keeps the last
    // subspan inside the list.
    for (std::size_t first = 0; first < all.size(); first += upload_chunk_size) {
        const auto chunk = all.subspan(first, std::min(upload_chunk_size, all.size() - first));
        std::vector<std::int64_t> ids;
        for (const auto& report : chunk) {
            // Reports without an id are still posted but are left out of `ids`, so delete_reports
            // never receives them.
            if (report.id) ids.push_back(*report.id);
        }
        const json::Value body = json::Object{
            {"device_identifier", json::Value(*identifier)},
            {"reports", error_report_payloads(std::vector<ErrorReport>(chunk.begin(), chunk.end()))},
        };
        const auto status = client.post_json(upload_path, body);
        // The chunk is recorded as sent whether or not the post succeeded; an empty status means
        // the request itself failed.
        outcome.sent.push_back(ids);
        if (status && accepted(*status)) {
            // A failed deletion only means the chunk is sent again later.
            static_cast<void>(reports.delete_reports(ids));
            outcome.deleted.push_back(std::move(ids));
        }
    }
    return outcome;
}

void SleepingWaiter::wait(std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }

void error_report_upload_loop(ErrorReportRepository& reports, SettingsRepository& settings,
                              const VendorClient& client, UploadWaiter& waiter) {
    for (;;) {
        waiter.wait(upload_pause);
        // The stop is checked between the wait and the pass, so a stop during the wait runs no
        // further pass.
        if (waiter.stopped()) return;
        // One bad pass must not end the uploads for the rest of the run: it is
        // recorded as a crash and the next pass comes at its time.
        try {
            run_upload_pass(reports, settings, client);
        } catch (const abi::__forced_unwind&) {
            throw;
        } catch (...) {
            platform::record_task_failure("error-report upload pass", std::current_exception());
        }
    }
}

void start_error_report_uploader(std::shared_ptr<ErrorReportRepository> reports,
                                 std::shared_ptr<SettingsRepository> settings,
                                 std::shared_ptr<VendorClient> client) {
    // The thread boundary: a failure is written to the panic log and ends this task alone.
    platform::spawn_guarded("error-report uploader", [reports = std::move(reports), settings = std::move(settings),
                                                      client = std::move(client)]() mutable {
        // Throwing here ends the task before its first wait.
        if (!reports || !settings) throw std::invalid_argument("started without its repositories");
        // A null client is swapped for shared_http_client() inside the new thread.
        if (!client) client = shared_http_client();
        SleepingWaiter waiter;
        error_report_upload_loop(*reports, *settings, *client, waiter);
    });
}

}  // namespace shop
