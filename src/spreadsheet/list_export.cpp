/*
 * Builds the product, customer and supplier lists as xlsx workbook bytes, or writes them to a
 * path. Each export passes its repository's list result, a fixed header and a row lambda to
 * list_workbook. list_workbook stops on the list's error; otherwise, for each record, the lambda
 * fills an array of owned strings for the formatted numbers and returns views over those and over
 * the record's own fields, and that row is added to a TextWorkbook that is then finished. The path
 * forms pass the byte result, error or not, to write_workbook_file.
 */
#include "spreadsheet/list_export.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "domain/enums.hpp"
#include "domain/money_text.hpp"
#include "spreadsheet/xlsx_export.hpp"

namespace shop::spreadsheet {
namespace {

// Columns in list_workbook is deduced from this array's size, so each row lambda's owned and
// returned arrays must have the same count or the call does not compile.
constexpr std::array<std::string_view, 9> product_header{
    "SKU", "Name", "Price (USD)", "Cost (USD)", "Currency", "Store Qty", "Warehouse Qty", "Active", "Taxable"};
constexpr std::array<std::string_view, 6> customer_header{
    "Name", "Phone", "Balance Owed (USD)", "Currency", "Guarantor Name", "Guarantor Phone"};
constexpr std::array<std::string_view, 4> supplier_header{"Name", "Phone", "Balance Owed to Them (USD)", "Currency"};

// The product import reads its Taxable column through parse_yes_no_cell, which takes these words
// back as yes and no.
std::string_view flag_text(bool flag) { return flag ? "Yes" : "No"; }

// An absent value is the empty text, which writes no cell.
std::string_view optional_text(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

// One repository call, then the rows in the list's own order.
template <typename Record, std::size_t Columns, typename Cells>
Result<std::string> list_workbook(const Result<std::vector<Record>>& list,
                                  const std::array<std::string_view, Columns>& header, Cells&& cells_of) {
    // The error is copied because the list is held by const reference; no workbook is started.
    if (!list) return std::unexpected(list.error());
    TextWorkbook workbook(header);
    for (const Record& record : *list) {
        // The texts a row's cells point into live until the row is written.
        std::array<std::string, Columns> owned;
        // The returned views point into `owned` and into the record, which stays in *list for the
        // whole loop.
        const std::array<std::string_view, Columns> row = cells_of(record, owned);
        workbook.add_row(row);
    }
    // Gives either the workbook's bytes or its error, and no partial file.
    return workbook.finish();
}

}  // namespace

Result<std::string> export_products_xlsx(ProductRepository& products) {
    return list_workbook(products.list_products(), product_header,
                         [](const Product& product, std::array<std::string, 9>& owned) {
                             // Money columns are cents turned into dollar text, for example 1999
                             // cents under the two-decimal headings reads 19.99; the quantities
                             // are plain integers.
                             owned[0] = dollars_text(product.price_cents);
                             owned[1] = dollars_text(product.cost_cents);
                             owned[2] = fmt::format("{}", product.stock_qty);
                             owned[3] = fmt::format("{}", product.warehouse_qty);
                             // A product without a SKU gets an empty cell, which the product
                             // import reads back as no SKU.
                             return std::array<std::string_view, 9>{optional_text(product.sku),
                                                                    product.name,
                                                                    owned[0],
                                                                    owned[1],
                                                                    to_text(product.currency),
                                                                    owned[2],
                                                                    owned[3],
                                                                    flag_text(product.is_active),
                                                                    flag_text(product.is_taxable)};
                         });
}

Result<std::string> export_customers_xlsx(CustomerRepository& customers) {
    return list_workbook(customers.list_customers(), customer_header,
                         [](const Customer& customer, std::array<std::string, 6>& owned) {
                             // Only the balance needs an owned string; every other cell views the
                             // customer's own fields.
                             owned[0] = dollars_text(customer.balance_cents);
                             return std::array<std::string_view, 6>{customer.name,
                                                                    customer.phone,
                                                                    owned[0],
                                                                    to_text(customer.currency),
                                                                    optional_text(customer.guarantor_name),
                                                                    optional_text(customer.guarantor_phone)};
                         });
}

Result<std::string> export_suppliers_xlsx(SupplierRepository& suppliers) {
    return list_workbook(suppliers.list_suppliers(), supplier_header,
                         [](const Supplier& supplier, std::array<std::string, 4>& owned) {
                             owned[0] = dollars_text(supplier.balance_cents);
                             // Unlike a customer's phone, a supplier's phone is optional, so an
                             // absent one leaves its cell empty.
                             return std::array<std::string_view, 4>{supplier.name, optional_text(supplier.phone),
                                                                    owned[0], to_text(supplier.currency)};
                         });
}

Result<void> export_products_xlsx_to_path(ProductRepository& products, const std::filesystem::path& path,
                                          const platform::ReplaceOptions& options) {
    // The export is built whole before write_workbook_file is called, so a list error reaches it
    // as the result to report.
    return write_workbook_file(export_products_xlsx(products), path, options);
}

Result<void> export_customers_xlsx_to_path(CustomerRepository& customers, const std::filesystem::path& path,
                                           const platform::ReplaceOptions& options) {
    return write_workbook_file(export_customers_xlsx(customers), path, options);
}

Result<void> export_suppliers_xlsx_to_path(SupplierRepository& suppliers, const std::filesystem::path& path,
                                           const platform::ReplaceOptions& options) {
    return write_workbook_file(export_suppliers_xlsx(suppliers), path, options);
}

}  // namespace shop::spreadsheet
