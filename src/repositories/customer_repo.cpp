// CustomerRepo: the balance is written once, at creation, together with its
// opening entry; afterwards only the invoice postings change it, so an edit
// here never touches it.
#include "repositories/customer_repo.hpp"

#include <string>

#include <fmt/format.h>

#include "db/embedded_scripts.hpp"
#include "repositories/customer_lookups.hpp"
#include "repositories/invoice_lookups.hpp"
#include "repositories/manual_entry.hpp"
#include "repositories/page_window.hpp"

namespace shop {

namespace {

// Must list the columns in the order repositories::customer_from_row reads them, since it reads
// them by position.
constexpr std::string_view customer_columns =
    "id, name, phone, balance_cents, currency, guarantor_name, guarantor_phone";

// Unlike get_customer_detail, this tests the currency as soon as the row is read, so a customer
// with an unknown currency fails the read that holds it.
Result<Customer> customer_from_row(const db::Row& row) {
    auto stored = repositories::customer_from_row(row);
    if (!stored) return std::unexpected(stored.error());
    return repositories::customer_from_stored(*stored);
}

// Columns id, invoice_date, due_date, total_cents, status; the paid total is
// summed apart.
Result<CustomerInvoice> customer_invoice_from_row(const db::Row& row) {
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto invoice_date = row.text(1);
    if (!invoice_date) return std::unexpected(invoice_date.error());
    auto due_date = row.optional_text(2);
    if (!due_date) return std::unexpected(due_date.error());
    auto total = row.integer(3);
    if (!total) return std::unexpected(total.error());
    auto status = row.text(4);
    if (!status) return std::unexpected(status.error());
    // The paid amount starts at 0 and the credited amount keeps its default; get_customer_detail
    // fills both for each invoice after all rows are read.
    return CustomerInvoice{*id, std::move(*invoice_date), std::move(*due_date), *total, 0, std::move(*status)};
}

}  // namespace

Result<std::vector<Customer>> CustomerRepo::list_customers() {
    return connection_.with_connection([](db::Connection& connection) {
        return db::query_rows_sql(connection, fmt::format("SELECT {} FROM customers ORDER BY name", customer_columns),
                                  {}, customer_from_row);
    });
}

Result<std::optional<Customer>> CustomerRepo::get_customer(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) -> Result<std::optional<Customer>> {
        auto stored = repositories::query_customer(connection, id);
        if (!stored) return std::unexpected(stored.error());
        if (!*stored) return std::nullopt;
        auto customer = repositories::customer_from_stored(**stored);
        if (!customer) return std::unexpected(customer.error());
        return std::optional(std::move(*customer));
    });
}

Result<Page<Customer>> CustomerRepo::get_customer_page(const PageRequest& request) {
    // The window is checked before the connection is used, so a bad request fails without running
    // any query.
    auto window = repositories::page_window(request);
    if (!window) return std::unexpected(window.error());
    const auto clause = repositories::customer_page_clause(request.search);
    return connection_.with_connection([&](db::Connection& connection) -> Result<Page<Customer>> {
        // The count uses the same clause as the page query, so the total counts every matching
        // customer, not just the rows of this page.
        auto total = repositories::query_page_count(connection, "SELECT COUNT(*) FROM customers", clause);
        if (!total) return std::unexpected(total.error());

        // LIMIT and OFFSET take the parameter numbers that come after the clause's own, so they
        // must be appended to the values in this order, limit first.
        const std::size_t limit_parameter = clause.next_parameter();
        const std::string statement =
            fmt::format("SELECT {} FROM customers {} ORDER by name LIMIT ?{} OFFSET ?{}", customer_columns,
                        clause.text, limit_parameter, limit_parameter + 1);
        // This is a copy because the clause is const and the count query above also uses its
        // values.
        std::vector<db::SqlValue> values = clause.values;
        values.emplace_back(window->limit);
        values.emplace_back(window->offset);
        auto items = db::query_rows_sql(connection, statement, values, customer_from_row);
        if (!items) return std::unexpected(items.error());
        return Page<Customer>{std::move(*items), *total};
    });
}

Result<void> CustomerRepo::update_customer(const CustomerUpdate& update) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<void> {
        // An absent guarantor clears the stored one; an absent phone fails the
        // column's NOT NULL, as the stored phone is required.
        auto changed = connection.execute(
            "UPDATE customers SET name = ?1, phone = ?2, guarantor_name = ?3, guarantor_phone = ?4 WHERE id = ?5",
            {update.name, update.phone, update.guarantor_name, update.guarantor_phone, update.id});
        if (!changed) return std::unexpected(changed.error());
        // Zero changed rows means no row has that id, so it is reported as invalid input instead
        // of passing as success.
        if (*changed == 0) return invalid_input(fmt::format("no customer with id {}", update.id));
        return {};
    });
}

Result<std::int64_t> CustomerRepo::create_customer(const Customer& customer,
                                                   std::optional<std::int64_t> receivable_account_id,
                                                   std::optional<std::int64_t> offset_account_id,
                                                   std::int64_t created_by) {
    // One transaction holds the customer row and its opening entry, so a failed posting returns an
    // error from the transaction and the row is not committed with it.
    return connection_.with_transaction([&](db::Connection& connection) -> Result<std::int64_t> {
        auto inserted = connection.execute(
            "INSERT INTO customers (name, phone, balance_cents, currency, guarantor_name, guarantor_phone) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {customer.name, customer.phone, customer.balance_cents, to_text(customer.currency),
             customer.guarantor_name, customer.guarantor_phone});
        if (!inserted) return std::unexpected(inserted.error());
        // The id is read right after the insert, before insert_manual_entry adds rows of its own
        // that would change the last inserted rowid.
        const std::int64_t customer_id = connection.last_insert_rowid();

        // Without both accounts the balance is stored unposted; the service
        // refuses that call before it gets here.
        if (receivable_account_id && offset_account_id && customer.balance_cents >= 1) {
            // The entry is dated by the injected clock and moves the whole balance between the two
            // accounts. Only a balance of at least one cent is posted, so a zero or negative
            // balance is stored with no entry.
            auto posted = repositories::insert_manual_entry(
                connection, *clock_, fmt::format("Opening balance for '{}'", customer.name), created_by,
                two_lines(*receivable_account_id, *offset_account_id, customer.balance_cents));
            if (!posted) return std::unexpected(posted.error());
        }
        return customer_id;
    });
}

Result<std::optional<CustomerDetail>> CustomerRepo::get_customer_detail(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) -> Result<std::optional<CustomerDetail>> {
        auto stored = repositories::query_customer(connection, id);
        if (!stored) return std::unexpected(stored.error());
        if (!*stored) return std::nullopt;
        // The script's only parameter is the customer id, and its columns must match
        // customer_invoice_from_row.
        auto script = db::embedded_script("customer_repo_invoices");
        if (!script) return std::unexpected(script.error());
        auto invoices = db::query_rows_sql(connection, *script, {id}, customer_invoice_from_row);
        if (!invoices) return std::unexpected(invoices.error());
        // Each invoice costs two more queries, so a customer with 10 invoices needs 22 queries in
        // all, counting the customer and invoice reads.
        for (auto& invoice : *invoices) {
            auto paid = repositories::query_invoice_paid_total(connection, invoice.id);
            if (!paid) return std::unexpected(paid.error());
            invoice.amount_paid_cents = *paid;
            auto credits = repositories::query_invoice_credits(connection, invoice.id);
            if (!credits) return std::unexpected(credits.error());
            // Only the credited total is used from the credits lookup.
            invoice.amount_credited_cents = credits->credited_cents;
        }
        // The currency is tested after the invoices, so a failing invoice read
        // is the one reported.
        auto customer = repositories::customer_from_stored(**stored);
        if (!customer) return std::unexpected(customer.error());
        return std::optional(CustomerDetail{std::move(*customer), std::move(*invoices)});
    });
}

}  // namespace shop
