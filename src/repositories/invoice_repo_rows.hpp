// What the two halves of InvoiceRepo share: running its embedded statements,
// reading columns in order, the status re-check of every write, and the two
// reads that the postings repeat inside their transactions (an invoice's
// lines, what has been settled against it).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"
#include "db/sqlite.hpp"
#include "domain/document_rules.hpp"
#include "domain/error.hpp"
#include "domain/invoice_records.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::invoice_rows {

using repositories::execute_script;
using repositories::query_script_rows;
using repositories::read_columns;

// Holds a status re-read inside the transaction to what the action allows;
// the status as read when it does.
Result<InvoiceStatus> recheck_status(std::string_view stored, std::int64_t invoice_id, InvoiceAction action);

// In line order; empty for an invoice without lines or an unknown id.
Result<std::vector<InvoiceLine>> read_lines(db::Connection& connection, std::int64_t invoice_id);

// A credit note counts for the credit of the first line of its entry, which
// the credit-note posting makes the credit to the receivable.
Result<InvoiceSettlement> read_settlement(db::Connection& connection, std::int64_t invoice_id);

}  // namespace shop::invoice_rows
