// Mobile-money reconciliation on the window: recording a payment
// notification, the notifications no sale or payment has claimed yet,
// matching one to a sale, and the mobile-money sales and invoice payments
// with their reconciled marks. Nothing here posts to the ledger.
#include <cstdint>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/reconciliation_service.hpp"

namespace shop::commands {

std::vector<CommandRow> reconciliation_command_rows() {
    return {
        // The paired mobile app posts notifications with its device token
        // and no staff login.
        state_command<NewSmsPaymentNotification>(
            "record_sms_payment", {"notification"}, Levels{Access::Staff, Access::Public},
            [](AppState& state, const CommandContext&, const NewSmsPaymentNotification& notification) {
                return reconciliation_service::record_sms_payment(*state.reconciliation, notification);
            }),
        state_command<>("list_pending_sms_payments", {}, Access::Staff, [](AppState& state, const CommandContext&) {
            return reconciliation_service::list_pending_sms_payments(*state.reconciliation);
        }),
        state_command<PageRequest>(
            "get_pending_sms_payments_page", {"request"}, Access::Staff,
            [](AppState& state, const CommandContext&, const PageRequest& request) {
                return reconciliation_service::get_pending_sms_payments_page(*state.reconciliation, request);
            }),
        // One transaction: a notification already matched to a sale or an
        // invoice payment is refused rather than taken from it.
        state_command<MatchSmsPaymentInput>(
            "match_sms_payment", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const MatchSmsPaymentInput& input) {
                return reconciliation_service::match_sms_payment(*state.reconciliation, input.notification_id,
                                                                 input.sale_id);
            }),
        state_command<MarkReconciledInput>(
            "mark_reconciled", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const MarkReconciledInput& input) {
                return reconciliation_service::mark_reconciled(*state.reconciliation, input.source, input.reconciled);
            }),
        state_command<>("list_mobile_money_transactions", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) {
                            return reconciliation_service::list_mobile_money_transactions(*state.reconciliation);
                        }),
        state_command<PageRequest>("get_mobile_money_transactions_page", {"request"}, Access::Staff,
                                   [](AppState& state, const CommandContext&, const PageRequest& request) {
                                       return reconciliation_service::get_mobile_money_transactions_page(
                                           *state.reconciliation, request);
                                   }),
    };
}

}  // namespace shop::commands
