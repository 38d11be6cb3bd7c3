// The spreadsheet imports: products, customers and suppliers from an xlsx
// workbook that the page sends as Base 64 text, or from a file on this
// terminal that a file dialog of this run returned. Every row is created through
// its service with the signed-in user as the author of its opening entry;
// the request's created_by is still read, so the argument keeps its shape,
// but never used. No transaction spans an import: each created row stays.
//
// The imports run on a worker: each row commits on its own, so a list of
// thousands takes seconds, which the window's main loop must not wait out.
// Every repository call takes the connection's lock for itself, as the
// local-network commands' calls do.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/handlers.hpp"
#include "domain/base64.hpp"
#include "json/input_readers.hpp"
#include "spreadsheet/customer_import.hpp"
#include "spreadsheet/product_import.hpp"
#include "spreadsheet/supplier_import.hpp"

namespace shop::commands {
namespace {

// The decoder's own text is the whole reply, with no prefix; a workbook that
// decodes goes to `import` with the session's user as its author.
template <typename Import>
json::Reply import_bytes(const CommandContext& context, std::string_view file_base64, Import&& import) {
    auto bytes = base64::decode(file_base64);
    if (!bytes) return json::failure_reply(std::move(bytes.error()));
    auto author = acting_user_id(context);
    if (!author) return json::to_ipc_reply(Result<ImportResult>(std::unexpected(std::move(author.error()))));
    return json::to_ipc_reply(import(*bytes, *author));
}

// The path is checked before the file is touched, and its refusal is the
// whole reply; the workbook then goes to `import` with the session's user as
// its author.
template <typename Import>
json::Reply import_path(const CommandContext& context, const std::string& path, Import&& import) {
    auto chosen = path_chosen_in_dialog(context, path);
    if (!chosen) return json::failure_reply(std::move(chosen.error()));
    auto author = acting_user_id(context);
    if (!author) return json::to_ipc_reply(Result<ImportResult>(std::unexpected(std::move(author.error()))));
    return json::to_ipc_reply(import(*chosen, *author));
}

using AccountId = Omittable<std::int64_t>;

}  // namespace

std::vector<CommandRow> spreadsheet_import_command_rows() {
    using namespace spreadsheet;
    return {
        asynchronous(state_command<ImportProductsBytesInput>(
            "import_products_bytes", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const ImportProductsBytesInput& input) {
                return import_bytes(context, input.file_base64, [&](std::string_view bytes, std::int64_t author) {
                    return import_products_xlsx(*state.products, bytes, author, input.inventory_account_id,
                                                input.offset_account_id);
                });
            })),
        asynchronous(state_command<ImportCustomersBytesInput>(
            "import_customers_bytes", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const ImportCustomersBytesInput& input) {
                return import_bytes(context, input.file_base64, [&](std::string_view bytes, std::int64_t author) {
                    return import_customers_xlsx(*state.customers, bytes, author, input.ar_account_id,
                                                 input.offset_account_id);
                });
            })),
        asynchronous(state_command<ImportSuppliersBytesInput>(
            "import_suppliers_bytes", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const ImportSuppliersBytesInput& input) {
                return import_bytes(context, input.file_base64, [&](std::string_view bytes, std::int64_t author) {
                    return import_suppliers_xlsx(*state.suppliers, bytes, author, input.ap_account_id,
                                                 input.offset_account_id);
                });
            })),
        asynchronous(state_command<std::string, std::int64_t, AccountId, AccountId>(
            "import_products", {"path", "created_by", "inventory_account_id", "offset_account_id"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path, std::int64_t,
               const AccountId& inventory_account_id, const AccountId& offset_account_id) {
                return import_path(context, path, [&](const std::filesystem::path& file, std::int64_t author) {
                    return import_products_xlsx_from_path(*state.products, file, author, inventory_account_id.value,
                                                          offset_account_id.value);
                });
            })),
        asynchronous(state_command<std::string, std::int64_t, AccountId, AccountId>(
            "import_customers", {"path", "created_by", "ar_account_id", "offset_account_id"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path, std::int64_t,
               const AccountId& ar_account_id, const AccountId& offset_account_id) {
                return import_path(context, path, [&](const std::filesystem::path& file, std::int64_t author) {
                    return import_customers_xlsx_from_path(*state.customers, file, author, ar_account_id.value,
                                                           offset_account_id.value);
                });
            })),
        asynchronous(state_command<std::string, std::int64_t, AccountId, AccountId>(
            "import_suppliers", {"path", "created_by", "ap_account_id", "offset_account_id"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const std::string& path, std::int64_t,
               const AccountId& ap_account_id, const AccountId& offset_account_id) {
                return import_path(context, path, [&](const std::filesystem::path& file, std::int64_t author) {
                    return import_suppliers_xlsx_from_path(*state.suppliers, file, author, ap_account_id.value,
                                                           offset_account_id.value);
                });
            })),
    };
}

}  // namespace shop::commands
