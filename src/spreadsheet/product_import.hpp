// Products from an xlsx workbook in the layout of the product export: one
// new product per data row through the product service, so each row passes
// the checks of a product entered by hand and books its opening stock. A
// row whose SKU or name is already taken, in the shop or earlier in the
// file, is skipped; a row that cannot be created is reported; no
// transaction spans the rows, so every created row stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "domain/error.hpp"
#include "domain/import_records.hpp"
#include "repositories/product_repository.hpp"

namespace shop::spreadsheet {

// The store and warehouse quantities are read when either account is given
// (a row whose stock has a cost then needs both); `created_by` is the author
// of the opening entries.
Result<ImportResult> import_products_xlsx(ProductRepository& products, std::string_view bytes,
                                          std::int64_t created_by, std::optional<std::int64_t> inventory_account_id,
                                          std::optional<std::int64_t> offset_account_id);

// Reads the whole file first; a file that cannot be read fails before the
// products are loaded.
Result<ImportResult> import_products_xlsx_from_path(ProductRepository& products, const std::filesystem::path& path,
                                                    std::int64_t created_by,
                                                    std::optional<std::int64_t> inventory_account_id,
                                                    std::optional<std::int64_t> offset_account_id);

}  // namespace shop::spreadsheet
