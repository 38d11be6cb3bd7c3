// The background task that hands queued error reports to the vendor's server:
// every 30 seconds the oldest 100, in posts of 20, each post's reports deleted
// only once the server accepted them. The queue is its only memory, so a
// refused or failed post is simply sent again on a later pass.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "repositories/error_report_repository.hpp"
#include "repositories/settings_repository.hpp"
#include "vendor/vendor_client.hpp"

namespace shop {

inline constexpr std::size_t upload_pass_limit = 100;
inline constexpr std::size_t upload_chunk_size = 20;
inline constexpr std::chrono::seconds upload_pause{30};

// What one pass did, chunk by chunk, as report ids.
struct UploadPassOutcome {
    std::vector<std::vector<std::int64_t>> sent;      // every chunk posted, in order
    std::vector<std::vector<std::int64_t>> deleted;   // the chunks answered 2xx, handed to delete_reports
};

// One pass. Fails silently: a failed listing or identifier ends it before
// anything is sent, a refused or failed post keeps its chunk queued and the
// next chunk is sent all the same.
UploadPassOutcome run_upload_pass(ErrorReportRepository& reports, SettingsRepository& settings,
                                  const VendorClient& client);

// The pause between passes, so that tests need not sleep.
class UploadWaiter {
public:
    virtual ~UploadWaiter() = default;
    virtual void wait(std::chrono::seconds pause) = 0;
    // Checked after every wait; the running program's waiter never stops.
    [[nodiscard]] virtual bool stopped() const { return false; }
};

// Sleeps on the calling thread.
class SleepingWaiter final : public UploadWaiter {
public:
    void wait(std::chrono::seconds pause) override;
};

// Wait, pass, wait, pass, ...: the first pass starts one pause after the
// call and each next one a pause after the previous ended, so passes never
// overlap. A pass that throws is written to the panic log and the loop goes
// on. Returns only once the waiter is stopped.
void error_report_upload_loop(ErrorReportRepository& reports, SettingsRepository& settings,
                              const VendorClient& client, UploadWaiter& waiter);

// Runs the loop for the rest of the process on a thread of its own. A null
// client means the process's shared one, taken when the thread starts.
// Whatever escapes the loop ends that thread only, with one "PANIC: " line
// on standard error.
void start_error_report_uploader(std::shared_ptr<ErrorReportRepository> reports,
                                 std::shared_ptr<SettingsRepository> settings,
                                 std::shared_ptr<VendorClient> client);

}  // namespace shop
