// The five financial statements. Every account a statement needs comes from
// the request (the page sends the settings' defaults); nothing here reads the
// settings. Each row's level keeps them to owners and bookkeepers.
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/journal_service.hpp"

namespace shop::commands {

std::vector<CommandRow> report_command_rows() {
    return {
        state_command<>("get_trial_balance", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return journal_service::get_trial_balance(*state.journal);
                        }),
        state_command<BalanceSheetInput>("get_balance_sheet", {"input"}, Access::Manager,
                                         [](AppState& state, const CommandContext&, const BalanceSheetInput& input) {
                                             return journal_service::get_balance_sheet(*state.journal,
                                                                                       input.as_of_date);
                                         }),
        // A shop without a discount account sends none and sees no discount.
        state_command<IncomeStatementInput>(
            "get_income_statement", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext&, const IncomeStatementInput& input) {
                return journal_service::get_income_statement(*state.journal, input.start_date, input.end_date,
                                                             input.cogs_account_id, input.discount_account_id);
            }),
        state_command<CashFlowInput>("get_cash_flow", {"input"}, Access::Manager,
                                     [](AppState& state, const CommandContext&, const CashFlowInput& input) {
                                         return journal_service::get_cash_flow(*state.journal, input.start_date,
                                                                               input.end_date, input.cash_account_id,
                                                                               input.mobile_money_account_id);
                                     }),
        state_command<EquityStatementInput>(
            "get_equity_statement", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext&, const EquityStatementInput& input) {
                return journal_service::get_equity_statement(*state.journal, input.start_date, input.end_date);
            }),
    };
}

}  // namespace shop::commands
