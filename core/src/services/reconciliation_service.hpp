// Mobile-money payment notifications from the paired app, the reconciliation
// marks of mobile-money sales and payments, and matching a notification to
// the sale it paid for.
#pragma once

#include <cstdint>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/reconciliation_records.hpp"
#include "domain/records.hpp"
#include "repositories/reconciliation_repository.hpp"

namespace shop::reconciliation_service {

// The id of the stored notification; a repeated idempotency key returns the
// first one's id and stores nothing.
Result<std::int64_t> record_sms_payment(ReconciliationRepository& repository,
                                        const NewSmsPaymentNotification& notification);

Result<std::vector<SmsPaymentNotification>> list_pending_sms_payments(ReconciliationRepository& repository);

Result<Page<SmsPaymentNotification>> get_pending_sms_payments_page(ReconciliationRepository& repository,
                                                                    const PageRequest& request);

Result<std::vector<MobileMoneyTransaction>> list_mobile_money_transactions(ReconciliationRepository& repository);

Result<Page<MobileMoneyTransaction>> get_mobile_money_transactions_page(ReconciliationRepository& repository,
                                                                         const PageRequest& request);

Result<void> mark_reconciled(ReconciliationRepository& repository, const MobileMoneySource& source,
                             bool reconciled);

// Refuses a missing notification or one already matched to anything; the
// match and the sale's reconciled mark are then stored together.
Result<void> match_sms_payment(ReconciliationRepository& repository, std::int64_t notification_id,
                               std::int64_t sale_id);

}  // namespace shop::reconciliation_service
