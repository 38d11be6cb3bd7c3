// Records of the shop's trading partners: customers (who owe the shop) and
// suppliers (whom the shop owes), as the window sends them and as a
// customer's detail page reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/records.hpp"

namespace shop {

// Fields in the order the array form of the request carries them.
struct NewCustomerInput {
    std::string name;
    std::string phone;
    Currency currency = Currency::USD;
    std::optional<std::string> guarantor_name;
    std::optional<std::string> guarantor_phone;
    std::optional<std::int64_t> ar_account_id;
    std::optional<std::int64_t> opening_balance_offset_account_id;
    std::int64_t opening_balance_cents = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewCustomerInput&) const = default;
};

// The edit of a customer's contact details; the balance is never edited.
struct CustomerUpdate {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::string> guarantor_name;   // absent clears the stored one
    std::optional<std::string> guarantor_phone;  // absent clears the stored one
    bool operator==(const CustomerUpdate&) const = default;
};

// Read from the key "customerId".
struct GetCustomerDetailInput {
    std::int64_t customer_id = 0;
    bool operator==(const GetCustomerDetailInput&) const = default;
};

// One invoice addressed to a customer, of any status.
struct CustomerInvoice {
    std::int64_t id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    std::int64_t total_cents = 0;
    std::int64_t amount_paid_cents = 0;
    std::string status;  // the stored text, passed through as it is
    std::int64_t amount_credited_cents = 0;  // as in InvoiceSummary
    bool operator==(const CustomerInvoice&) const = default;
};

// The customer's own fields followed by its invoices, newest first.
struct CustomerDetail {
    Customer customer;
    std::vector<CustomerInvoice> invoices;
    bool operator==(const CustomerDetail&) const = default;
};

struct NewSupplierInput {
    std::string name;
    std::optional<std::string> phone;
    Currency currency = Currency::USD;
    std::optional<std::int64_t> ap_account_id;
    std::optional<std::int64_t> opening_balance_offset_account_id;
    std::int64_t opening_balance_cents = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewSupplierInput&) const = default;
};

// The records the create commands hand to the services: the opening balance
// becomes the party's balance.
Customer customer_from_input(const NewCustomerInput& input);
Supplier supplier_from_input(const NewSupplierInput& input);

}  // namespace shop
