// The JSON form of every record a command replies with, and the reply frame
// that turns a command body's outcome into the one text handed back to the
// window or to another terminal. The local-network replies use the same
// writers: their text is the same as the window's.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/backup_records.hpp"
#include "domain/device_records.hpp"
#include "domain/diagnostic_records.hpp"
#include "domain/error.hpp"
#include "domain/import_records.hpp"
#include "domain/invoice_records.hpp"
#include "domain/journal_records.hpp"
#include "domain/party_records.hpp"
#include "domain/product_records.hpp"
#include "domain/purchase_order_records.hpp"
#include "domain/reconciliation_records.hpp"
#include "domain/records.hpp"
#include "domain/sale_records.hpp"
#include "domain/text.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace shop {

// Staff, accounts, devices and the mobile-money source tag.
void write_json(json::Writer& w, const User& user);
void write_json(json::Writer& w, const Account& account);
void write_json(json::Writer& w, const AuthorizedDevice& device);
void write_json(json::Writer& w, const MobileMoneySource& source);

// Reply-only records.
void write_json(json::Writer& w, const HealthCheckIssue& issue);
void write_json(json::Writer& w, const HealthCheckReport& report);
void write_json(json::Writer& w, const BackupInfo& backup);
void write_json(json::Writer& w, const PairResponse& response);
void write_json(json::Writer& w, const DebugLogEntry& entry);
void write_json(json::Writer& w, const ImportSkippedRow& row);
void write_json(json::Writer& w, const ImportRowError& row);
void write_json(json::Writer& w, const ImportResult& result);

// Sales and refunds.
void write_json(json::Writer& w, const SaleDetailItem& item);
void write_json(json::Writer& w, const RefundItem& item);
void write_json(json::Writer& w, const Refund& refund);
void write_json(json::Writer& w, const SaleDetail& sale);
void write_json(json::Writer& w, const SaleSummary& sale);

// Invoices.
void write_json(json::Writer& w, const InvoiceLine& line);
void write_json(json::Writer& w, const Payment& payment);
void write_json(json::Writer& w, const CreditNoteItem& item);
void write_json(json::Writer& w, const CreditNote& note);
void write_json(json::Writer& w, const InvoiceDetail& invoice);
void write_json(json::Writer& w, const InvoiceSummary& invoice);
void write_json(json::Writer& w, const Invoice& invoice);
void write_json(json::Writer& w, const ArAgingRow& row);

// Purchasing.
void write_json(json::Writer& w, const PurchaseOrderItem& item);
void write_json(json::Writer& w, const PurchaseOrderReturnItem& item);
void write_json(json::Writer& w, const PurchaseOrderReturn& order_return);
void write_json(json::Writer& w, const PurchaseOrderDetail& order);
void write_json(json::Writer& w, const PurchaseOrder& order);

// Catalogue, stock and parties.
void write_json(json::Writer& w, const Product& product);
void write_json(json::Writer& w, const StockMovement& movement);
void write_json(json::Writer& w, const Customer& customer);
void write_json(json::Writer& w, const CustomerInvoice& invoice);
void write_json(json::Writer& w, const CustomerDetail& detail);
void write_json(json::Writer& w, const Supplier& supplier);

// Payment notifications and reconciliation.
void write_json(json::Writer& w, const SmsPaymentNotification& notification);
void write_json(json::Writer& w, const MobileMoneyTransaction& transaction);

// The journal and the statements.
void write_json(json::Writer& w, const JournalEntryDetailLine& line);
void write_json(json::Writer& w, const JournalEntryDetail& entry);
void write_json(json::Writer& w, const JournalEntryPageItem& entry);
void write_json(json::Writer& w, const JournalEntrySummary& entry);
void write_json(json::Writer& w, const AccountLedgerLine& line);
void write_json(json::Writer& w, const TrialBalanceRow& row);
void write_json(json::Writer& w, const AccountBalance& line);
void write_json(json::Writer& w, const BalanceSheet& sheet);
void write_json(json::Writer& w, const AccountAmount& line);
void write_json(json::Writer& w, const IncomeStatement& statement);
void write_json(json::Writer& w, const EquityStatement& statement);
void write_json(json::Writer& w, const CashFlowBySource& line);
void write_json(json::Writer& w, const CashFlowStatement& statement);

void write_json(json::Writer& w, const AppSettings& settings);

// Values for the request bodies sent to the vendor's server. A debug-log
// entry is an object value there, so its keys come out in byte order (level,
// message, seq, source), unlike the reply's declared order. A report carries
// neither its id nor its creation time.
json::Value debug_log_entry_value(const DebugLogEntry& entry);
json::Value debug_log_value(const std::vector<DebugLogEntry>& entries);
json::Value error_report_payload(const ErrorReport& report);
json::Value error_report_payloads(const std::vector<ErrorReport>& reports);

// Every paged list, whatever its rows: "items" first, then "total_count".
template <typename T>
void write_json(json::Writer& w, const Page<T>& page) {
    w.begin_object().field("items", page.items).field("total_count", page.total_count).end_object();
}

}  // namespace shop

namespace shop::json {

// What a command hands back to its channel, exactly once. On success `text`
// is the reply's JSON text; on failure it is the error's own text, which the
// channel delivers as a JSON string (json::quote) so the page always sees a
// plain string.
struct Reply {
    bool ok = true;
    std::string text;
    bool operator==(const Reply&) const = default;
};

inline Reply success_reply(std::string json_text) { return {true, std::move(json_text)}; }
// An error text may carry bytes from outside (a name, a stored text); the
// page and the JSON it is sent in take only valid UTF-8.
inline Reply failure_reply(std::string message) {
    if (!first_invalid_utf8(message)) return {false, std::move(message)};
    return {false, replace_invalid_utf8(message)};
}

// The failure as the JSON string value a channel sends in place of a reply.
inline std::string failure_json(const Reply& reply) { return quote(reply.text); }

namespace detail {

inline std::string failure_text(const CoreError& error) { return error.display(); }
inline std::string failure_text(std::string message) { return message; }

}  // namespace detail

// The reply frame: a failure becomes its display text, a command without a
// result and a lookup that found nothing reply null, and a record is written
// by its writer into one fresh text.
template <typename T, typename E>
Reply to_ipc_reply(const std::expected<T, E>& outcome) {
    if (!outcome) return failure_reply(detail::failure_text(outcome.error()));
    if constexpr (std::is_void_v<T>) {
        return success_reply("null");
    } else {
        return success_reply(to_json_text(*outcome));
    }
}

}  // namespace shop::json
