// ReconciliationRepo: a notification pays for one thing only, so matching
// re-reads it inside the transaction that matches it and marks the sale.
#include "repositories/reconciliation_repo.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/embedded_scripts.hpp"
#include "repositories/page_clause.hpp"
#include "repositories/page_window.hpp"
#include "repositories/reconciliation_lookups.hpp"

namespace shop {

namespace {

// Columns src, id, date, amount, reference_number, is_reconciled.
Result<MobileMoneyTransaction> transaction_from_row(const db::Row& row) {
    // Each column is read in the order of the union's select list, and the first read that fails
    // is returned as is. The source text must name a MobileMoneySourceKind; any other text becomes
    // a repository error that quotes it.
    auto source_text = row.text(0);
    if (!source_text) return std::unexpected(source_text.error());
    auto kind = enum_from_text<MobileMoneySourceKind>(*source_text);
    if (!kind) return repository_error(fmt::format("unexpected reconciliation source: {}", *source_text));
    auto id = row.integer(1);
    if (!id) return std::unexpected(id.error());
    auto date = row.text(2);
    if (!date) return std::unexpected(date.error());
    auto amount = row.integer(3);
    if (!amount) return std::unexpected(amount.error());
    // The reference is the one column read as optional, so a NULL reference_number gives an empty
    // reference rather than an error.
    auto reference = row.optional_text(4);
    if (!reference) return std::unexpected(reference.error());
    auto reconciled = row.flag(5);
    if (!reconciled) return std::unexpected(reconciled.error());
    // Kind and id go together into the first member's braces as the transaction's source, and the
    // text values are moved out of their Results.
    return MobileMoneyTransaction{{*kind, *id}, std::move(*date), *amount, std::move(*reference), *reconciled};
}

// Columns id, amount_cents, sender_number, sms_timestamp, idempotency_key,
// matched_sale_id, received_at.
Result<SmsPaymentNotification> notification_from_row(const db::Row& row) {
    // The columns are read in the order listed above. matched_sale_id is the only optional read,
    // so a NULL there is accepted while a NULL in any other column fails the row.
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto amount = row.integer(1);
    if (!amount) return std::unexpected(amount.error());
    auto sender = row.text(2);
    if (!sender) return std::unexpected(sender.error());
    auto timestamp = row.text(3);
    if (!timestamp) return std::unexpected(timestamp.error());
    auto key = row.text(4);
    if (!key) return std::unexpected(key.error());
    auto matched_sale = row.optional_integer(5);
    if (!matched_sale) return std::unexpected(matched_sale.error());
    auto received_at = row.text(6);
    if (!received_at) return std::unexpected(received_at.error());
    // The last member has no column behind it and is always left empty here.
    return SmsPaymentNotification{*id,
                                  *amount,
                                  std::move(*sender),
                                  std::move(*timestamp),
                                  std::move(*key),
                                  *matched_sale,
                                  std::move(*received_at),
                                  std::nullopt};
}

// The only texts ever put into the mark statement as a table name.
std::string_view reconciled_table(MobileMoneySourceKind kind) {
    // Any kind other than Sale falls to "payments", so the table name formatted into the mark
    // statement is only ever one of these two fixed words.
    return kind == MobileMoneySourceKind::Sale ? "sales" : "payments";
}

// set_reconciled is shared by mark_reconciled and by match_sms_payment_to_sale, which calls it
// inside its transaction callback. Zero changed rows means the chosen table has no row with that
// id. That gives invalid input such as "no payments row with id 7", not success.
Result<void> set_reconciled(db::Connection& connection, const MobileMoneySource& source, bool reconciled) {
    const auto table = reconciled_table(source.kind);
    auto changed = connection.execute(fmt::format("UPDATE {} SET is_reconciled = ?1 WHERE id = ?2", table),
                                      {reconciled, source.id});
    if (!changed) return std::unexpected(changed.error());
    if (*changed == 0) return invalid_input(fmt::format("no {} row with id {}", table, source.id));
    return {};
}

// The return type is taken from query_rows_sql with the same reader, so callers get that
// function's Result of rows. The script is run with no bound values. A script name with no
// embedded script returns the lookup's error before any query runs.
template <typename Reader>
auto query_script_rows(db::Connection& connection, std::string_view name, Reader&& reader)
    -> decltype(db::query_rows_sql(connection, "", {}, reader)) {
    auto script = db::embedded_script(name);
    if (!script) return std::unexpected(script.error());
    return db::query_rows_sql(connection, *script, {}, reader);
}

// Pending notifications, then the search, then the day range. The end bound
// is a calendar date and received_at a date and time, so the end day is
// compared on received_at's date alone to keep that day whole.
repositories::PageClause pending_clause(const PageRequest& request) {
    // The pending condition is always first, so the WHERE text is never empty. Placeholder numbers
    // come from next_parameter before the values they name are added, which keeps each number
    // lined up with its value.
    repositories::PageClause clause;
    std::vector<std::string> conditions{"matched_type IS NULL"};
    if (request.search) {
        // The search uses two placeholders, number and number + 1, and binds the same pattern
        // twice. Only the first number comes from next_parameter. For example, amount_cents 25000
        // prints as "250.00", so a search for "250" matches it through the '%250%' pattern, as
        // does any sender number containing 250.
        const std::size_t number = clause.next_parameter();
        const std::string pattern = "%" + *request.search + "%";
        conditions.push_back(fmt::format(
            "(sender_number LIKE ?{} OR printf('%.2f', amount_cents / 100.0) LIKE ?{})", number, number + 1));
        clause.values.emplace_back(pattern);
        clause.values.emplace_back(pattern);
    }
    if (request.start_date) {
        // The start bound is compared on the full text. A bare date sorts before every time of
        // that same day, so the start day is included whole.
        conditions.push_back(fmt::format("received_at >= ?{}", clause.next_parameter()));
        clause.values.emplace_back(*request.start_date);
    }
    if (request.end_date) {
        conditions.push_back(fmt::format("substr(received_at, 1, 10) <= ?{}", clause.next_parameter()));
        clause.values.emplace_back(*request.end_date);
    }
    // Every condition must hold, so they are joined with AND.
    clause.text = fmt::format("WHERE {}", fmt::join(conditions, " AND "));
    return clause;
}

// The filter values, then the LIMIT and OFFSET of the window.
std::vector<db::SqlValue> page_values(const repositories::PageClause& clause,
                                      const repositories::PageWindow& window) {
    // The filter values come first and the LIMIT and OFFSET last. This matches the statements,
    // which number LIMIT and OFFSET after all of the clause's placeholders.
    std::vector<db::SqlValue> values = clause.values;
    values.emplace_back(window.limit);
    values.emplace_back(window.offset);
    return values;
}

}  // namespace

// The embedded script's own statement decides which rows come back and in what order. No filter or
// page applies here.
Result<std::vector<MobileMoneyTransaction>> ReconciliationRepo::list_mobile_money_transactions() {
    return connection_.with_connection([](db::Connection& connection) {
        return query_script_rows(connection, "reconciliation_repo_mobile_money", transaction_from_row);
    });
}

Result<Page<MobileMoneyTransaction>> ReconciliationRepo::get_mobile_money_transactions_page(
    const PageRequest& request) {
    // The window and the clause are built before a connection is taken, so a bad page request
    // fails without touching the database.
    auto window = repositories::page_window(request);
    if (!window) return std::unexpected(window.error());
    const auto clause = repositories::mobile_money_clause(request);
    return connection_.with_connection([&](db::Connection& connection) -> Result<Page<MobileMoneyTransaction>> {
        // The total is counted under the same request as the page, so it gives the number of
        // filtered rows across all pages, not just this one.
        auto total = repositories::query_mobile_money_count(connection, request);
        if (!total) return std::unexpected(total.error());
        const std::size_t limit_parameter = clause.next_parameter();
        // The union is wrapped as the subquery "combined" so the clause's conditions and the ORDER
        // BY can use its aliased columns. Descending src puts 'sale' before 'payment' on the same
        // date, and descending id then breaks any remaining tie. That keeps the order fixed from
        // one page to the next.
        const std::string statement = fmt::format(
            "SELECT src, id, tx_date, tx_amount, tx_reference, is_reconciled FROM ({}) combined\n    {} "
            "ORDER BY tx_date DESC, src DESC, id DESC LIMIT ?{} OFFSET ?{}",
            repositories::mobile_money_union, clause.text, limit_parameter, limit_parameter + 1);
        auto items = db::query_rows_sql(connection, statement, page_values(clause, *window), transaction_from_row);
        if (!items) return std::unexpected(items.error());
        return Page<MobileMoneyTransaction>{std::move(*items), *total};
    });
}

// This is a single update without a transaction. An id the chosen table lacks comes back as
// invalid input, not as success.
Result<void> ReconciliationRepo::mark_reconciled(const MobileMoneySource& source, bool reconciled) {
    return connection_.with_connection(
        [&](db::Connection& connection) { return set_reconciled(connection, source, reconciled); });
}

Result<std::int64_t> ReconciliationRepo::record_sms_payment(const NewSmsPaymentNotification& notification) {
    // A conflicting key inserts nothing and is not an error. Either way the id is then read back
    // by key, so a first post and a repeat both return the stored notification's id. received_at
    // comes from the injected clock, not from the message.
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::int64_t> {
        // A repeat of a key keeps the first notification's values untouched.
        // The 48-hour window of payment candidates counts from received_at.
        auto inserted = connection.execute(
            "INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, idempotency_key, "
            "received_at)\n"
            "    VALUES (?1, ?2, ?3, ?4, ?5)\n"
            "    ON CONFLICT(idempotency_key) DO NOTHING",
            {notification.amount_cents, notification.sender_number, notification.sms_timestamp,
             notification.idempotency_key, clock_->now_utc_datetime()});
        if (!inserted) return std::unexpected(inserted.error());
        return repositories::query_notification_id_by_key(connection, notification.idempotency_key);
    });
}

Result<std::vector<SmsPaymentNotification>> ReconciliationRepo::list_pending_sms_payments() {
    return connection_.with_connection([](db::Connection& connection) {
        return query_script_rows(connection, "reconciliation_repo_pending", notification_from_row);
    });
}

// An unknown id becomes an empty optional, so callers can tell a missing notification from one
// that is unmatched. Errors other than no-rows are passed on unchanged.
Result<std::optional<bool>> ReconciliationRepo::is_notification_matched(std::int64_t notification_id) {
    return connection_.with_connection([notification_id](db::Connection& connection) -> Result<std::optional<bool>> {
        auto matched = repositories::query_notification_is_matched(connection, notification_id);
        if (matched) return std::optional(*matched);
        if (db::is_no_rows(matched.error())) return std::nullopt;
        return std::unexpected(matched.error());
    });
}

Result<void> ReconciliationRepo::match_sms_payment_to_sale(std::int64_t notification_id, std::int64_t sale_id) {
    // The matched check, the update and the sale's reconciled mark all run in one transaction
    // callback. The check therefore reads the row that the update then writes, and a failure at
    // any step is returned from that callback.
    return connection_.with_transaction([&](db::Connection& connection) -> Result<void> {
        auto matched = repositories::query_notification_is_matched(connection, notification_id);
        if (!matched) {
            if (db::is_no_rows(matched.error())) {
                return invalid_input(fmt::format("no notification with id {}", notification_id));
            }
            return std::unexpected(matched.error());
        }
        // Matching again would take the notification away from the sale or
        // invoice payment it already paid for.
        if (*matched) {
            return invalid_input(fmt::format("notification {} has already been matched to something", notification_id));
        }
        // A sale id with no sale fails here on the foreign key.
        auto changed = connection.execute(
            "UPDATE sms_payment_notifications SET matched_sale_id = ?1, matched_type = 'sale', matched_id = ?1 "
            "WHERE id = ?2",
            {sale_id, notification_id});
        if (!changed) return std::unexpected(changed.error());
        // Zero changed rows means the notification vanished between the check and the update, and
        // that is reported the same way as an unknown id.
        if (*changed == 0) return invalid_input(fmt::format("no notification with id {}", notification_id));
        // The sale is marked reconciled in the same callback. A sale id with no sales row ends as
        // invalid input from set_reconciled.
        return set_reconciled(connection, MobileMoneySource{MobileMoneySourceKind::Sale, sale_id}, true);
    });
}

Result<Page<SmsPaymentNotification>> ReconciliationRepo::get_pending_sms_payments_page(const PageRequest& request) {
    // As with the mobile-money page, the window is checked before the connection is taken. The
    // count and the page share one clause, and newest received_at first with id as the tie-break
    // keeps pages stable.
    auto window = repositories::page_window(request);
    if (!window) return std::unexpected(window.error());
    const auto clause = pending_clause(request);
    return connection_.with_connection([&](db::Connection& connection) -> Result<Page<SmsPaymentNotification>> {
        auto total = repositories::query_page_count(connection, "SELECT COUNT(*) FROM sms_payment_notifications",
                                                    clause);
        if (!total) return std::unexpected(total.error());
        const std::size_t limit_parameter = clause.next_parameter();
        const std::string statement = fmt::format(
            "SELECT id, amount_cents, sender_number, sms_timestamp, idempotency_key, matched_sale_id, received_at\n"
            "FROM sms_payment_notifications {}\n    ORDER BY received_at DESC, id DESC LIMIT ?{} OFFSET ?{}",
            clause.text, limit_parameter, limit_parameter + 1);
        auto items = db::query_rows_sql(connection, statement, page_values(clause, *window), notification_from_row);
        if (!items) return std::unexpected(items.error());
        return Page<SmsPaymentNotification>{std::move(*items), *total};
    });
}

}  // namespace shop
