// In-memory ReconciliationRepository for service tests. Notifications carry
// the matched_type the real table keeps, so an invoice-payment match counts
// as matched although matched_sale_id stays empty. Writes are recorded.
#pragma once

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "repositories/reconciliation_repository.hpp"

namespace shop::testing {

// Tests seed the public maps and pages, then read the call logs. Each method that writes or pages
// logs its arguments before it looks at fail_with, so a call that fails still shows up in
// record_calls, mark_calls, match_calls or page_requests.
class FakeReconciliationRepository : public ReconciliationRepository {
public:
    // An absent matched_type means the notification is still pending. list_pending_sms_payments,
    // is_notification_matched and the already-matched check all go by this field and never by
    // matched_sale_id. A test can therefore seed a notification with "invoice_payment" and leave
    // matched_sale_id empty.
    struct StoredNotification {
        SmsPaymentNotification notification;
        std::optional<std::string> matched_type;  // "sale" or "invoice_payment"
    };
    // One entry is logged per mark_reconciled call, whether it succeeded or was refused.
    struct MarkCall {
        MobileMoneySource source;
        bool reconciled;
    };

    std::map<std::int64_t, StoredNotification> notifications;
    // The keys also serve as the set of sales that exist. mark_reconciled and
    // match_sms_payment_to_sale refuse any sale id that is not a key here.
    std::map<std::int64_t, bool> sales_reconciled;     // sale id → is_reconciled
    std::map<std::int64_t, bool> payments_reconciled;  // payment id → is_reconciled
    std::vector<MobileMoneyTransaction> transactions;
    // This page is returned unchanged whatever PageRequest is passed; the request itself only
    // lands in page_requests.
    Page<MobileMoneyTransaction> transactions_page;
    Page<SmsPaymentNotification> pending_page;

    std::vector<NewSmsPaymentNotification> record_calls;
    std::vector<MarkCall> mark_calls;
    std::vector<std::pair<std::int64_t, std::int64_t>> match_calls;  // (notification, sale)
    // Both page methods append here, so the requests are interleaved in call order.
    std::vector<PageRequest> page_requests;
    std::optional<CoreError> fail_with;        // every call fails with this when set
    std::optional<CoreError> fail_match_with;  // only match_sms_payment_to_sale
    // The counter advances only when record_sms_payment stores a notification with a new key.
    std::int64_t next_id = 1;

    Result<std::vector<MobileMoneyTransaction>> list_mobile_money_transactions() override {
        if (fail_with) return std::unexpected(*fail_with);
        return transactions;
    }

    Result<Page<MobileMoneyTransaction>> get_mobile_money_transactions_page(const PageRequest& request) override {
        page_requests.push_back(request);
        if (fail_with) return std::unexpected(*fail_with);
        return transactions_page;
    }

    // A Sale source updates sales_reconciled and every other kind updates payments_reconciled. An
    // id with no seeded row gives invalid_input and leaves the table unchanged.
    Result<void> mark_reconciled(const MobileMoneySource& source, bool reconciled) override {
        mark_calls.push_back({source, reconciled});
        if (fail_with) return std::unexpected(*fail_with);
        const bool sale = source.kind == MobileMoneySourceKind::Sale;
        auto& table = sale ? sales_reconciled : payments_reconciled;
        auto it = table.find(source.id);
        if (it == table.end()) {
            return invalid_input(fmt::format("no {} row with id {}", sale ? "sales" : "payments", source.id));
        }
        it->second = reconciled;
        return {};
    }

    // The idempotency key is matched against every stored notification. For example, recording key
    // "k" twice returns id 1 both times, stores one row and leaves next_id at 2, while
    // record_calls holds two entries.
    Result<std::int64_t> record_sms_payment(const NewSmsPaymentNotification& notification) override {
        record_calls.push_back(notification);
        if (fail_with) return std::unexpected(*fail_with);
        for (const auto& [id, stored] : notifications) {
            if (stored.notification.idempotency_key == notification.idempotency_key) return id;
        }
        const auto id = next_id++;
        // The created-at text is fixed and both match fields start empty, so a new notification is
        // pending.
        notifications[id] = {SmsPaymentNotification{id, notification.amount_cents, notification.sender_number,
                                                    notification.sms_timestamp, notification.idempotency_key,
                                                    std::nullopt, "2024-01-01 00:00:00", std::nullopt},
                             std::nullopt};
        return id;
    }

    // Walking the map in reverse gives the newest id first. With ids 1, 2 and 3 where only 2 is
    // matched, the result is [3, 1].
    Result<std::vector<SmsPaymentNotification>> list_pending_sms_payments() override {
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<SmsPaymentNotification> out;
        for (auto it = notifications.rbegin(); it != notifications.rend(); ++it) {
            if (!it->second.matched_type) out.push_back(it->second.notification);
        }
        return out;
    }

    Result<std::optional<bool>> is_notification_matched(std::int64_t notification_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = notifications.find(notification_id);
        // An unknown id is a success holding an empty optional, not an error, which lets callers
        // tell "no such notification" apart from a failed read.
        if (it == notifications.end()) return std::optional<bool>{};
        return std::optional<bool>{it->second.matched_type.has_value()};
    }

    // The checks run in a fixed order: fail_with, then fail_match_with, then the notification's
    // existence, then whether it is already matched, then the sale's existence. Nothing is changed
    // unless all of them pass.
    Result<void> match_sms_payment_to_sale(std::int64_t notification_id, std::int64_t sale_id) override {
        match_calls.emplace_back(notification_id, sale_id);
        if (fail_with) return std::unexpected(*fail_with);
        if (fail_match_with) return std::unexpected(*fail_match_with);
        auto it = notifications.find(notification_id);
        if (it == notifications.end()) return invalid_input(fmt::format("no notification with id {}", notification_id));
        // Any matched_type refuses the match, so a notification seeded as an invoice-payment match
        // cannot also be matched to a sale.
        if (it->second.matched_type) {
            return invalid_input(
                fmt::format("notification {} has already been matched to something", notification_id));
        }
        auto sale = sales_reconciled.find(sale_id);
        if (sale == sales_reconciled.end()) return invalid_input(fmt::format("no sales row with id {}", sale_id));
        it->second.matched_type = "sale";
        it->second.notification.matched_sale_id = sale_id;
        // A successful match also marks the sale reconciled, as if mark_reconciled had been called
        // on it.
        sale->second = true;
        return {};
    }

    Result<Page<SmsPaymentNotification>> get_pending_sms_payments_page(const PageRequest& request) override {
        page_requests.push_back(request);
        if (fail_with) return std::unexpected(*fail_with);
        return pending_page;
    }
};

}  // namespace shop::testing
