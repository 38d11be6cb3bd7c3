// The product, customer and supplier lists as workbooks the shop opens in its
// spreadsheet program, one row per record in the repository's order (by
// name), record ids left out. Amounts are dollars with two decimals under
// headings marked "(USD)" whatever the record's currency, which the
// "Currency" column names; no exchange rate is applied. The byte form answers
// the whole file; the path form writes it in place of the file at the path.
#pragma once

#include <filesystem>
#include <string>

#include "domain/error.hpp"
#include "platform/file_io.hpp"
#include "repositories/customer_repository.hpp"
#include "repositories/product_repository.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop::spreadsheet {

// SKU, Name, Price (USD), Cost (USD), Currency, Store Qty, Warehouse Qty,
// Active, Taxable; inactive products too.
Result<std::string> export_products_xlsx(ProductRepository& products);
// Name, Phone, Balance Owed (USD), Currency, Guarantor Name, Guarantor Phone.
Result<std::string> export_customers_xlsx(CustomerRepository& customers);
// Name, Phone, Balance Owed to Them (USD), Currency.
Result<std::string> export_suppliers_xlsx(SupplierRepository& suppliers);

// The workbook is built whole first; a list or a workbook that fails leaves
// the path untouched (see write_workbook_file).
Result<void> export_products_xlsx_to_path(ProductRepository& products, const std::filesystem::path& path,
                                          const platform::ReplaceOptions& options = {});
Result<void> export_customers_xlsx_to_path(CustomerRepository& customers, const std::filesystem::path& path,
                                           const platform::ReplaceOptions& options = {});
Result<void> export_suppliers_xlsx_to_path(SupplierRepository& suppliers, const std::filesystem::path& path,
                                           const platform::ReplaceOptions& options = {});

}  // namespace shop::spreadsheet
