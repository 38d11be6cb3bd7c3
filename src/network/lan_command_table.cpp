// The network's rows, joined once with the window's table.
#include "network/lan_command_table.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace shop::network {
namespace {

using namespace std::string_view_literals;

// Every command a paired device may send, in the areas of the window's
// table; ping and get_app_version are the endpoint's own.
constexpr std::array network_commands{
    // Sales and refunds
    "record_sale"sv, "record_refund"sv, "get_sale_detail"sv,
    "search_sales"sv,
    // Invoices
    "create_draft_invoice"sv, "update_draft_invoice"sv,
    "delete_draft_invoice"sv, "send_invoice"sv, "void_invoice"sv,
    "record_credit_note"sv, "get_invoice_detail"sv, "list_invoices"sv,
    "get_invoice_page"sv, "get_ar_aging"sv,
    // Purchase orders
    "create_draft_purchase_order"sv, "update_draft_purchase_order"sv,
    "delete_draft_purchase_order"sv, "get_purchase_order_details"sv,
    "receive_purchase_order"sv, "record_purchase_order_return"sv,
    "list_purchase_orders"sv,
    // Products and stock
    "create_product"sv, "update_product"sv, "adjust_stock"sv,
    "transfer_stock"sv, "get_stock_movements"sv, "list_products"sv,
    "get_product_page"sv,
    // Customers and suppliers
    "create_customer"sv, "update_customer"sv, "get_customer_detail"sv,
    "list_customers"sv, "get_customer_page"sv, "create_supplier"sv,
    "list_suppliers"sv,
    // Accounts, journal and statements
    "create_account"sv, "list_accounts"sv, "create_journal_entry"sv,
    "record_fund_transfer"sv, "list_journal_entries"sv,
    "get_journal_entries_page"sv, "get_journal_entry_detail"sv,
    "get_account_ledger"sv, "get_trial_balance"sv,
    "get_balance_sheet"sv, "get_income_statement"sv,
    "get_equity_statement"sv, "get_cash_flow"sv,
    // Staff and sessions
    "needs_first_user_setup"sv, "create_first_user"sv, "login"sv,
    "logout"sv, "list_users"sv, "create_user"sv,
    "deactivate_user"sv, "reactivate_user"sv,
    // Payments and reconciliation
    "record_payment"sv, "get_invoice_payment_candidates"sv,
    "record_sms_payment"sv, "match_sms_payment"sv, "mark_reconciled"sv,
    "list_pending_sms_payments"sv, "get_pending_sms_payments_page"sv,
    "list_mobile_money_transactions"sv, "get_mobile_money_transactions_page"sv,
    // Settings and reports of trouble
    "get_settings"sv, "update_settings"sv, "report_error"sv,
    "submit_bug_report"sv,
    // Spreadsheets as bytes
    "export_products_bytes"sv, "export_customers_bytes"sv,
    "export_suppliers_bytes"sv, "export_balance_sheet_bytes"sv,
    "export_income_statement_bytes"sv, "import_products_bytes"sv,
    "import_customers_bytes"sv, "import_suppliers_bytes"sv,
};

}  // namespace

std::span<const std::string_view> lan_command_names() { return network_commands; }

LanCommandTable LanCommandTable::build(const commands::CommandTable& window) {
    LanCommandTable table;
    for (const std::string_view name : lan_command_names()) {
        const commands::CommandRow* row = window.find(name);
        if (row == nullptr) {
            table.problems_.push_back(fmt::format("{} has no window command to run", name));
            continue;
        }
        table.rows_.push_back({name, row});
    }
    return table;
}

const LanCommandTable& LanCommandTable::network() {
    static const LanCommandTable table = build(commands::CommandTable::window());
    return table;
}

const LanCommandRow* LanCommandTable::find(std::string_view name) const {
    const auto found = std::ranges::find(rows_, name, &LanCommandRow::name);
    return found == rows_.end() ? nullptr : &*found;
}

}  // namespace shop::network
