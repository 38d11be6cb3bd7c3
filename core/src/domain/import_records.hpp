// Records of the spreadsheet imports: a workbook as the window sends it, with
// the accounts its opening amounts post to, and what the import made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop {

// The workbook as Base 64 text (key "fileBase64").
struct ImportProductsBytesInput {
    std::string file_base64;
    std::int64_t created_by = 0;
    std::optional<std::int64_t> inventory_account_id;
    std::optional<std::int64_t> offset_account_id;
    bool operator==(const ImportProductsBytesInput&) const = default;
};

struct ImportCustomersBytesInput {
    std::string file_base64;
    std::int64_t created_by = 0;
    std::optional<std::int64_t> ar_account_id;
    std::optional<std::int64_t> offset_account_id;
    bool operator==(const ImportCustomersBytesInput&) const = default;
};

struct ImportSuppliersBytesInput {
    std::string file_base64;
    std::int64_t created_by = 0;
    std::optional<std::int64_t> ap_account_id;
    std::optional<std::int64_t> offset_account_id;
    bool operator==(const ImportSuppliersBytesInput&) const = default;
};

struct ImportSkippedRow {
    std::uint64_t row_number = 0;  // the sheet row as the import numbers it
    std::string name;
    bool operator==(const ImportSkippedRow&) const = default;
};

struct ImportRowError {
    std::uint64_t row_number = 0;
    std::string reason;
    bool operator==(const ImportRowError&) const = default;
};

struct ImportResult {
    std::uint64_t imported_count = 0;
    std::vector<ImportSkippedRow> skipped_duplicates;
    std::vector<ImportRowError> errors;
    bool operator==(const ImportResult&) const = default;
};

}  // namespace shop
