// The business settings and logo, the default chart of accounts and the
// on-demand ledger health check.
#include <vector>

#include "commands/business_logo.hpp"
#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/settings_service.hpp"

namespace shop::commands {

std::vector<CommandRow> settings_command_rows() {
    return {
        state_command<>("get_settings", {}, Access::Public,
                        [](AppState& state, const CommandContext&) {
                            return settings_service::get_settings(*state.settings);
                        }),
        // The service keeps the stored logo path and device identifier, so the
        // settings screen can never overwrite either.
        state_command<AppSettings>("update_settings", {"settings"}, Access::Setup,
                                   [](AppState& state, const CommandContext&, const AppSettings& settings) {
                                       return settings_service::update_settings(*state.settings, *state.accounts,
                                                                                settings);
                                   }),
        // The dialog holds a worker until it closes, never the window.
        asynchronous(state_command<>("set_business_logo", {}, Access::Setup,
                                     [](AppState& state, const CommandContext& context) {
                                         return set_business_logo(state, context.dialogs);
                                     })),
        // Safe to repeat: accounts are found by name and set defaults stay.
        state_command<>("seed_default_chart_of_accounts", {}, Access::Setup,
                        [](AppState& state, const CommandContext&) {
                            return settings_service::seed_default_chart_of_accounts(*state.accounts, *state.settings);
                        }),
        // Only reports: unlike the start-up run it queues no error report. It
        // reads the ledger's figures, which only the hidden screens show.
        state_command<>("run_ledger_health_check", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return state.health_check->check_ledger_health();
                        }),
    };
}

}  // namespace shop::commands
