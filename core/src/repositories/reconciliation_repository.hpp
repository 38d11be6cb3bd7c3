// Storage of mobile-money payment notifications and of the reconciled marks
// of mobile-money sales and invoice payments, as the services see it.
// Implemented over SQLite by reconciliation_repo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/reconciliation_records.hpp"
#include "domain/records.hpp"

namespace shop {

class ReconciliationRepository {
public:
    virtual ~ReconciliationRepository() = default;

    // Mobile-money sales and mobile-money invoice payments.
    virtual Result<std::vector<MobileMoneyTransaction>> list_mobile_money_transactions() = 0;

    // Search and date range apply; the filter pairs are ignored.
    virtual Result<Page<MobileMoneyTransaction>> get_mobile_money_transactions_page(const PageRequest& request) = 0;

    // Sets is_reconciled of the row in `sales` or `payments`. No such row:
    // InvalidInput "no {} row with id {}" (the table name, the id).
    virtual Result<void> mark_reconciled(const MobileMoneySource& source, bool reconciled) = 0;

    // Stores the notification with received_at the database's time, or nothing
    // when its idempotency_key is already stored; returns the id of the row
    // holding that key either way.
    virtual Result<std::int64_t> record_sms_payment(const NewSmsPaymentNotification& notification) = 0;

    // Unmatched notifications, newest received first.
    virtual Result<std::vector<SmsPaymentNotification>> list_pending_sms_payments() = 0;

    // Whether the notification is matched to anything (a sale or an invoice
    // payment); none when no notification has the id.
    virtual Result<std::optional<bool>> is_notification_matched(std::int64_t notification_id) = 0;

    // One transaction: re-reads the notification, refusing a missing one
    // ("no notification with id {}") or one matched to anything already
    // ("notification {} has already been matched to something"); matches it
    // to the sale and sets the sale's is_reconciled, refusing a sale that is
    // not there. A refusal writes nothing.
    virtual Result<void> match_sms_payment_to_sale(std::int64_t notification_id, std::int64_t sale_id) = 0;

    // Unmatched notifications; the search text matches the sender number or the
    // amount written with two decimals, start_date and end_date bound
    // received_at (the end day whole); the filter pairs are ignored.
    virtual Result<Page<SmsPaymentNotification>> get_pending_sms_payments_page(const PageRequest& request) = 0;
};

}  // namespace shop
