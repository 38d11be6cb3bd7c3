// The declared rows of the window's commands and the join with the handlers.
#include "commands/command_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace shop::commands {
namespace {

using enum Takes;
using enum Execution;

// The argument keys are the page's own, snake_case or camelCase per command.
const std::vector<CommandDeclaration>& declarations() {
    static const std::vector<CommandDeclaration> rows{
        // Staff and sign-in
        {"login", {"pin"}},
        {"logout", {}},
        {"list_users", {}},
        {"create_user", {"input"}},
        {"create_first_user", {"input"}},
        {"needs_first_user_setup", {}},
        {"reactivate_user", {"input"}},
        {"deactivate_user", {"userId"}},
        {"ping", {}, Nothing},
        {"get_app_version", {}, Nothing},
        // Sales and refunds
        {"record_sale", {"input"}},
        {"search_sales", {"total_cents", "start_date", "end_date"}},
        {"get_sale_detail", {"input"}},
        {"record_refund", {"input"}},
        // Invoices
        {"create_draft_invoice", {"input"}},
        {"update_draft_invoice", {"invoice_id", "input"}},
        {"delete_draft_invoice", {"invoice_id"}},
        {"send_invoice", {"input"}},
        {"void_invoice", {"input"}},
        {"record_payment", {"input"}},
        {"record_credit_note", {"input"}},
        {"list_invoices", {}},
        {"get_invoice_page", {"request"}},
        {"get_invoice_detail", {"invoiceId"}},
        {"get_ar_aging", {}},
        {"get_invoice_payment_candidates", {"invoice_id", "balance_cents"}},
        // Accounts and journal
        {"list_accounts", {}},
        {"create_account", {"input"}},
        {"create_journal_entry", {"input"}},
        {"list_journal_entries", {}},
        {"get_journal_entries_page", {"request"}},
        {"get_journal_entry_detail", {"input"}},
        {"get_account_ledger", {"accountId"}},
        {"record_fund_transfer", {"input"}},
        // Financial statements
        {"get_trial_balance", {}},
        {"get_balance_sheet", {"input"}},
        {"get_income_statement", {"input"}},
        {"get_cash_flow", {"input"}},
        {"get_equity_statement", {"input"}},
        // Products and stock
        {"list_products", {}},
        {"get_product_page", {"request"}},
        {"create_product", {"input"}},
        {"update_product", {"product"}},
        {"adjust_stock", {"input"}},
        {"transfer_stock", {"input"}},
        {"get_stock_movements", {"productId"}},
        // Customers
        {"list_customers", {}},
        {"get_customer_page", {"request"}},
        {"get_customer_detail", {"input"}},
        {"create_customer", {"input"}},
        {"update_customer", {"customer"}},
        // Suppliers and purchase orders
        {"list_suppliers", {}},
        {"create_supplier", {"input"}},
        {"list_purchase_orders", {}},
        {"create_draft_purchase_order", {"input"}},
        {"update_draft_purchase_order", {"po_id", "input"}},
        {"delete_draft_purchase_order", {"po_id"}},
        {"get_purchase_order_details", {"poId"}},
        {"receive_purchase_order", {"input"}},
        {"record_purchase_order_return", {"input"}},
        // Settings, the chart of accounts and the health check
        {"get_settings", {}},
        {"update_settings", {"settings"}},
        {"seed_default_chart_of_accounts", {}},
        {"run_ledger_health_check", {}},
        // Reconciliation
        {"record_sms_payment", {"notification"}},
        {"list_pending_sms_payments", {}},
        {"get_pending_sms_payments_page", {"request"}},
        {"match_sms_payment", {"input"}},
        {"mark_reconciled", {"input"}},
        {"list_mobile_money_transactions", {}},
        {"get_mobile_money_transactions_page", {"request"}},
        // Terminal set-up
        {"get_terminal_config", {}, Nothing},
        {"needs_terminal_setup", {}, Nothing},
        {"confirm_primary_setup", {}, Nothing},
        {"save_secondary_config", {"input"}, Nothing},
        // Error reports and the debug log
        {"report_error", {"input"}},
        {"get_debug_logs", {}},
        // Bug reports
        {"submit_bug_report", {"input"}, State, Asynchronous},
    };
    return rows;
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

std::string_view takes_text(Takes takes) { return takes == State ? "the state" : "nothing"; }

}  // namespace

std::span<const CommandDeclaration> window_command_declarations() { return declarations(); }

CommandTable CommandTable::build(std::span<const CommandDeclaration> declared,
                                 std::vector<std::vector<HandlerEntry>> handler_lists) {
    CommandTable table;

    std::map<std::string_view, HandlerEntry, std::less<>> handlers;
    std::vector<std::string_view> rejected;
    for (auto& list : handler_lists) {
        for (auto& entry : list) {
            const auto declaration = std::ranges::find(declared, entry.command, &CommandDeclaration::name);
            if (declaration == declared.end()) {
                table.problems_.push_back(fmt::format("handler for undeclared command `{}`", entry.command));
                continue;
            }
            if (handlers.contains(entry.command) || listed(rejected, entry.command)) {
                table.problems_.push_back(fmt::format("second handler for command `{}`", entry.command));
                handlers.erase(entry.command);
                rejected.push_back(entry.command);
                continue;
            }
            if (entry.arity != declaration->arguments.size()) {
                table.problems_.push_back(fmt::format("handler of `{}` reads {} arguments, declared {}",
                                                      entry.command, entry.arity, declaration->arguments.size()));
                rejected.push_back(entry.command);
                continue;
            }
            if (entry.takes != declaration->takes) {
                table.problems_.push_back(fmt::format("handler of `{}` takes {}, declared {}", entry.command,
                                                      takes_text(entry.takes), takes_text(declaration->takes)));
                rejected.push_back(entry.command);
                continue;
            }
            handlers.emplace(entry.command, std::move(entry));
        }
    }

    for (const auto& declaration : declared) {
        const auto access = command_access(declaration.name, Channel::Window);
        if (!access) {
            table.problems_.push_back(fmt::format("command `{}` has no authorization entry", declaration.name));
            continue;
        }
        if (listed(rejected, declaration.name)) continue;
        auto handler = handlers.find(declaration.name);
        if (handler == handlers.end()) {
            table.pending_.push_back(declaration.name);
            continue;
        }
        table.index_.emplace(declaration.name, table.rows_.size());
        table.rows_.push_back(CommandRow{declaration.name, declaration.arguments, declaration.takes,
                                         declaration.execution, *access, std::move(handler->second.handler)});
    }
    return table;
}

const CommandTable& CommandTable::window() {
    static const CommandTable table = build(window_command_declarations(), registered_handler_lists());
    return table;
}

const CommandRow* CommandTable::find(std::string_view name) const {
    const auto found = index_.find(name);
    if (found == index_.end()) return nullptr;
    return &rows_[found->second];
}

}  // namespace shop::commands
