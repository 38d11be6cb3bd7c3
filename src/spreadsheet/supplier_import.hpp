// Suppliers from an xlsx workbook in the layout of the supplier export: one
// new supplier per data row through the supplier service, with its opening
// balance. A supplier is known by its name in any letter case. The first
// row is the header whatever it holds, and an empty sheet imports nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "domain/error.hpp"
#include "domain/import_records.hpp"
#include "repositories/supplier_repository.hpp"

namespace shop::spreadsheet {

// The opening balance is read when either account is given (a row with a
// balance then needs both).
Result<ImportResult> import_suppliers_xlsx(SupplierRepository& suppliers, std::string_view bytes,
                                           std::int64_t created_by, std::optional<std::int64_t> ap_account_id,
                                           std::optional<std::int64_t> offset_account_id);

Result<ImportResult> import_suppliers_xlsx_from_path(SupplierRepository& suppliers,
                                                     const std::filesystem::path& path, std::int64_t created_by,
                                                     std::optional<std::int64_t> ap_account_id,
                                                     std::optional<std::int64_t> offset_account_id);

}  // namespace shop::spreadsheet
