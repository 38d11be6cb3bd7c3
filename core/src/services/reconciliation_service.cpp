#include "services/reconciliation_service.hpp"

#include <fmt/format.h>

namespace shop::reconciliation_service {

Result<std::int64_t> record_sms_payment(ReconciliationRepository& repository,
                                        const NewSmsPaymentNotification& notification) {
    return repository.record_sms_payment(notification);
}

Result<std::vector<SmsPaymentNotification>> list_pending_sms_payments(ReconciliationRepository& repository) {
    return repository.list_pending_sms_payments();
}

// The repository computes page_size × (page − 1) as its offset; the bounds
// keep that from overflowing on a request from outside.
Result<Page<SmsPaymentNotification>> get_pending_sms_payments_page(ReconciliationRepository& repository,
                                                                    const PageRequest& request) {
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    return repository.get_pending_sms_payments_page(request);
}

Result<std::vector<MobileMoneyTransaction>> list_mobile_money_transactions(ReconciliationRepository& repository) {
    return repository.list_mobile_money_transactions();
}

Result<Page<MobileMoneyTransaction>> get_mobile_money_transactions_page(ReconciliationRepository& repository,
                                                                         const PageRequest& request) {
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    return repository.get_mobile_money_transactions_page(request);
}

Result<void> mark_reconciled(ReconciliationRepository& repository, const MobileMoneySource& source,
                             bool reconciled) {
    return repository.mark_reconciled(source, reconciled);
}

Result<void> match_sms_payment(ReconciliationRepository& repository, std::int64_t notification_id,
                               std::int64_t sale_id) {
    // A second match would take a notification away from the sale or invoice
    // payment it already paid for; the repository checks again in its
    // transaction in case another terminal matched it meanwhile.
    auto matched = repository.is_notification_matched(notification_id);
    if (!matched) return std::unexpected(matched.error());
    if (!*matched) return invalid_input(fmt::format("no notification with id {}", notification_id));
    if (**matched) {
        return invalid_input(fmt::format("notification {} has already been matched to something", notification_id));
    }
    return repository.match_sms_payment_to_sale(notification_id, sale_id);
}

}  // namespace shop::reconciliation_service
