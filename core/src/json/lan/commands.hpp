// The body each command of the local network's POST /invoke/{command} reads.
//
// How the server uses it: a command row is written against its name,
//     read_command_body<"record_sale">(request_body)
// which gives the command's record (ReadResult<LanArgs<"record_sale">>, here a
// network::RecordSaleRequest) or the refusal text to answer with status 400
// after "invalid request body: ". A command that reads no body gives NoBody
// whatever was posted. A name missing from the index does not compile.
// lan_command_bodies() lists every command with its family, for the server's
// start-up check that each of its rows has an entry and each entry a row.
// The pairing route reads its body with read_lan_body<network::PairRequest>.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/lan/body.hpp"
#include "json/lan/records.hpp"

namespace shop::json {

enum class BodyFamily {
    Input,          // {"input": record}
    OtherEnvelope,  // {"request": ...}, {"settings": ...}, {"invoice_id": n, "input": ...}, ...
    Bare,           // the record itself
    None,           // not read at all
};

// What a command that reads no body gets.
struct NoBody {
    bool operator==(const NoBody&) const = default;
};

template <FixedText Name, BodyFamily Family, typename Body>
struct LanCommand {
    static constexpr std::string_view name = Name.view();
    static constexpr BodyFamily family = Family;
    using body = Body;
};

template <FixedText Name, typename Record>
using InputBody = LanCommand<Name, BodyFamily::Input, Wrapper<"input", Record>>;
template <FixedText Name, typename Envelope>
using EnvelopeBody = LanCommand<Name, BodyFamily::OtherEnvelope, Envelope>;
template <FixedText Name, typename Record>
using BareBody = LanCommand<Name, BodyFamily::Bare, Record>;
template <FixedText Name>
using NoBodyRead = LanCommand<Name, BodyFamily::None, NoBody>;

using PageBody = Wrapper<"request", network::PageRequest>;

// The index, one entry per command.
using LanCommandBodies = std::tuple<
    // Sales and refunds
    InputBody<"record_sale", network::RecordSaleRequest>,
    InputBody<"record_refund", network::NewRefundInput>,
    InputBody<"get_sale_detail", network::EntryIdParam>,
    BareBody<"search_sales", network::SearchSalesLanInput>,
    // Invoices
    InputBody<"create_draft_invoice", network::NewInvoiceInput>,
    EnvelopeBody<"update_draft_invoice", WrapperOfTwo<"invoice_id", std::int64_t, "input", network::NewInvoiceInput>>,
    EnvelopeBody<"delete_draft_invoice", Wrapper<"invoice_id", std::int64_t>>,
    InputBody<"send_invoice", network::SendInvoiceInput>,
    InputBody<"void_invoice", network::VoidInvoiceLanInput>,
    InputBody<"record_credit_note", network::CreditNoteLanInput>,
    BareBody<"get_invoice_detail", network::InvoiceIdLanInput>,
    // Purchase orders
    InputBody<"create_draft_purchase_order", network::NewPurchaseOrderInput>,
    EnvelopeBody<"update_draft_purchase_order",
                 WrapperOfTwo<"po_id", std::int64_t, "input", network::NewPurchaseOrderInput>>,
    EnvelopeBody<"delete_draft_purchase_order", Wrapper<"po_id", std::int64_t>>,
    BareBody<"get_purchase_order_details", network::PurchaseOrderIdLanInput>,
    InputBody<"receive_purchase_order", network::ReceivePurchaseOrderInput>,
    InputBody<"record_purchase_order_return", network::PurchaseOrderReturnLanInput>,
    // Products and stock
    InputBody<"create_product", network::NewProductInput>,
    EnvelopeBody<"update_product", Wrapper<"product", network::ProductUpdate>>,
    InputBody<"adjust_stock", network::AdjustStockInput>,
    InputBody<"transfer_stock", network::TransferStockInput>,
    BareBody<"get_stock_movements", network::ProductIdLanInput>,
    // Customers and suppliers
    InputBody<"create_customer", network::NewCustomerInput>,
    EnvelopeBody<"update_customer", Wrapper<"customer", network::CustomerUpdate>>,
    InputBody<"get_customer_detail", network::CustomerDetailLanInput>,
    InputBody<"create_supplier", network::NewSupplierInput>,
    // Accounts, journal and statements
    InputBody<"create_account", network::NewAccountInput>,
    InputBody<"create_journal_entry", network::NewJournalEntryInput>,
    InputBody<"record_fund_transfer", network::FundTransferLanInput>,
    BareBody<"get_account_ledger", BareOrInput<network::AccountIdParam>>,
    InputBody<"get_journal_entry_detail", network::EntryIdParam>,
    InputBody<"get_balance_sheet", network::BalanceSheetInput>,
    BareBody<"export_balance_sheet_bytes", network::BalanceSheetExportLanInput>,
    InputBody<"get_equity_statement", network::EquityStatementRequest>,
    InputBody<"get_income_statement", network::IncomeStatementRequest>,
    BareBody<"export_income_statement_bytes", network::IncomeStatementExportLanInput>,
    InputBody<"get_cash_flow", network::CashFlowLanInput>,
    // Staff
    BareBody<"login", network::LoginInput>,
    InputBody<"create_first_user", network::FirstUserLanInput>,
    InputBody<"create_user", network::NewUserLanInput>,
    BareBody<"deactivate_user", network::DeactivateUserLanInput>,
    InputBody<"reactivate_user", network::ReactivateUserLanInput>,
    // Payments and reconciliation
    InputBody<"record_payment", network::RecordPaymentInput>,
    BareBody<"get_invoice_payment_candidates", BareOrInput<network::PaymentCandidatesLanInput>>,
    InputBody<"match_sms_payment", network::MatchSmsPaymentLanInput>,
    InputBody<"mark_reconciled", network::MarkReconciledInput>,
    InputBody<"record_sms_payment", network::NewSmsPaymentNotification>,
    // Settings, paged lists and imports
    EnvelopeBody<"update_settings", Wrapper<"settings", network::AppSettings>>,
    EnvelopeBody<"get_product_page", PageBody>,
    EnvelopeBody<"get_customer_page", PageBody>,
    EnvelopeBody<"get_invoice_page", PageBody>,
    EnvelopeBody<"get_journal_entries_page", PageBody>,
    EnvelopeBody<"get_mobile_money_transactions_page", PageBody>,
    EnvelopeBody<"get_pending_sms_payments_page", PageBody>,
    InputBody<"import_products_bytes", network::ImportProductsBytesInput>,
    InputBody<"import_customers_bytes", network::ImportCustomersBytesInput>,
    InputBody<"import_suppliers_bytes", network::ImportSuppliersBytesInput>,
    // Reports of trouble
    InputBody<"report_error", network::ReportErrorInput>,
    InputBody<"submit_bug_report", network::SubmitBugReportInput>,
    // No body. The endpoint serves logout too, ending the device's session.
    NoBodyRead<"logout">, NoBodyRead<"ping">, NoBodyRead<"get_app_version">, NoBodyRead<"needs_first_user_setup">,
    NoBodyRead<"list_users">, NoBodyRead<"get_settings">, NoBodyRead<"list_accounts">,
    NoBodyRead<"list_journal_entries">, NoBodyRead<"get_trial_balance">, NoBodyRead<"get_ar_aging">,
    NoBodyRead<"list_invoices">, NoBodyRead<"list_products">, NoBodyRead<"list_customers">,
    NoBodyRead<"list_suppliers">, NoBodyRead<"list_purchase_orders">, NoBodyRead<"list_pending_sms_payments">,
    NoBodyRead<"list_mobile_money_transactions">, NoBodyRead<"export_products_bytes">,
    NoBodyRead<"export_customers_bytes">, NoBodyRead<"export_suppliers_bytes">>;

namespace detail {

template <FixedText Name, typename Entries>
struct FindLanCommand;

template <FixedText Name>
struct FindLanCommand<Name, std::tuple<>> {
    static_assert(Name.view().empty(), "this command is not in the local network's index");
};

template <FixedText Name, typename First, typename... Rest>
struct FindLanCommand<Name, std::tuple<First, Rest...>>
    : std::conditional_t<First::name == Name.view(), std::type_identity<First>,
                         FindLanCommand<Name, std::tuple<Rest...>>> {};

// What a body gives its command: the record inside a one-key envelope, the
// bare record, or the two-key envelope whole.
template <typename Body>
struct Carried {
    using type = Body;
    static Body take(Body&& body) { return std::move(body); }
};
template <FixedText Key, typename T>
struct Carried<Wrapper<Key, T>> {
    using type = T;
    static T take(Wrapper<Key, T>&& body) { return std::move(body.value); }
};
template <typename R>
struct Carried<BareOrInput<R>> {
    using type = R;
    static R take(BareOrInput<R>&& body) { return std::move(body.value); }
};

}  // namespace detail

template <FixedText Name>
using LanCommandOf = typename detail::FindLanCommand<Name, LanCommandBodies>::type;

// What the command's handler receives.
template <FixedText Name>
using LanArgs = typename detail::Carried<typename LanCommandOf<Name>::body>::type;

template <FixedText Name>
ReadResult<LanArgs<Name>> read_command_body(std::string_view body) {
    using Entry = LanCommandOf<Name>;
    if constexpr (Entry::family == BodyFamily::None) {
        return NoBody{};
    } else {
        auto read = read_lan_body<typename Entry::body>(body);
        if (!read) return std::unexpected(std::move(read.error()));
        return detail::Carried<typename Entry::body>::take(std::move(*read));
    }
}

// The index as a list, for checks at start-up, tests and the fuzz target.
struct LanCommandBody {
    std::string_view command;
    BodyFamily family;
    // The body's refusal, or none once it reads; none always for BodyFamily::None.
    std::optional<std::string> (*refusal)(std::string_view body);
};

std::span<const LanCommandBody> lan_command_bodies();
// Exact, byte-for-byte names; null for a name the index does not hold.
const LanCommandBody* find_lan_command_body(std::string_view command);

}  // namespace shop::json
