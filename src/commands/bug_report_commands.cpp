// The bug report a member of staff writes in the "Report a problem" form,
// sent straight to the vendor's server with a copy of the debug log. Nothing
// is queued: a failure is shown and the sender may try again.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/handlers.hpp"
#include "domain/report_identity.hpp"
#include "json/input_readers.hpp"
#include "json/reply_writers.hpp"
#include "services/settings_service.hpp"
#include "vendor/vendor_client.hpp"

namespace shop::commands {
namespace {

constexpr std::string_view bug_report_path = "/api/bug-reports";

json::Value bug_report_body(const SubmitBugReportInput& input, const std::string& device_identifier,
                            const DebugLog& log) {
    return json::Object{
        {"app_version", json::Value(report_build_text)},
        {"contact_info", input.contact_info ? json::Value(*input.contact_info) : json::Value(nullptr)},
        {"description", json::Value(input.description)},
        {"device_identifier", json::Value(device_identifier)},
        {"diagnostics", json::Object{{"recent_log", debug_log_value(log.snapshot())}}},
        {"os_platform", json::Value(report_platform)},
    };
}

std::expected<void, std::string> submit_bug_report(AppState& state, const SubmitBugReportInput& input) {
    auto identifier = settings_service::ensure_device_identifier(*state.settings);
    if (!identifier) return std::unexpected(identifier.error().display());
    const json::Value body = bug_report_body(input, *identifier, *state.debug_log);

    const std::shared_ptr<VendorClient> client = state.vendor ? state.vendor : shared_http_client();
    const auto status = client->post_json(bug_report_path, body);
    if (!status) return std::unexpected(describe_request_error(status.error()));
    if (*status < 200 || *status > 299) {
        return std::unexpected(fmt::format("server rejected the report: {}", status_with_reason(*status)));
    }
    return {};
}

}  // namespace

std::vector<CommandRow> bug_report_command_rows() {
    return {
        // The request to the vendor's server may take seconds; the window
        // must not wait for it.
        asynchronous(state_command<SubmitBugReportInput>(
            "submit_bug_report", {"input"}, Access::Public,
            [](AppState& state, const CommandContext&, const SubmitBugReportInput& input) {
                return submit_bug_report(state, input);
            })),
    };
}

}  // namespace shop::commands
