// The network's rows: each command's body read by the network's index and
// handed, as the window's body takes it, to the window's row of its name.
#include "network/lan_command_table.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "json/lan/commands.hpp"

namespace shop::network {
namespace {

using commands::Omittable;
using commands::ReadArguments;
using commands::SecretText;

// The qualified name of T as the compiler spells it, read off the function's
// own signature ("... [with T = shop::network::AdjustStockInput; ...]").
template <typename T>
constexpr std::string_view type_name() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    // Skips the four characters of "T = " and stops at the first ';' or ']' after them. For "[with
    // T = shop::X; ...]" the result is "shop::X".
    constexpr auto start = signature.find("T = ") + 4;
    return signature.substr(start, signature.find_first_of(";]", start) - start);
}

// A record the network reads under another name is named as the record it is.
template <typename T>
struct NamedRecord {
    using type = T;
};
// Strips json::Renamed so that the debug line shows the record the window takes, not the network's
// alias for it.
template <json::FixedText Name, typename Base>
struct NamedRecord<json::Renamed<Name, Base>> {
    using type = Base;
};

// Only record_payment and get_customer_detail are labelled with their own names, and
// create_customer reads "create customer". Every other command prints as "unknown".
constexpr std::string_view debug_label(std::string_view command) {
    if (command == "record_payment" || command == "get_customer_detail") return command;
    if (command == "create_customer") return "create customer";
    return "unknown";
}

// Which {"input": ...} body a device sent, for whoever watches the primary's
// standard output. Names only: several of these bodies carry staff PINs.
template <json::FixedText Name>
void write_debug_line() {
    // Resolved at compile time. Commands whose body is not of the Input family print nothing.
    if constexpr (json::LanCommandOf<Name>::family == json::BodyFamily::Input) {
        fmt::print(stdout, "fn_called {}, input type {}\n", debug_label(Name.view()),
                   type_name<typename NamedRecord<json::LanArgs<Name>>::type>());
        // The flush makes the line appear at once even when standard output is a pipe and
        // therefore fully buffered.
        std::fflush(stdout);
    }
}

// A command whose body `convert` turns into the window body's arguments.
template <json::FixedText Name, typename... Args, typename Convert>
LanCommand command(Convert convert) {
    // The third member, the typeid of std::tuple<Args...>, is what build compares with the window
    // row's argument_types. Args must therefore list exactly the window command's argument types,
    // in order, or the command is dropped as a problem.
    return {Name.view(),
            [convert](std::string_view body) -> std::expected<ReadArguments, std::string> {
                write_debug_line<Name>();
                // Parses the body into the network's record for Name. A parse failure returns its
                // message unchanged, and convert never runs.
                auto read = json::read_command_body<Name>(body);
                if (!read) return std::unexpected(std::move(read.error()));
                // convert must yield a tuple of exactly Args..., which ReadArguments::of packs for
                // the window's runner.
                return ReadArguments::of<Args...>(convert(std::move(*read)));
            },
            typeid(std::tuple<Args...>)};
}

// A command whose body carries the window's own argument (or the window's
// record under another name), or nothing at all.
template <json::FixedText Name, typename... Args>
LanCommand same() {
    // With no Args, the body is ignored and the window command gets no arguments. With one Arg,
    // the parsed body is converted into it, which turns a Renamed record into its base. Every use
    // below gives at most one type.
    return command<Name, Args...>([](auto&& body) {
        if constexpr (sizeof...(Args) == 0) {
            return std::tuple<>{};
        } else {
            return std::tuple<Args...>(std::move(body));
        }
    });
}

template <typename Base, typename Renamed>
std::vector<Base> as_window_records(std::vector<Renamed>&& items) {
    // Each element is moved into a Base constructed from it. The incoming vector is left holding
    // moved-from items.
    return std::vector<Base>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// Assigned field by field, so a field added to NewSaleInput and not set here keeps its default.
NewSaleInput window_sale(RecordSaleRequest&& sale) {
    NewSaleInput out;
    out.entry_date = std::move(sale.entry_date);
    out.cashier_id = sale.cashier_id;
    out.customer_id = sale.customer_id;
    // Each window line is built from only product_id, qty and fulfillment_location of the device's
    // line.
    for (const auto& line : sale.items) out.items.push_back({line.product_id, line.qty, line.fulfillment_location});
    out.payment_method = sale.payment_method;
    out.payment_account_id = sale.payment_account_id;
    out.revenue_account_id = sale.revenue_account_id;
    out.currency = sale.currency;
    out.reference_number = std::move(sale.reference_number);
    out.cogs_account_id = sale.cogs_account_id;
    out.inventory_account_id = sale.inventory_account_id;
    out.discount_account_id = sale.discount_account_id;
    out.discount_cents = sale.discount_cents;
    out.idempotency_key = std::move(sale.idempotency_key);
    return out;
}

// Positional braces: the order must follow the member order of shop::NewRefundInput. Swapping two
// fields of the same type would still compile.
shop::NewRefundInput window_refund(NewRefundInput&& refund) {
    return {refund.sale_id,
            std::move(refund.items),
            std::move(refund.reason),
            std::move(refund.created_at),
            refund.payment_account_id,
            refund.revenue_account_id,
            refund.discount_account_id,
            refund.cogs_account_id,
            refund.inventory_account_id,
            refund.created_by};
}

// Positional, like the other window_ builders. The field order must match shop::NewInvoiceInput.
shop::NewInvoiceInput window_invoice(NewInvoiceInput&& invoice) {
    return {invoice.customer_id,   std::move(invoice.invoice_date), std::move(invoice.due_date),
            invoice.currency,      invoice.discount_cents,          std::move(invoice.items)};
}

// Positional. discount_account_id comes last here, after created_by, following
// shop::SendInvoiceInput's member order.
shop::SendInvoiceInput window_send(SendInvoiceInput&& send) {
    return {send.invoice_id,           std::move(send.entry_date), send.ar_account_id,
            send.revenue_account_id,   send.cogs_account_id,       send.inventory_account_id,
            send.created_by,           send.discount_account_id};
}

// Line items are converted one by one into CreditNoteLineItemInput through as_window_records. The
// other fields are positional.
NewCreditNoteInput window_credit_note(CreditNoteLanInput&& note) {
    return {note.invoice_id,
            as_window_records<CreditNoteLineItemInput>(std::move(note.items)),
            std::move(note.reason),
            std::move(note.entry_date),
            note.ar_account_id,
            note.revenue_account_id,
            note.discount_account_id,
            note.cogs_account_id,
            note.inventory_account_id,
            note.created_by};
}

// Same shape as the credit note: lines become PurchaseOrderReturnLineItemInput and the remaining
// fields follow the window record's order.
NewPurchaseOrderReturnInput window_return(PurchaseOrderReturnLanInput&& back) {
    return {back.purchase_order_id,
            as_window_records<PurchaseOrderReturnLineItemInput>(std::move(back.items)),
            std::move(back.reason),
            std::move(back.entry_date),
            back.ap_account_id,
            back.inventory_account_id,
            back.created_by};
}

// Positional, in shop::NewCustomerInput's member order.
shop::NewCustomerInput window_customer(NewCustomerInput&& customer) {
    return {std::move(customer.name),
            std::move(customer.phone),
            customer.currency,
            std::move(customer.guarantor_name),
            std::move(customer.guarantor_phone),
            customer.ar_account_id,
            customer.opening_balance_offset_account_id,
            customer.opening_balance_cents,
            customer.created_by};
}

// The PIN's plain copy is wiped as soon as it is held as a secret.
std::tuple<SecretText> window_pin(LoginInput&& login) {
    SecretText pin(login.pin);
    // The device record's buffer is zeroed in place only after the secret has been built from it.
    std::fill(login.pin.begin(), login.pin.end(), '\0');
    return {std::move(pin)};
}

ReactivateUserInput window_reactivation(ReactivateUserLanInput&& reactivation) {
    ReactivateUserInput out{reactivation.user_id, reactivation.pin};
    // The zeroing comes after out is built, so the window record is made from the PIN before the
    // device's copy is cleared.
    std::fill(reactivation.pin.begin(), reactivation.pin.end(), '\0');
    return out;
}

// Every command a paired device may send, in the areas of the window's
// table; ping and get_app_version are the endpoint's own.
const std::vector<LanCommand>& network_commands() {
    // Built once on first call and never changed afterwards. LanCommandTable rows keep pointers to
    // the read functions inside these entries, and this static storage keeps those pointers valid.
    static const std::vector<LanCommand> list{
        // Sales and refunds
        command<"record_sale", NewSaleInput>([](auto&& b) { return std::tuple(window_sale(std::move(b))); }),
        command<"record_refund", shop::NewRefundInput>([](auto&& b) { return std::tuple(window_refund(std::move(b))); }),
        command<"get_sale_detail", GetSaleDetailInput>(
            [](EntryIdParam&& b) { return std::tuple(GetSaleDetailInput{b.entry_id}); }),
        command<"search_sales", Omittable<std::int64_t>, Omittable<std::string>, Omittable<std::string>>(
            [](SearchSalesLanInput&& b) {
                // build checks only types, so the order here matters. Swapping start_date and
                // end_date, both Omittable<std::string>, would pass build and reach the window
                // with the dates reversed.
                return std::tuple(Omittable<std::int64_t>{b.total_cents}, Omittable<std::string>{std::move(b.start_date)},
                                  Omittable<std::string>{std::move(b.end_date)});
            }),
        // Invoices
        command<"create_draft_invoice", shop::NewInvoiceInput>(
            [](auto&& b) { return std::tuple(window_invoice(std::move(b))); }),
        command<"update_draft_invoice", std::int64_t, shop::NewInvoiceInput>(
            [](auto&& b) { return std::tuple(b.first, window_invoice(std::move(b.second))); }),
        same<"delete_draft_invoice", std::int64_t>(),
        command<"send_invoice", shop::SendInvoiceInput>([](auto&& b) { return std::tuple(window_send(std::move(b))); }),
        same<"void_invoice", VoidInvoiceInput>(),
        command<"record_credit_note", NewCreditNoteInput>(
            [](auto&& b) { return std::tuple(window_credit_note(std::move(b))); }),
        command<"get_invoice_detail", std::int64_t>([](InvoiceIdLanInput&& b) { return std::tuple(b.invoice_id); }),
        same<"list_invoices">(),
        same<"get_invoice_page", shop::PageRequest>(),
        same<"get_ar_aging">(),
        // Purchase orders
        same<"create_draft_purchase_order", shop::NewPurchaseOrderInput>(),
        command<"update_draft_purchase_order", std::int64_t, shop::NewPurchaseOrderInput>(
            [](auto&& b) { return std::tuple(b.first, std::move(b.second)); }),
        same<"delete_draft_purchase_order", std::int64_t>(),
        command<"get_purchase_order_details", std::int64_t>(
            [](PurchaseOrderIdLanInput&& b) { return std::tuple(b.po_id); }),
        same<"receive_purchase_order", shop::ReceivePurchaseOrderInput>(),
        command<"record_purchase_order_return", NewPurchaseOrderReturnInput>(
            [](auto&& b) { return std::tuple(window_return(std::move(b))); }),
        same<"list_purchase_orders">(),
        // Products and stock
        same<"create_product", shop::NewProductInput>(),
        same<"update_product", UpdateProductInput>(),
        same<"adjust_stock", shop::AdjustStockInput>(),
        same<"transfer_stock", shop::TransferStockInput>(),
        command<"get_stock_movements", std::int64_t>([](ProductIdLanInput&& b) { return std::tuple(b.product_id); }),
        same<"list_products">(),
        same<"get_product_page", shop::PageRequest>(),
        // Customers and suppliers
        command<"create_customer", shop::NewCustomerInput>(
            [](auto&& b) { return std::tuple(window_customer(std::move(b))); }),
        same<"update_customer", shop::CustomerUpdate>(),
        same<"get_customer_detail", GetCustomerDetailInput>(),
        same<"list_customers">(),
        same<"get_customer_page", shop::PageRequest>(),
        same<"create_supplier", shop::NewSupplierInput>(),
        same<"list_suppliers">(),
        // Accounts, journal and statements
        same<"create_account", shop::NewAccountInput>(),
        same<"list_accounts">(),
        same<"create_journal_entry", shop::NewJournalEntryInput>(),
        same<"record_fund_transfer", FundTransferInput>(),
        same<"list_journal_entries">(),
        same<"get_journal_entries_page", shop::PageRequest>(),
        command<"get_journal_entry_detail", Journalentrydetailinput>(
            [](EntryIdParam&& b) { return std::tuple(Journalentrydetailinput{b.entry_id}); }),
        command<"get_account_ledger", std::int64_t>([](AccountIdParam&& b) { return std::tuple(b.account_id); }),
        same<"get_trial_balance">(),
        same<"get_balance_sheet", shop::BalanceSheetInput>(),
        same<"get_income_statement", IncomeStatementInput>(),
        same<"get_equity_statement", EquityStatementInput>(),
        same<"get_cash_flow", CashFlowInput>(),
        // Staff and sessions
        same<"needs_first_user_setup">(),
        same<"create_first_user", FirstUserInput>(),
        command<"login", SecretText>([](LoginInput&& b) { return window_pin(std::move(b)); }),
        same<"logout">(),
        same<"list_users">(),
        same<"create_user", NewUserInput>(),
        command<"deactivate_user", std::int64_t>([](DeactivateUserLanInput&& b) { return std::tuple(b.user_id); }),
        command<"reactivate_user", ReactivateUserInput>(
            [](ReactivateUserLanInput&& b) { return std::tuple(window_reactivation(std::move(b))); }),
        // Payments and reconciliation
        same<"record_payment", shop::RecordPaymentInput>(),
        command<"get_invoice_payment_candidates", std::int64_t, std::int64_t>(
            [](PaymentCandidatesLanInput&& b) { return std::tuple(b.invoice_id, b.balance_cents); }),
        same<"record_sms_payment", shop::NewSmsPaymentNotification>(),
        same<"match_sms_payment", MatchSmsPaymentInput>(),
        same<"mark_reconciled", shop::MarkReconciledInput>(),
        same<"list_pending_sms_payments">(),
        same<"get_pending_sms_payments_page", shop::PageRequest>(),
        same<"list_mobile_money_transactions">(),
        same<"get_mobile_money_transactions_page", shop::PageRequest>(),
        // Settings and reports of trouble
        same<"get_settings">(),
        same<"update_settings", shop::AppSettings>(),
        same<"report_error", shop::ReportErrorInput>(),
        same<"submit_bug_report", shop::SubmitBugReportInput>(),
        // Spreadsheets as bytes
        same<"export_products_bytes">(),
        same<"export_customers_bytes">(),
        same<"export_suppliers_bytes">(),
        command<"export_balance_sheet_bytes", std::string>(
            [](auto&& b) { return std::tuple(std::move(b.as_of_date)); }),
        command<"export_income_statement_bytes", std::string, std::string, std::int64_t, Omittable<std::int64_t>>(
            [](IncomeStatementExportLanInput&& b) {
                // The two date strings have the same type, so their order is checked only by this
                // line, not by build.
                return std::tuple(std::move(b.start_date), std::move(b.end_date), b.cogs_account_id,
                                  Omittable<std::int64_t>{b.discount_account_id});
            }),
        same<"import_products_bytes", shop::ImportProductsBytesInput>(),
        same<"import_customers_bytes", shop::ImportCustomersBytesInput>(),
        same<"import_suppliers_bytes", shop::ImportSuppliersBytesInput>(),
    };
    return list;
}

}  // namespace

// A view of the static list; it stays valid for the life of the program.
std::span<const LanCommand> lan_commands() { return network_commands(); }

// Checks every network command against the window's table by name. A failing command is recorded
// in problems_ and left out of rows_, and building continues with the next command.
LanCommandTable LanCommandTable::build(const commands::CommandTable& window, std::span<const LanCommand> commands) {
    LanCommandTable table;
    for (const LanCommand& command : commands) {
        const commands::CommandRow* row = window.find(command.name);
        if (row == nullptr) {
            table.problems_.push_back(fmt::format("{} has no window command to run", command.name));
            continue;
        }
        // Both the absence of a read runner and any difference in the typeid of the argument tuple
        // reject the command.
        if (!row->run_read || row->argument_types != command.argument_types) {
            table.problems_.push_back(
                fmt::format("{} reads a body that its window command does not take", command.name));
            continue;
        }
        // Stores pointers, not copies: the row belongs to the window table and the reader belongs
        // to the span passed in. Both must outlive this table.
        table.rows_.push_back({command.name, row, &command.read});
    }
    return table;
}

const LanCommandTable& LanCommandTable::network() {
    // Initialized once on first use; the language makes this initialization thread-safe. Later
    // calls return the same table, problems included.
    static const LanCommandTable table = build(commands::CommandTable::window(), lan_commands());
    return table;
}

const LanCommandRow* LanCommandTable::find(std::string_view name) const {
    // A linear search that returns the first row with that name.
    const auto found = std::ranges::find(rows_, name, &LanCommandRow::name);
    // Returns nullptr both for names never listed and for commands that build rejected.
    return found == rows_.end() ? nullptr : &*found;
}

}  // namespace shop::network
