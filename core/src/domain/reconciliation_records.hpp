// Records of mobile-money payment notifications and of the reconciliation of
// mobile-money sales and invoice payments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/enums.hpp"

namespace shop {

// A notification as the paired mobile app posts it; stored once per key.
struct NewSmsPaymentNotification {
    std::int64_t amount_cents = 0;
    std::string sender_number;
    std::string sms_timestamp;  // as the app sends it
    std::string idempotency_key;
    bool operator==(const NewSmsPaymentNotification&) const = default;
};

// A stored notification as the lists return it. match_reason is filled only
// by the invoice-payment candidates ("both", "amount" or "phone").
struct SmsPaymentNotification {
    std::optional<std::int64_t> id;
    std::int64_t amount_cents = 0;
    std::string sender_number;
    std::string sms_timestamp;
    std::string idempotency_key;
    std::optional<std::int64_t> matched_sale_id;
    std::string received_at;
    std::optional<std::string> match_reason;
    bool operator==(const SmsPaymentNotification&) const = default;
};

// A sale or invoice payment made by mobile money, to tick off against the
// operator's statement.
struct MobileMoneyTransaction {
    MobileMoneySource source{MobileMoneySourceKind::Sale, 0};
    std::string date;
    std::int64_t amount_cents = 0;
    std::optional<std::string> reference_number;
    bool is_reconciled = false;
    bool operator==(const MobileMoneyTransaction&) const = default;
};

struct MarkReconciledInput {
    MobileMoneySource source{MobileMoneySourceKind::Sale, 0};
    bool reconciled = false;
    bool operator==(const MarkReconciledInput&) const = default;
};

struct MatchSmsPaymentInput {
    std::int64_t notification_id = 0;
    std::int64_t sale_id = 0;
    bool operator==(const MatchSmsPaymentInput&) const = default;
};

}  // namespace shop
