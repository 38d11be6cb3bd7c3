// The closed sets of values that business records carry. Each value travels in
// JSON and is stored in the database as one fixed text; a text outside the set
// is refused by whoever reads it, never mapped to a default.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shop {

enum class Currency { USD, SOS };
enum class PaymentMethod { Cash, MobileMoney };
enum class UserRole { Owner, Bookkeeper, Cashier };
enum class AccountType { Asset, Liability, Equity, Income, Expense };
enum class FulfillmentLocation { Store, Warehouse };
enum class StockAdjustmentReason { ManualAdjustment, Purchase, Correction };
enum class StockTransferDirection { ToWarehouse, ToStore };
enum class InvoiceStatus { Draft, Sent, Paid, Overdue, Void };
enum class PurchaseOrderStatus { Draft, Received, Void };
enum class JournalSourceType { Sale, Invoice, Payment, PurchaseOrder, Refund, Transfer, Manual };
enum class MobileMoneySourceKind { Sale, Payment };

// The texts of each enumeration in declared order; the enum value is the index.
template <typename E>
struct EnumTexts;

#define SHOP_ENUM_TEXTS(E, ...)                                                    \
    template <>                                                                    \
    struct EnumTexts<E> {                                                          \
        static constexpr auto texts = std::to_array<std::string_view>({__VA_ARGS__}); \
    };

SHOP_ENUM_TEXTS(Currency, "USD", "SOS")
SHOP_ENUM_TEXTS(PaymentMethod, "cash", "mobile_money")
SHOP_ENUM_TEXTS(UserRole, "owner", "bookkeeper", "cashier")
SHOP_ENUM_TEXTS(AccountType, "asset", "liability", "equity", "income", "expense")
SHOP_ENUM_TEXTS(FulfillmentLocation, "store", "warehouse")
SHOP_ENUM_TEXTS(StockAdjustmentReason, "manual_adjustment", "purchase", "correction")
SHOP_ENUM_TEXTS(StockTransferDirection, "to_warehouse", "to_store")
SHOP_ENUM_TEXTS(InvoiceStatus, "draft", "sent", "paid", "overdue", "void")
SHOP_ENUM_TEXTS(PurchaseOrderStatus, "draft", "received", "void")
SHOP_ENUM_TEXTS(JournalSourceType, "sale", "invoice", "payment", "purchase_order", "refund", "transfer",
                "manual")
SHOP_ENUM_TEXTS(MobileMoneySourceKind, "sale", "payment")

#undef SHOP_ENUM_TEXTS

template <typename E>
constexpr std::string_view to_text(E value) {
    return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// Exact match only: "Cash" or "USD " are not values.
template <typename E>
constexpr std::optional<E> enum_from_text(std::string_view text) {
    const auto& texts = EnumTexts<E>::texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
constexpr std::span<const std::string_view> enum_texts() {
    return EnumTexts<E>::texts;
}

// Capitalised texts used inside messages ("Owner", "Asset").
std::string_view display_text(UserRole role);
std::string_view display_text(AccountType type);

// The source types that name a document whose id is stored with the entry.
constexpr bool source_type_has_document(JournalSourceType type) {
    return type != JournalSourceType::Transfer && type != JournalSourceType::Manual;
}

// A mobile-money transaction is either a sale or an invoice payment.
struct MobileMoneySource {
    MobileMoneySourceKind kind;
    std::int64_t id;
    bool operator==(const MobileMoneySource&) const = default;
};

}  // namespace shop
