/*
 * Imports suppliers from xlsx bytes or from a file. The keys of the stored suppliers' names are
 * gathered first; then each row after the first is checked and handed to
 * supplier_service::create_supplier. A row that fails adds its row number and reason to the
 * result's errors and the import goes on. A name already stored, or already created earlier in the
 * same sheet, is listed as a skipped duplicate. Only a failure to list suppliers or to read the
 * file or sheet ends the whole import.
 */
#include "spreadsheet/supplier_import.hpp"

#include <string>
#include <unordered_set>

#include "domain/text.hpp"
#include "services/supplier_service.hpp"
#include "spreadsheet/import_sheet.hpp"

namespace shop::spreadsheet {
namespace {

// The export's columns: Name, Phone, Balance Owed to Them, Currency.
enum Column : std::uint32_t { name = 1, phone, balance, currency };

// Name keys shared by every row of one import: the stored suppliers' keys, and those created in
// this run, so a name repeated later in the sheet is skipped rather than created twice.
struct NameKeys {
    std::unordered_set<std::string> existing, created;
};

void import_row(SupplierRepository& suppliers, const SheetRow& row, NameKeys& names, std::int64_t created_by,
                std::optional<std::int64_t> ap_account_id, std::optional<std::int64_t> offset_account_id,
                ImportResult& result) {
    // fail returns void, so "return fail(...)" records the reason against this row and ends it.
    auto fail = [&](std::string reason) { result.errors.push_back({row.number(), std::move(reason)}); };

    if (is_blank_after_trim(row.text(name))) return fail("missing name");
    auto supplier_name = short_text_cell("name", row.text(name));
    if (!supplier_name) return fail(std::move(supplier_name.error()));

    const std::string key = key_of(*supplier_name);
    // The duplicate check comes before the phone and balance are read, so a repeated name with a
    // bad phone counts as skipped, not as an error.
    if (names.existing.contains(key) || names.created.contains(key)) {
        result.skipped_duplicates.push_back({row.number(), *supplier_name});
        return;
    }

    // A supplier's phone goes to the service as the cell holds it.
    auto supplier_phone = optional_cell_text("phone", row.text(phone));
    if (!supplier_phone) return fail(std::move(supplier_phone.error()));

    Supplier supplier;
    supplier.name = *supplier_name;
    supplier.phone = std::move(*supplier_phone);
    supplier.currency = currency_of_cell(row.text(currency));
    // Either account asks for the balance: with the other missing the service
    // refuses the row rather than the money being dropped unseen.
    if (ap_account_id || offset_account_id) {
        // With neither account given the balance cell is never read, so balance_cents keeps
        // Supplier's default and a malformed balance is no error.
        auto opening = opening_balance_cell(row.text(balance));
        if (!opening) return fail(std::move(opening.error()));
        supplier.balance_cents = *opening;
    }

    auto created = supplier_service::create_supplier(suppliers, supplier, ap_account_id, offset_account_id, created_by);
    if (!created) return fail(created.error().display());
    // The key is added only after the service accepts the row, so a later row with the name of a
    // failed one is tried again.
    names.created.insert(key);
    ++result.imported_count;
}

}  // namespace

Result<ImportResult> import_suppliers_xlsx(SupplierRepository& suppliers, std::string_view bytes,
                                           std::int64_t created_by, std::optional<std::int64_t> ap_account_id,
                                           std::optional<std::int64_t> offset_account_id) {
    auto existing = suppliers.list_suppliers();
    if (!existing) return std::unexpected(std::move(existing.error()));
    NameKeys names;
    for (const Supplier& supplier : *existing) names.existing.insert(key_of(trimmed_view(supplier.name)));

    // The first row is passed over as the header whatever it holds.
    auto range = read_import_sheet(bytes, std::nullopt);
    if (!range) return std::unexpected(std::move(range.error()));
    ImportResult result;
    // Index 0 is the header; a range with no rows runs no iteration and returns an empty result.
    for (std::uint32_t index = 1; index < range->row_count(); ++index) {
        import_row(suppliers, SheetRow(*range, index), names, created_by, ap_account_id, offset_account_id, result);
    }
    return result;
}

Result<ImportResult> import_suppliers_xlsx_from_path(SupplierRepository& suppliers,
                                                     const std::filesystem::path& path, std::int64_t created_by,
                                                     std::optional<std::int64_t> ap_account_id,
                                                     std::optional<std::int64_t> offset_account_id) {
    // A file that cannot be read fails before the repository is consulted.
    auto bytes = read_workbook_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return import_suppliers_xlsx(suppliers, *bytes, created_by, ap_account_id, offset_account_id);
}

}  // namespace shop::spreadsheet
