// Parsers of the enumeration texts stored in the database. A text outside the
// set fails the read that met it; it is never mapped to a default.
#pragma once

#include <string_view>

#include "domain/enums.hpp"
#include "domain/error.hpp"

namespace shop::db {

Result<AccountType> parse_account_type(std::string_view text);
Result<InvoiceStatus> parse_invoice_status(std::string_view text);
Result<Currency> parse_currency(std::string_view text);
// Products and customers word their currency failure differently from the
// documents, and the screens already show both wordings.
Result<Currency> parse_currency_in_database(std::string_view text);
Result<PurchaseOrderStatus> parse_purchase_order_status(std::string_view text);
Result<UserRole> parse_user_role(std::string_view text);
Result<PaymentMethod> parse_payment_method(std::string_view text);
Result<FulfillmentLocation> parse_fulfillment_location(std::string_view text);

}  // namespace shop::db
