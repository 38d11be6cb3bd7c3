// Customers from an xlsx workbook in the layout of the customer export: one
// new customer per data row through the customer service, with its opening
// balance. A customer is known by its phone: a row whose trimmed phone is
// already a customer's, or an earlier row's, is skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "domain/error.hpp"
#include "domain/import_records.hpp"
#include "repositories/customer_repository.hpp"

namespace shop::spreadsheet {

// The opening balance is read when either account is given (a row with a
// balance then needs both).
Result<ImportResult> import_customers_xlsx(CustomerRepository& customers, std::string_view bytes,
                                           std::int64_t created_by, std::optional<std::int64_t> ar_account_id,
                                           std::optional<std::int64_t> offset_account_id);

Result<ImportResult> import_customers_xlsx_from_path(CustomerRepository& customers,
                                                     const std::filesystem::path& path, std::int64_t created_by,
                                                     std::optional<std::int64_t> ar_account_id,
                                                     std::optional<std::int64_t> offset_account_id);

}  // namespace shop::spreadsheet
