// The interface's own failure reports, queued for the vendor's server, and
// the debug overlay's read of the debug log.
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "repositories/error_report_repo.hpp"

namespace shop::commands {

std::vector<CommandRow> diagnostics_command_rows() {
    return {
        // Reporting a failure must not fail the page again, so once the
        // argument is read the reply is null whether or not it was stored.
        state_command<ReportErrorInput>(
            "report_error", {"input"}, Access::Public,
            [](AppState& state, const CommandContext&, const ReportErrorInput& input) {
                if (state.error_reports) {
                    record_error_report(*state.error_reports, input.error_type, input.message, input.stack_trace,
                                        input.context, state.clock->now());
                }
                return Result<void>{};
            }),
        state_command<>("get_debug_logs", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) {
                            if (!state.debug_log) return Result<std::vector<DebugLogEntry>>{};
                            return Result<std::vector<DebugLogEntry>>(state.debug_log->snapshot());
                        }),
    };
}

}  // namespace shop::commands
