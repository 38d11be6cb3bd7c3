// Records of the point of sale: the sale and refund requests as the register
// sends them, what the pricing hands to storage, and the stored sale as it is
// read back for the sale page, the receipt and the refund check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"

namespace shop {

struct SaleLineItemInput {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const SaleLineItemInput&) const = default;
};

// Fields in the order the array form of the request carries them.
struct NewSaleInput {
    std::string entry_date;
    std::int64_t cashier_id = 0;
    std::optional<std::int64_t> customer_id;  // none for a walk-in
    std::vector<SaleLineItemInput> items;
    PaymentMethod payment_method = PaymentMethod::Cash;
    std::int64_t payment_account_id = 0;
    std::int64_t revenue_account_id = 0;
    Currency currency = Currency::USD;
    std::optional<std::string> reference_number;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t discount_cents = 0;
    // Sent by older screens; each line's own location decides.
    std::optional<std::string> fulfillment_location;
    // The register's key for this order: the same order sent again under it
    // is answered with the sale it recorded, a changed one refused.
    std::optional<std::string> idempotency_key;
    bool operator==(const NewSaleInput&) const = default;
};

// The order a checkout key was recorded for, as stored: what a copy of the
// checkout sent again must match to be answered with the same sale.
struct RecordedOrder {
    std::int64_t sale_id = 0;
    std::optional<std::int64_t> customer_id;
    std::vector<SaleLineItemInput> items;
    PaymentMethod payment_method = PaymentMethod::Cash;
    std::optional<std::string> reference_number;
    std::int64_t discount_cents = 0;
    bool operator==(const RecordedOrder&) const = default;
};

struct RefundLineItemInput {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    // Read but unused: refunded goods always go back to the store.
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const RefundLineItemInput&) const = default;
};

struct NewRefundInput {
    std::int64_t sale_id = 0;
    std::vector<RefundLineItemInput> items;
    std::optional<std::string> reason;
    std::string entry_date;
    std::int64_t payment_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t discount_account_id = 0;  // below 1 when there is none
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewRefundInput&) const = default;
};

// The tax of a sale: one amount per line in item order, the rate and the sum.
struct SaleTax {
    std::vector<std::int64_t> line_tax_cents;
    std::int64_t tax_rate_bps = 0;
    std::int64_t tax_cents = 0;
    bool operator==(const SaleTax&) const = default;
};

// One sale line as the service priced it. Storage keeps these figures, so the
// stored lines always agree with the sale's total and its journal entry even
// when a product's price or cost changes while the sale is being recorded.
struct PricedSaleLine {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    std::int64_t unit_price_cents = 0;
    std::int64_t cost_cents = 0;  // per unit
    std::int64_t tax_cents = 0;   // the line's whole tax
    bool operator==(const PricedSaleLine&) const = default;
};

// The part of a refund that falls on one stored sale line. A refund names
// products; the service spreads each product's quantity over the sale's lines
// of that product, so storage can bound every line by what it sold.
struct RefundedSaleLine {
    std::int64_t sale_item_id = 0;
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    bool operator==(const RefundedSaleLine&) const = default;
};

struct SaleDetailItem {
    std::int64_t product_id = 0;
    std::string product_name;  // the product's current name
    std::int64_t qty = 0;
    std::int64_t unit_price_cents = 0;
    std::int64_t line_total_cents = 0;  // qty × unit price, before discount and tax
    std::int64_t cost_cents = 0;        // per unit
    std::int64_t refunded_qty = 0;
    std::int64_t tax_cents = 0;
    // The stored line's id. Not part of the reply: refunds name their line by it.
    std::int64_t id = 0;
    bool operator==(const SaleDetailItem&) const = default;
};

struct RefundItem {
    std::int64_t product_id = 0;
    std::string product_name;
    std::int64_t qty = 0;
    bool operator==(const RefundItem&) const = default;
};

struct Refund {
    std::int64_t id = 0;
    std::string refund_date;
    std::optional<std::string> reason;
    std::optional<std::int64_t> journal_entry_id;
    std::vector<RefundItem> items;
    std::int64_t gross_cents = 0;
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t total_cents = 0;
    bool operator==(const Refund&) const = default;
};

// Fields in the order of the reply.
struct SaleDetail {
    std::int64_t id = 0;
    std::string sale_date;
    std::optional<std::int64_t> customer_id;
    std::int64_t cashier_id = 0;
    std::int64_t total_cents = 0;  // subtotal − discount + tax
    Currency currency = Currency::USD;
    PaymentMethod payment_method = PaymentMethod::Cash;
    std::optional<std::string> reference_number;
    std::vector<SaleDetailItem> items;         // in the order they were stored
    std::optional<std::vector<Refund>> refunds;  // newest first; none when never refunded
    std::int64_t discount_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t tax_rate_bps = 0;
    bool operator==(const SaleDetail&) const = default;
};

struct SaleSummary {
    std::int64_t id = 0;
    std::string entry_date;  // the sale's stored creation time, not its sale date
    std::int64_t total_cents = 0;
    std::optional<std::string> customer_name;  // none for a walk-in
    bool operator==(const SaleSummary&) const = default;
};

// Read from the key "entryId".
struct GetSaleDetailInput {
    std::int64_t entry_id = 0;
    bool operator==(const GetSaleDetailInput&) const = default;
};

}  // namespace shop
