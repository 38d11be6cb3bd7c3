/*
 * Imports customers from an xlsx workbook. The phones already stored are loaded first, then the
 * sheet is read with a check of its first header cell. Each data row below that header is
 * validated and handed to the customer service. A row that fails becomes an entry in
 * `result.errors` without stopping the rest. A phone already stored, or already created earlier in
 * this run, is reported as a skipped duplicate. The whole call fails only when listing customers,
 * reading the file or reading the sheet fails.
 */
#include "spreadsheet/customer_import.hpp"

#include <string>
#include <unordered_set>

#include "domain/text.hpp"
#include "services/customer_service.hpp"
#include "spreadsheet/import_sheet.hpp"

namespace shop::spreadsheet {
namespace {

// The export's columns: Name, Phone, Balance Owed, Currency, Guarantor Name,
// Guarantor Phone.
enum Column : std::uint32_t { name = 1, phone, balance, currency, guarantor_name, guarantor_phone };

constexpr HeaderCheck customer_header{
    "Name",
    "this doesn't look like a customer file — expected the first column to be \"Name\". Export customers first to "
    "get the correct template."};

// Phones compare exactly as trimmed: "61 234" and "61234" are two phones.
struct PhoneKeys {
    // `existing` holds the stored phones and `created` the phones made in this run. A row is
    // checked against both sets.
    std::unordered_set<std::string> existing, created;
};

// Each row ends in exactly one outcome: an error entry, a skipped duplicate, or one more imported
// customer. The blank checks come first, so an empty cell gets its specific message rather than
// short_text_cell's.
void import_row(CustomerRepository& customers, const SheetRow& row, PhoneKeys& phones, std::int64_t created_by,
                std::optional<std::int64_t> ar_account_id, std::optional<std::int64_t> offset_account_id,
                ImportResult& result) {
    auto fail = [&](std::string reason) { result.errors.push_back({row.number(), std::move(reason)}); };

    if (is_blank_after_trim(row.text(name))) return fail("missing name");
    if (is_blank_after_trim(row.text(phone))) return fail("missing phone — phone is required for every customer");
    auto customer_name = short_text_cell("name", row.text(name));
    if (!customer_name) return fail(std::move(customer_name.error()));
    auto customer_phone = short_text_cell("phone", row.text(phone));
    if (!customer_phone) return fail(std::move(customer_phone.error()));

    // The duplicate check comes before the guarantor and balance cells are read. A repeated phone
    // with a bad balance is therefore reported as skipped, not as an error.
    if (phones.existing.contains(*customer_phone) || phones.created.contains(*customer_phone)) {
        result.skipped_duplicates.push_back({row.number(), *customer_name});
        return;
    }

    auto guarantor = optional_cell_text("guarantor name", row.text(guarantor_name));
    if (!guarantor) return fail(std::move(guarantor.error()));
    auto guarantor_number = optional_cell_text("guarantor phone", row.text(guarantor_phone));
    if (!guarantor_number) return fail(std::move(guarantor_number.error()));

    Customer customer;
    customer.name = *customer_name;
    customer.phone = *customer_phone;
    customer.currency = currency_of_cell(row.text(currency));
    customer.guarantor_name = std::move(*guarantor);
    customer.guarantor_phone = std::move(*guarantor_number);
    // Either account asks for the balance: with the other missing the service
    // refuses the row rather than the money being dropped unseen.
    if (ar_account_id || offset_account_id) {
        // The balance cell is read only when some account is given. With neither account, even an
        // unreadable balance text is ignored and the row still imports.
        auto opening = opening_balance_cell(row.text(balance));
        if (!opening) return fail(std::move(opening.error()));
        customer.balance_cents = *opening;
    }

    auto created = customer_service::create_customer(customers, customer, ar_account_id, offset_account_id, created_by);
    if (!created) return fail(created.error().display());
    // The phone is recorded only after the service created the customer. A row that failed does
    // not block a later row with the same phone.
    phones.created.insert(*customer_phone);
    ++result.imported_count;
}

}  // namespace

Result<ImportResult> import_customers_xlsx(CustomerRepository& customers, std::string_view bytes,
                                           std::int64_t created_by, std::optional<std::int64_t> ar_account_id,
                                           std::optional<std::int64_t> offset_account_id) {
    auto existing = customers.list_customers();
    if (!existing) return std::unexpected(std::move(existing.error()));
    PhoneKeys phones;
    // Stored phones are trimmed before they go into the set, so they compare on the same trimmed
    // terms as the sheet's cells.
    for (const Customer& customer : *existing) phones.existing.insert(std::string(trimmed_view(customer.phone)));

    auto range = read_import_sheet(bytes, customer_header);
    if (!range) return std::unexpected(std::move(range.error()));
    ImportResult result;
    // Row 0 holds the header, so data starts at index 1. A sheet with only its header gives an
    // empty result with zero imported.
    for (std::uint32_t index = 1; index < range->row_count(); ++index) {
        import_row(customers, SheetRow(*range, index), phones, created_by, ar_account_id, offset_account_id, result);
    }
    return result;
}

Result<ImportResult> import_customers_xlsx_from_path(CustomerRepository& customers,
                                                     const std::filesystem::path& path, std::int64_t created_by,
                                                     std::optional<std::int64_t> ar_account_id,
                                                     std::optional<std::int64_t> offset_account_id) {
    // A failure to read the file returns before any customer is listed or created.
    auto bytes = read_workbook_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return import_customers_xlsx(customers, *bytes, created_by, ar_account_id, offset_account_id);
}

}  // namespace shop::spreadsheet
