// The mobile-money payment notifications posted by the paired app, their
// matches to sales, and the reconciled marks of mobile-money sales and
// invoice payments, over the sms_payment_notifications, sales and payments
// tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/reconciliation_repository.hpp"

namespace shop {

class ReconciliationRepo final : public ReconciliationRepository {
public:
    // A notification is received at the clock's time.
    ReconciliationRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock)
        : connection_(std::move(connection)), clock_(std::move(clock)) {}

    Result<std::vector<MobileMoneyTransaction>> list_mobile_money_transactions() override;
    Result<Page<MobileMoneyTransaction>> get_mobile_money_transactions_page(const PageRequest& request) override;
    Result<void> mark_reconciled(const MobileMoneySource& source, bool reconciled) override;
    Result<std::int64_t> record_sms_payment(const NewSmsPaymentNotification& notification) override;
    Result<std::vector<SmsPaymentNotification>> list_pending_sms_payments() override;
    Result<std::optional<bool>> is_notification_matched(std::int64_t notification_id) override;
    Result<void> match_sms_payment_to_sale(std::int64_t notification_id, std::int64_t sale_id) override;
    Result<Page<SmsPaymentNotification>> get_pending_sms_payments_page(const PageRequest& request) override;

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
