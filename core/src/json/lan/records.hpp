// The records that the bodies of the local network carry. Where a body holds
// the window's record with the same keys, order and presence, it is that
// record (named here for the index); where only the name in refusals differs
// ("struct Input"), it is the window's record renamed; a record of its own is
// declared only where the keys, their order or their presence differ. Every
// field keeps the bounds of the window's field of the same key, so nothing
// the window would refuse is stored through the network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "json/input_readers.hpp"
#include "json/lan/body.hpp"

namespace shop::network {

// ---- Sales and refunds

struct SaleLineItemRequest {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;  // "store" when left out
    bool operator==(const SaleLineItemRequest&) const = default;
};

// The sale as a secondary's register sends it: each line names its location,
// the sale has none of its own.
struct RecordSaleRequest {
    std::string entry_date;
    std::int64_t cashier_id = 0;
    std::optional<std::int64_t> customer_id;
    std::vector<SaleLineItemRequest> items;
    PaymentMethod payment_method = PaymentMethod::Cash;
    std::int64_t payment_account_id = 0;
    std::int64_t revenue_account_id = 0;
    Currency currency = Currency::USD;
    std::optional<std::string> reference_number;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t discount_cents = 0;
    std::int64_t discount_account_id = 0;
    std::optional<std::string> idempotency_key;
    bool operator==(const RecordSaleRequest&) const = default;
};

using RefundLineItemInput = shop::RefundLineItemInput;

// The filters of a sales search, bare as the window's keys; a filter left
// out or null is not applied.
struct SearchSalesLanInput {
    std::optional<std::int64_t> total_cents;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    bool operator==(const SearchSalesLanInput&) const = default;
};

// The refund's date comes as "created_at", or as "entry_date" from the window.
struct NewRefundInput {
    std::int64_t sale_id = 0;
    std::vector<RefundLineItemInput> items;
    std::optional<std::string> reason;
    std::string created_at;
    std::int64_t payment_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const NewRefundInput&) const = default;
};

// ---- Invoices and credit notes

using InvoiceLineItemInput = shop::InvoiceLineItemInput;

// The discount is required here, and comes after the lines.
struct NewInvoiceInput {
    std::int64_t customer_id = 0;
    std::string invoice_date;
    std::optional<std::string> due_date;
    Currency currency = Currency::USD;
    std::vector<InvoiceLineItemInput> items;
    std::int64_t discount_cents = 0;
    bool operator==(const NewInvoiceInput&) const = default;
};

// The discount account before the author, unlike the window's.
struct SendInvoiceInput {
    std::int64_t invoice_id = 0;
    std::string entry_date;
    std::int64_t ar_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const SendInvoiceInput&) const = default;
};

using VoidInvoiceLanInput = json::Renamed<"Input", VoidInvoiceInput>;
using CreditNoteItemInput = json::Renamed<"CreditNoteItemInput", CreditNoteLineItemInput>;

struct CreditNoteLanInput {
    std::int64_t invoice_id = 0;
    std::vector<CreditNoteItemInput> items;
    std::optional<std::string> reason;
    std::string entry_date;
    std::int64_t ar_account_id = 0;
    std::int64_t revenue_account_id = 0;
    std::int64_t discount_account_id = 0;
    std::int64_t cogs_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const CreditNoteLanInput&) const = default;
};

struct InvoiceIdLanInput {
    std::int64_t invoice_id = 0;  // "invoiceId"
    bool operator==(const InvoiceIdLanInput&) const = default;
};

// ---- Purchase orders and returns

using NewPurchaseOrderInput = shop::NewPurchaseOrderInput;
using PurchaseOrderLineItemInput = shop::PurchaseOrderLineItemInput;
using ReceivePurchaseOrderInput = shop::ReceivePurchaseOrderInput;
using ReceiveLineLocationInput = shop::ReceiveLineLocationInput;
using ReturnItemInput = json::Renamed<"ReturnItemInput", PurchaseOrderReturnLineItemInput>;

struct PurchaseOrderReturnLanInput {
    std::int64_t purchase_order_id = 0;
    std::vector<ReturnItemInput> items;
    std::optional<std::string> reason;
    std::string entry_date;
    std::int64_t ap_account_id = 0;
    std::int64_t inventory_account_id = 0;
    std::int64_t created_by = 0;
    bool operator==(const PurchaseOrderReturnLanInput&) const = default;
};

struct PurchaseOrderIdLanInput {
    std::int64_t po_id = 0;  // "poId"
    bool operator==(const PurchaseOrderIdLanInput&) const = default;
};

// ---- Products and stock

using NewProductInput = shop::NewProductInput;
using ProductUpdate = json::Renamed<"ProductUpdate", shop::ProductUpdate>;
using AdjustStockInput = shop::AdjustStockInput;
using TransferStockInput = shop::TransferStockInput;

struct ProductIdLanInput {
    std::int64_t product_id = 0;  // "productId"
    bool operator==(const ProductIdLanInput&) const = default;
};

// ---- Customers and suppliers

// The opening balance stands before the accounts, and no element of the
// array form may be left out.
struct NewCustomerInput {
    std::string name;
    std::string phone;
    Currency currency = Currency::USD;
    std::optional<std::string> guarantor_name;
    std::optional<std::string> guarantor_phone;
    std::int64_t opening_balance_cents = 0;
    std::optional<std::int64_t> ar_account_id;
    std::optional<std::int64_t> opening_balance_offset_account_id;
    std::int64_t created_by = 0;
    bool operator==(const NewCustomerInput&) const = default;
};

using CustomerUpdate = shop::CustomerUpdate;
using CustomerDetailLanInput = json::Renamed<"Input", GetCustomerDetailInput>;
using NewSupplierInput = shop::NewSupplierInput;

// ---- Accounts, journal and statements

using NewAccountInput = shop::NewAccountInput;
using NewJournalEntryInput = shop::NewJournalEntryInput;
using JournalLineInput = shop::JournalLineInput;
using FundTransferLanInput = json::Renamed<"Input", FundTransferInput>;
using BalanceSheetInput = shop::BalanceSheetInput;
using BalanceSheetExportLanInput = json::Renamed<"Input", shop::BalanceSheetInput>;
using EquityStatementRequest = json::Renamed<"EquityStatementRequest", EquityStatementInput>;
// A null or missing discount account reads as none, as in the window.
using IncomeStatementRequest = json::Renamed<"IncomeStatementRequest", IncomeStatementInput>;
using CashFlowLanInput = json::Renamed<"Input", CashFlowInput>;

struct AccountIdParam {
    std::int64_t account_id = 0;  // "accountId"
    bool operator==(const AccountIdParam&) const = default;
};

// The sale-detail and journal-detail bodies.
struct EntryIdParam {
    std::int64_t entry_id = 0;  // "entryId"
    bool operator==(const EntryIdParam&) const = default;
};

// A shop without a discount account exports its statement as it sees it.
struct IncomeStatementExportLanInput {
    std::string start_date;
    std::string end_date;
    std::int64_t cogs_account_id = 0;
    std::optional<std::int64_t> discount_account_id;
    bool operator==(const IncomeStatementExportLanInput&) const = default;
};

// ---- Staff

struct LoginInput {
    std::string pin;
    bool operator==(const LoginInput&) const = default;
};

using FirstUserLanInput = json::Renamed<"Input", FirstUserInput>;
using NewUserLanInput = json::Renamed<"Input", NewUserInput>;
// The window's keys, but a refusal hides the user id's value too: an array
// written PIN first would otherwise show the PIN in place of the id.
struct ReactivateUserLanInput {
    std::int64_t user_id = 0;
    std::string pin;
    bool operator==(const ReactivateUserLanInput&) const = default;
};

struct DeactivateUserLanInput {
    std::int64_t user_id = 0;
    bool operator==(const DeactivateUserLanInput&) const = default;
};

// ---- Payments and reconciliation

using RecordPaymentInput = shop::RecordPaymentInput;
using MatchSmsPaymentLanInput = json::Renamed<"Input", MatchSmsPaymentInput>;
using MarkReconciledInput = shop::MarkReconciledInput;
using NewSmsPaymentNotification = shop::NewSmsPaymentNotification;

struct PaymentCandidatesLanInput {
    std::int64_t invoice_id = 0;
    std::int64_t balance_cents = 0;
    bool operator==(const PaymentCandidatesLanInput&) const = default;
};

// ---- Settings, paged lists and imports: the window's records.

using AppSettings = shop::AppSettings;
using PageRequest = shop::PageRequest;
using FilterPair = shop::FilterPair;
using ImportProductsBytesInput = shop::ImportProductsBytesInput;
using ImportCustomersBytesInput = shop::ImportCustomersBytesInput;
using ImportSuppliersBytesInput = shop::ImportSuppliersBytesInput;

// ---- Reports of trouble: the window's records.

using ReportErrorInput = shop::ReportErrorInput;
using SubmitBugReportInput = shop::SubmitBugReportInput;

// ---- Pairing: the body of POST /pair.

struct PairRequest {
    std::string device_name;
    std::string code;  // never shown in a refusal
    bool operator==(const PairRequest&) const = default;
};

}  // namespace shop::network

namespace shop::json {

SHOP_RECORD_SCHEMA(network::SaleLineItemRequest, "SaleLineItemRequest")
SHOP_RECORD_SCHEMA(network::RecordSaleRequest, "RecordSaleRequest")
SHOP_RECORD_SCHEMA(network::SearchSalesLanInput, "Input")
SHOP_RECORD_SCHEMA(network::NewRefundInput, "NewRefundInput")
SHOP_RECORD_SCHEMA(network::NewInvoiceInput, "NewInvoiceInput")
SHOP_RECORD_SCHEMA(network::SendInvoiceInput, "SendInvoiceInput")
SHOP_RECORD_SCHEMA(network::CreditNoteLanInput, "Input")
SHOP_RECORD_SCHEMA(network::InvoiceIdLanInput, "Input")
SHOP_RECORD_SCHEMA(network::PurchaseOrderReturnLanInput, "Input")
SHOP_RECORD_SCHEMA(network::PurchaseOrderIdLanInput, "Input")
SHOP_RECORD_SCHEMA(network::ProductIdLanInput, "Input")
SHOP_RECORD_SCHEMA(network::NewCustomerInput, "NewCustomerInput")
SHOP_RECORD_SCHEMA(network::AccountIdParam, "AccountIdParam")
SHOP_RECORD_SCHEMA(network::EntryIdParam, "EntryIdParam")
SHOP_RECORD_SCHEMA(network::IncomeStatementExportLanInput, "Input")
SHOP_RECORD_SCHEMA(network::LoginInput, "LoginInput")
SHOP_RECORD_SCHEMA(network::DeactivateUserLanInput, "Input")
SHOP_RECORD_SCHEMA(network::ReactivateUserLanInput, "Input")
SHOP_RECORD_SCHEMA(network::PaymentCandidatesLanInput, "Input")
SHOP_RECORD_SCHEMA(network::PairRequest, "PairRequest")

}  // namespace shop::json
