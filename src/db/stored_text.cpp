// The stored-text parsers; each names the text it could not read.
#include "db/stored_text.hpp"

#include <fmt/format.h>

namespace shop::db {

namespace {

// Every parser below goes through this. A text that enum_from_text accepts becomes its value. Any
// other text becomes a repository error whose message is the prefix followed by the rejected text,
// so "EURO" read as a currency gives "unknown currency: EURO".
template <typename E>
Result<E> parse_stored(std::string_view text, std::string_view message_prefix) {
    if (auto value = enum_from_text<E>(text)) return *value;
    // The prefix is joined to the text with no separator, so each prefix carries its own trailing
    // space.
    return repository_error(fmt::format("{}{}", message_prefix, text));
}

}  // namespace

Result<AccountType> parse_account_type(std::string_view text) {
    return parse_stored<AccountType>(text, "unknown account type in database: ");
}

Result<InvoiceStatus> parse_invoice_status(std::string_view text) {
    return parse_stored<InvoiceStatus>(text, "unknown invoice status: ");
}

Result<Currency> parse_currency(std::string_view text) {
    return parse_stored<Currency>(text, "unknown currency: ");
}

// This reads the same set of currencies as parse_currency; only the error wording differs.
Result<Currency> parse_currency_in_database(std::string_view text) {
    return parse_stored<Currency>(text, "unknown currency in database: ");
}

Result<PurchaseOrderStatus> parse_purchase_order_status(std::string_view text) {
    return parse_stored<PurchaseOrderStatus>(text, "unknown PO status: ");
}

Result<UserRole> parse_user_role(std::string_view text) {
    return parse_stored<UserRole>(text, "unknown role in database: ");
}

Result<PaymentMethod> parse_payment_method(std::string_view text) {
    return parse_stored<PaymentMethod>(text, "unknown payment method: ");
}

Result<FulfillmentLocation> parse_fulfillment_location(std::string_view text) {
    return parse_stored<FulfillmentLocation>(text, "unknown fulfillment location: ");
}

}  // namespace shop::db
