// Records that exist only as command arguments of the window: they are read,
// handed to one command body and dropped, so no service header owns them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/enums.hpp"

namespace shop {

// Read from the key "entryId".
struct GetSaleDetailInput {
    std::int64_t entry_id = 0;
    bool operator==(const GetSaleDetailInput&) const = default;
};

// The window's journal-entry detail request; the type name travels in reader
// messages exactly as the page has always seen it. Read from "entryId".
struct Journalentrydetailinput {
    std::int64_t entry_id = 0;
    bool operator==(const Journalentrydetailinput&) const = default;
};

struct NewAccountInput {
    std::string name;
    AccountType account_type = AccountType::Asset;
    std::optional<std::int64_t> parent_id;
    bool operator==(const NewAccountInput&) const = default;
};

// The token is a secret: it never appears in a reader message.
struct SaveSecondaryConfigInput {
    std::string primary_ip;
    std::uint16_t primary_port = 0;
    std::string device_token;
    bool operator==(const SaveSecondaryConfigInput&) const = default;
};

struct ReportErrorInput {
    std::string error_type;
    std::string message;
    std::optional<std::string> stack_trace;
    std::optional<std::string> context;
    bool operator==(const ReportErrorInput&) const = default;
};

struct SubmitBugReportInput {
    std::string description;
    std::optional<std::string> contact_info;
    bool operator==(const SubmitBugReportInput&) const = default;
};

// A workbook as Base 64 text (key "fileBase64") with the accounts its opening
// amounts post to.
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

}  // namespace shop
