// Business records shared by several services and repositories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"

namespace shop {

struct Product {
    // Empty until the product is stored; product_from_input leaves it unset.
    std::optional<std::int64_t> id;
    std::optional<std::string> sku;
    std::string name;
    std::int64_t price_cents = 0;
    std::int64_t cost_cents = 0;
    Currency currency = Currency::USD;
    std::int64_t stock_qty = 0;      // the store quantity
    // Held apart from stock_qty; product_from_input always sets it to 0.
    std::int64_t warehouse_qty = 0;
    bool is_active = true;
    bool is_taxable = true;
    bool operator==(const Product&) const = default;
};

struct Customer {
    std::optional<std::int64_t> id;
    std::string name;
    std::string phone;
    // What the customer owes, filled from the opening balance by customer_from_input.
    std::int64_t balance_cents = 0;
    Currency currency = Currency::USD;
    std::optional<std::string> guarantor_name;
    std::optional<std::string> guarantor_phone;
    bool operator==(const Customer&) const = default;
};

struct Supplier {
    std::optional<std::int64_t> id;
    std::string name;
    // Optional here, while a customer's phone is a plain string.
    std::optional<std::string> phone;
    std::int64_t balance_cents = 0;
    Currency currency = Currency::USD;
    bool operator==(const Supplier&) const = default;
};

struct Account {
    std::optional<std::int64_t> id;
    std::string name;
    AccountType account_type = AccountType::Asset;
    // Optional, so an account need not have a parent.
    std::optional<std::int64_t> parent_id;
    bool is_active = true;
    bool operator==(const Account&) const = default;
};

struct User {
    // A plain number, unlike the optional ids of the other records.
    std::int64_t id = 0;
    std::string name;
    UserRole role = UserRole::Cashier;
    bool is_active = true;
    bool operator==(const User&) const = default;
};

// Only the staff service sees the hash; no reply carries it.
struct UserWithPin {
    User user;
    // Kept beside the user instead of inside it, so a User can be returned without the hash.
    std::string pin_hash;
    bool operator==(const UserWithPin&) const = default;
};

// The one settings record, row 1 of app_settings; fields in declared order.
struct AppSettings {
    std::optional<std::int64_t> default_cash_account_id;
    std::optional<std::int64_t> default_mobile_money_account_id;
    std::optional<std::int64_t> default_revenue_account_id;
    std::optional<std::int64_t> default_ar_account_id;
    // The only floating-point field among these settings.
    std::optional<double> default_usd_to_sos_rate;
    std::optional<std::int64_t> low_stock_threshold;
    std::optional<std::int64_t> default_ap_account_id;
    std::optional<std::int64_t> default_inventory_account_id;
    std::optional<std::int64_t> default_cogs_account_id;
    std::optional<std::string> logo_path;
    std::optional<std::string> business_name;
    std::optional<std::int64_t> default_discount_account_id;
    std::optional<std::int64_t> default_general_expense_account_id;
    std::optional<std::string> business_address;
    std::optional<std::string> business_phone;
    std::optional<std::string> tax_id;
    std::optional<std::int64_t> default_opening_balance_equity_account_id;
    std::optional<std::string> device_identifier;
    // An integer that is not optional and defaults to 0.
    std::int64_t tax_rate_bps = 0;
    // The same text as default_tax_label.
    std::string tax_label = "Tax";
    std::optional<std::int64_t> default_tax_payable_account_id;
    bool operator==(const AppSettings&) const = default;
};

inline constexpr const char* default_tax_label = "Tax";

struct FilterPair {
    std::string field;  // a column name, checked against a fixed list
    std::string value;
    bool operator==(const FilterPair&) const = default;
};

struct PageRequest {
    std::int64_t page = 1;  // counted from 1
    // The default of 50 lies inside the 1 to 200 that check_page_bounds accepts.
    std::int64_t page_size = 50;
    std::optional<std::string> search;
    std::optional<std::string> sort_by;
    std::optional<std::string> sort_order;
    // Optional, so an absent filter list is told apart from an empty one.
    std::optional<std::vector<FilterPair>> filters;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    bool operator==(const PageRequest&) const = default;
};

template <typename T>
struct Page {
    std::vector<T> items;
    // Carried beside items instead of being taken from items' size.
    std::int64_t total_count = 0;
    bool operator==(const Page&) const = default;
};

}  // namespace shop

namespace shop {

// The bounds every paged list checks before it reads.
Result<void> check_page_bounds(const PageRequest& request);

}  // namespace shop
