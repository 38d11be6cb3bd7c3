// The levels of every command, and the check.
#include "commands/authorization.hpp"

#include <algorithm>
#include <array>

#include "services/user_service.hpp"

namespace shop::commands {
namespace {

constexpr AuthorizationEntry same(std::string_view command, Access access) { return {command, access, access}; }

using enum Access;

constexpr std::array entries{
    // Staff and sign-in
    same("login", Public),
    same("logout", Public),
    same("needs_first_user_setup", Public),
    // Refuses by itself once a staff member has a PIN.
    same("create_first_user", Public),
    same("ping", Public),
    same("get_app_version", Public),
    same("list_users", Staff),
    same("create_user", Owner),
    same("deactivate_user", Owner),
    same("reactivate_user", Owner),
    // Sales and refunds
    same("record_sale", Staff),
    same("search_sales", Staff),
    same("get_sale_detail", Staff),
    same("record_refund", Manager),
    // Invoices
    same("create_draft_invoice", Staff),
    same("update_draft_invoice", Staff),
    same("delete_draft_invoice", Staff),
    same("send_invoice", Staff),
    same("void_invoice", Manager),
    same("record_payment", Staff),
    same("record_credit_note", Manager),
    same("list_invoices", Staff),
    same("get_invoice_page", Staff),
    same("get_invoice_detail", Staff),
    // Only the receivables report of the hidden report screens reads it.
    same("get_ar_aging", Manager),
    same("get_invoice_payment_candidates", Staff),
    // Accounts and journal; a cashier's screens read only the account list.
    same("list_accounts", Staff),
    same("create_account", Manager),
    same("create_journal_entry", Manager),
    same("list_journal_entries", Manager),
    same("get_journal_entries_page", Manager),
    same("get_journal_entry_detail", Manager),
    same("get_account_ledger", Manager),
    same("record_fund_transfer", Manager),
    // Financial statements
    same("get_trial_balance", Manager),
    same("get_balance_sheet", Manager),
    same("get_income_statement", Manager),
    same("get_cash_flow", Manager),
    same("get_equity_statement", Manager),
    // Products and stock
    same("list_products", Staff),
    same("get_product_page", Staff),
    same("create_product", Staff),
    same("update_product", Staff),
    same("adjust_stock", Staff),
    same("transfer_stock", Staff),
    same("get_stock_movements", Staff),
    // Customers
    same("list_customers", Staff),
    same("get_customer_page", Staff),
    same("get_customer_detail", Staff),
    same("create_customer", Staff),
    same("update_customer", Staff),
    // Suppliers and purchase orders
    same("list_suppliers", Manager),
    same("create_supplier", Manager),
    same("list_purchase_orders", Manager),
    same("create_draft_purchase_order", Manager),
    same("update_draft_purchase_order", Manager),
    same("delete_draft_purchase_order", Manager),
    same("get_purchase_order_details", Manager),
    same("receive_purchase_order", Manager),
    same("record_purchase_order_return", Manager),
    // Settings, the chart of accounts and the health check
    same("get_settings", Public),
    same("update_settings", Setup),
    same("seed_default_chart_of_accounts", Setup),
    // Reads the ledger's figures, which only the hidden screens show.
    same("run_ledger_health_check", Manager),
    // Reconciliation. The paired mobile app posts notifications with its
    // device token and no staff login.
    AuthorizationEntry{"record_sms_payment", Staff, Public},
    same("list_pending_sms_payments", Staff),
    same("get_pending_sms_payments_page", Staff),
    same("match_sms_payment", Staff),
    same("mark_reconciled", Staff),
    same("list_mobile_money_transactions", Staff),
    same("get_mobile_money_transactions_page", Staff),
    // Terminal set-up, network and paired devices
    same("needs_terminal_setup", Public),
    same("get_terminal_config", Public),
    same("confirm_primary_setup", Public),
    same("save_secondary_config", Public),
    same("get_local_network_info", Public),
    same("generate_pairing_code", Owner),
    same("list_authorized_devices", Owner),
    same("revoke_authorized_device", Owner),
    // Backups, error reports and the debug log
    same("list_backups", Setup),
    same("create_backup_now", Owner),
    same("export_backup", Owner),
    same("pick_restore_file", Setup),
    same("restore_backup_and_relaunch", Setup),
    same("report_error", Public),
    same("submit_bug_report", Public),
    same("get_debug_logs", Staff),
    // Business logo
    same("set_business_logo", Setup),
    // Spreadsheets
    same("import_products_bytes", Manager),
    same("import_customers_bytes", Manager),
    same("import_suppliers_bytes", Manager),
    same("import_products", Manager),
    same("import_customers", Manager),
    same("import_suppliers", Manager),
    same("export_products_bytes", Manager),
    same("export_customers_bytes", Manager),
    same("export_suppliers_bytes", Manager),
    same("export_balance_sheet_bytes", Manager),
    same("export_income_statement_bytes", Manager),
    same("export_products", Manager),
    same("export_customers", Manager),
    same("export_suppliers", Manager),
    same("export_balance_sheet", Manager),
    same("export_income_statement", Manager),
};

constexpr std::array staff_roles{UserRole::Owner, UserRole::Bookkeeper, UserRole::Cashier};
constexpr std::array manager_roles{UserRole::Owner, UserRole::Bookkeeper};
constexpr std::array owner_roles{UserRole::Owner};

}  // namespace

std::string_view to_text(Access access) {
    switch (access) {
        case Public: return "public";
        case Setup: return "setup";
        case Staff: return "staff";
        case Manager: return "manager";
        case Owner: return "owner";
    }
    return "owner";
}

std::span<const AuthorizationEntry> authorization_table() { return entries; }

std::optional<Access> command_access(std::string_view command, Channel channel) {
    const auto found = std::ranges::find(entries, command, &AuthorizationEntry::command);
    if (found == entries.end()) return std::nullopt;
    return channel == Channel::Window ? found->window : found->network;
}

std::span<const UserRole> allowed_roles(Access access) {
    switch (access) {
        case Staff: return staff_roles;
        case Manager: return manager_roles;
        case Owner: return owner_roles;
        case Public:
        case Setup: break;
    }
    return {};
}

Result<std::optional<User>> authorize(UserRepository& users, SessionState& sessions, const Caller& caller,
                                      Access access) {
    const std::optional<User> session = sessions.session_of(caller);

    std::span<const UserRole> required = allowed_roles(access);
    if (access == Setup) {
        auto has_pins = users.has_users_with_pin();
        if (!has_pins) return std::unexpected(has_pins.error());
        if (*has_pins) required = owner_roles;
    }

    if (!required.empty()) {
        auto allowed = user_service::require_role(users, session, required);
        if (!allowed) {
            // A session that names no active user any more has ended.
            if (session) {
                auto current = users.get_user(session->id);
                if (current && (!*current || !(*current)->is_active)) sessions.end_user_sessions(session->id);
            }
            return std::unexpected(allowed.error());
        }
    }

    if (!session) return std::optional<User>{};
    auto current = users.get_user(session->id);
    if (!current) {
        // An open command still runs; it just learns of no signed-in user.
        if (required.empty()) return std::optional<User>{};
        return std::unexpected(current.error());
    }
    if (!*current || !(*current)->is_active) {
        sessions.end_user_sessions(session->id);
        if (required.empty()) return std::optional<User>{};
        return invalid_input("not logged in");
    }
    return std::optional<User>{std::move(**current)};
}

}  // namespace shop::commands
