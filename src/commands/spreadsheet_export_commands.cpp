// The spreadsheet exports: the product, customer and supplier lists and the
// balance sheet and income statement as xlsx workbooks. The bytes form
// answers the workbook as Base 64 text, which the page writes where the user
// chose; the path form writes the file on this terminal itself, and only at
// a path that a dialog of this run returned, so a page cannot have the
// program write wherever it names. Every account a statement needs comes
// from the request; nothing here reads the settings or records an actor.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/file_dialogs.hpp"
#include "commands/handlers.hpp"
#include "domain/base64.hpp"
#include "spreadsheet/list_export.hpp"
#include "spreadsheet/statement_export.hpp"

namespace shop::commands {
namespace {

Result<std::string> as_base64(const Result<std::string>& workbook) {
    if (!workbook) return std::unexpected(workbook.error());
    return base64::encode(*workbook);
}

// The path form's export once the path is known to be one a dialog returned;
// the workbook is not built for any other.
template <typename Export>
std::expected<void, std::string> at_chosen_path(const CommandContext& context, const std::string& path,
                                                Export&& export_to) {
    auto chosen = path_chosen_in_dialog(context, path);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    auto written = export_to(*chosen, platform::ReplaceOptions{.seam = context.state->file_seam});
    if (!written) return std::unexpected(written.error().display());
    return {};
}

}  // namespace

std::vector<CommandRow> spreadsheet_export_command_rows() {
    using namespace spreadsheet;
    return {
        state_command<>("export_products_bytes", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return as_base64(export_products_xlsx(*state.products));
                        }),
        state_command<>("export_customers_bytes", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return as_base64(export_customers_xlsx(*state.customers));
                        }),
        state_command<>("export_suppliers_bytes", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return as_base64(export_suppliers_xlsx(*state.suppliers));
                        }),
        state_command<std::string>("export_balance_sheet_bytes", {"as_of_date"}, Access::Manager,
                                   [](AppState& state, const CommandContext&, const std::string& as_of_date) {
                                       return as_base64(export_balance_sheet_xlsx(*state.journal, as_of_date));
                                   }),
        // A shop without a discount account leaves it out or sends null, as for the statement itself.
        state_command<std::string, std::string, std::int64_t, Omittable<std::int64_t>>(
            "export_income_statement_bytes", {"start_date", "end_date", "cogs_account_id", "discount_account_id"},
            Access::Manager,
            [](AppState& state, const CommandContext&, const std::string& start_date, const std::string& end_date,
               std::int64_t cogs_account_id, const Omittable<std::int64_t>& discount_account_id) {
                return as_base64(export_income_statement_xlsx(*state.journal, start_date, end_date, cogs_account_id,
                                                              discount_account_id.value));
            }),
        state_command<std::string>(
            "export_products", {"path"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path) {
                return at_chosen_path(context, path, [&](const auto& target, const auto& options) {
                    return export_products_xlsx_to_path(*state.products, target, options);
                });
            }),
        state_command<std::string>(
            "export_customers", {"path"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path) {
                return at_chosen_path(context, path, [&](const auto& target, const auto& options) {
                    return export_customers_xlsx_to_path(*state.customers, target, options);
                });
            }),
        state_command<std::string>(
            "export_suppliers", {"path"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path) {
                return at_chosen_path(context, path, [&](const auto& target, const auto& options) {
                    return export_suppliers_xlsx_to_path(*state.suppliers, target, options);
                });
            }),
        state_command<std::string, std::string>(
            "export_balance_sheet", {"path", "as_of_date"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path,
               const std::string& as_of_date) {
                return at_chosen_path(context, path, [&](const auto& target, const auto& options) {
                    return export_balance_sheet_xlsx_to_path(*state.journal, target, as_of_date, options);
                });
            }),
        state_command<std::string, std::string, std::string, std::int64_t, Omittable<std::int64_t>>(
            "export_income_statement", {"path", "start_date", "end_date", "cogs_account_id", "discount_account_id"},
            Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path, const std::string& start_date,
               const std::string& end_date, std::int64_t cogs_account_id,
               const Omittable<std::int64_t>& discount_account_id) {
                return at_chosen_path(context, path, [&](const auto& target, const auto& options) {
                    return export_income_statement_xlsx_to_path(*state.journal, target, start_date, end_date,
                                                                cogs_account_id, discount_account_id.value, options);
                });
            }),
    };
}

}  // namespace shop::commands
