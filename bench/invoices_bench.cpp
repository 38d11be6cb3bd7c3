// Times the reads of the invoice screens through InvoiceRepo on a shop of
// 20,000 invoices for 2,000 customers, with their sending entries, payments,
// credit notes and 10,000 payment notifications: the invoice page with a
// status filter and a search, the list's 5-second poll, one invoice's detail,
// the receivables aging and one invoice's payment candidates. Each figure is
// the median of repeated calls.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "repositories/invoice_repo.hpp"

namespace {

using namespace shop;
using Stopwatch = std::chrono::steady_clock;

// Each customer gets invoice_count / customer_count = 10 invoices, because customer ids cycle.
constexpr int customer_count = 2'000;
constexpr int invoice_count = 20'000;
constexpr int product_count = 500;
constexpr int notification_count = 10'000;
// With 50 sorted times, median_ms returns index 25, the upper of the two middle values.
constexpr int repeats = 50;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "invoices_bench: %s\n", what.c_str());
    std::exit(1);
}

template <typename T>
T must(Result<T> result, const char* what) {
    if (!result) fail(fmt::format("{}: {}", what, result.error().message));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A prepared insert run once per row.
class Inserter {
public:
    // The statement is prepared once, here; a failed prepare exits the process.
    Inserter(db::Connection& connection, std::string_view sql)
        : connection_(connection), statement_(must(db::Statement::prepare(connection, sql), "prepare")) {}

    // Returns the rowid just inserted, which the seed uses to link child rows. The reset lets the
    // same statement take the next row.
    std::int64_t insert(std::initializer_list<db::SqlValue> values) {
        must(statement_.bind_all(values), "bind");
        must(statement_.step(), "insert");
        must(statement_.reset(), "reset");
        return connection_.last_insert_rowid();
    }

private:
    db::Connection& connection_;
    db::Statement statement_;
};

// Example: offset 59 gives day 60, which leaves 29 after January and 1 after February's 28 days in
// 2023, so the result is "2023-03-01". The largest offset used, 569, gives "2024-07-23".
std::string day(int offset) {
    // 2023-01-01 plus offset days, without a calendar library.
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2023;
    int month = 0;
    int day_of_month = 1 + offset;
    for (;;) {
        const bool leap = year % 4 == 0;
        const int in_month = month_days[month] + (month == 1 && leap ? 1 : 0);
        if (day_of_month <= in_month) break;
        day_of_month -= in_month;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    return fmt::format("{:04}-{:02}-{:02}", year, month + 1, day_of_month);
}

// Every row in one transaction. Statuses: a tenth drafts, a twentieth void, a
// quarter paid in one or two payments, the rest sent, a third of those part
// paid and every tenth credited on one line.
void seed(db::Connection& connection) {
    // Any failure below exits through must before COMMIT is reached.
    must(connection.execute_batch("BEGIN"), "begin seed");
    must(connection.execute("INSERT INTO accounts (name, type) VALUES ('Receivable', 'asset')"), "account");
    // The three account ids are taken from the inserts, so the journal lines below never depend on
    // fixed ids.
    const std::int64_t ar = connection.last_insert_rowid();
    must(connection.execute("INSERT INTO accounts (name, type) VALUES ('Sales', 'income')"), "account");
    const std::int64_t revenue = connection.last_insert_rowid();
    must(connection.execute("INSERT INTO accounts (name, type) VALUES ('Cash', 'asset')"), "account");
    const std::int64_t cash = connection.last_insert_rowid();

    Inserter customer(connection, "INSERT INTO customers (name, phone) VALUES (?1, ?2)");
    for (int i = 1; i <= customer_count; ++i) {
        // For example, i = 1234 gives the phone "061-001 1234".
        customer.insert({fmt::format("Customer {}", i), fmt::format("061-{:03} {:04}", i / 1000, i % 10000)});
    }
    Inserter product(connection,
                     "INSERT INTO products (sku, name, price_cents, cost_cents, stock_qty) "
                     "VALUES (?1, ?2, ?3, ?4, 1000000)");
    for (int i = 1; i <= product_count; ++i) {
        // Price 500 + id and cost 200 + id are the same values the invoice items compute from the
        // product id.
        product.insert({fmt::format("SKU-{:04}", i), fmt::format("Product {}", i), 500 + i, 200 + i});
    }

    Inserter invoice(connection,
                     "INSERT INTO invoices (customer_id, invoice_date, due_date, total_cents, currency, status) "
                     "VALUES (?1, ?2, ?3, ?4, 'USD', ?5)");
    Inserter item(connection,
                  "INSERT INTO invoice_items (invoice_id, product_id, description, qty, unit_price_cents, "
                  "line_total_cents, cost_cents) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    Inserter entry(connection,
                   "INSERT INTO journal_entries (entry_date, memo, currency, source_type, source_id, created_by) "
                   "VALUES (?1, ?2, 'USD', ?3, ?4, 1)");
    Inserter line(
        connection,
        "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (?1, ?2, ?3, ?4)");
    Inserter payment(
        connection,
        "INSERT INTO payments (payment_date, amount_cents, currency, method, invoice_id, journal_entry_id) "
        "VALUES (?1, ?2, 'USD', ?3, ?4, ?5)");
    Inserter note(connection,
                  "INSERT INTO credit_notes (invoice_id, credit_date, reason, journal_entry_id, created_by) "
                  "VALUES (?1, ?2, 'returned', ?3, 1)");
    Inserter note_item(connection,
                       "INSERT INTO credit_note_items (credit_note_id, invoice_item_id, qty) VALUES (?1, ?2, 1)");

    for (int i = 0; i < invoice_count; ++i) {
        const std::int64_t customer_id = i % customer_count + 1;
        // Invoice dates cycle over 540 days from 2023-01-01. Each due date is 30 days after its
        // invoice date.
        const std::string date = day(i % 540);
        const std::string due = day(i % 540 + 30);
        // The tests run in order, so the first one that matches wins. Examples: i = 0 is a draft,
        // 1 is void, 2 is paid, 3 is sent, 10 is a draft and 21 is void.
        const char* status = i % 10 == 0 ? "draft" : i % 20 == 1 ? "void" : i % 4 == 2 ? "paid" : "sent";
        std::int64_t total = 0;
        // The total is written as 0 here and set once the three items are summed.
        const std::int64_t invoice_id = invoice.insert({customer_id, date, due, 0, status});
        std::int64_t first_item = 0;
        for (int n = 0; n < 3; ++n) {
            // Product ids cycle through 1..500 across the invoices, and quantities cycle through
            // 1..4.
            const std::int64_t product_id = (i * 3 + n) % product_count + 1;
            const std::int64_t price = 500 + product_id;
            const std::int64_t qty = 1 + (i + n) % 4;
            const std::int64_t item_id = item.insert({invoice_id, product_id, fmt::format("Product {}", product_id),
                                                      qty, price, qty * price, 200 + product_id});
            // The first item's id is kept for the credit note line below.
            if (n == 0) first_item = item_id;
            total += qty * price;
        }
        must(connection.execute("UPDATE invoices SET total_cents = ?1 WHERE id = ?2", {total, invoice_id}), "total");
        // Drafts get no journal entry, payment or credit note.
        if (std::string_view(status) == "draft") continue;

        // The sending entry debits the receivable and credits sales, both by the invoice total.
        const std::int64_t sent =
            entry.insert({date, fmt::format("Invoice #{} sent", invoice_id), "invoice", invoice_id});
        line.insert({sent, ar, total, 0});
        line.insert({sent, revenue, 0, total});
        must(connection.execute("UPDATE invoices SET journal_entry_id = ?1 WHERE id = ?2", {sent, invoice_id}), "link");

        // Each payment posts an entry that debits cash and credits the receivable. The payment row
        // links both to the invoice and to that entry. The method alternates with the parity of i.
        const auto pay = [&](std::int64_t amount, const std::string& on) {
            const std::int64_t paid =
                entry.insert({on, fmt::format("Payment for invoice #{}", invoice_id), "payment", invoice_id});
            line.insert({paid, cash, amount, 0});
            line.insert({paid, ar, 0, amount});
            payment.insert({on, amount, i % 2 ? "cash" : "mobile_money", invoice_id, paid});
        };
        if (std::string_view(status) == "paid") {
            // The second half takes the remainder, so the two payments sum to the total exactly;
            // for example, 1001 splits into 500 and 501.
            pay(total / 2, due);
            pay(total - total / 2, due);
        } else if (std::string_view(status) == "sent") {
            if (i % 3 == 0) pay(total / 3, due);
            if (i % 10 == 3) {
                // Each credit note takes 500 cents off the receivable, against one unit of the
                // invoice's first item.
                const std::int64_t credited = 500;
                const std::int64_t noted = entry.insert(
                    {due, fmt::format("Credit note against invoice #{}", invoice_id), "invoice", invoice_id});
                line.insert({noted, ar, 0, credited});
                line.insert({noted, revenue, credited, 0});
                const std::int64_t note_id = note.insert({invoice_id, due, noted});
                note_item.insert({note_id, first_item});
            }
        }
    }
    // What each customer owes follows from the entries on the receivable.
    must(connection.execute_batch(
             "UPDATE customers SET balance_cents = COALESCE((SELECT SUM(iv.total_cents) FROM invoices iv "
             "WHERE iv.customer_id = customers.id AND iv.status IN ('sent', 'paid')), 0) "
             "- COALESCE((SELECT SUM(p.amount_cents) FROM payments p JOIN invoices iv ON iv.id = p.invoice_id "
             "WHERE iv.customer_id = customers.id), 0)"),
         "balances");

    // received_at is set back 0..199 hours from now through the SQLite datetime modifier. Every
    // notification carries the same sms_timestamp.
    Inserter notification(connection,
                          "INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, "
                          "idempotency_key, received_at, matched_type, matched_id) "
                          "VALUES (?1, ?2, ?3, ?4, datetime('now', ?5), ?6, ?7)");
    for (int i = 0; i < notification_count; ++i) {
        // Seven of every ten are matched, to an invoice payment with id i; the rest keep both
        // match columns null.
        const bool matched = i % 10 < 7;
        // Amounts cycle over 1000..5999. The sender's middle digits are i % 2000 / 1000, so they
        // are only 000 or 001.
        notification.insert({std::int64_t{1000 + i % 5000}, fmt::format("061{:03}{:04}", i % 2000 / 1000, i % 2000),
                             "2024-05-01 10:00", fmt::format("key-{}", i), fmt::format("-{} hours", i % 200),
                             matched ? db::SqlValue("invoice_payment") : db::SqlValue(nullptr),
                             matched ? db::SqlValue(std::int64_t{i}) : db::SqlValue(nullptr)});
    }
    must(connection.execute_batch("COMMIT"), "commit seed");
}

template <typename Call>
double median_ms(Call&& call) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Stopwatch::now();
        // The result is thrown away. A failure exits through must rather than being timed as a
        // fast call.
        call();
        times.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    // The process id in the name keeps runs started at the same time from sharing a folder.
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("invoices-bench-{}", ::getpid());
    std::filesystem::create_directories(folder);
    int status = 0;
    {
        db::SharedConnection shared(must(db::open_database(folder / "shop.sqlite"), "open"));
        // Seeding runs directly on the shared connection. seed exits the process on any failure,
        // so nothing is returned here.
        shared.with_connection([](db::Connection& connection) { seed(connection); });
        InvoiceRepo repo(shared, std::make_shared<SystemClock>());

        PageRequest filtered;
        filtered.page = 2;
        filtered.page_size = 50;
        filtered.search = "Customer 1";
        filtered.filters = std::vector<FilterPair>{{"status", "sent"}};
        PageRequest first;
        first.page = 1;
        first.page_size = 20;
        PageRequest poll;
        poll.page = 1;
        poll.page_size = 1;
        // At 20 rows a page, page 1000 starts after row 19,980, at the far end of 20,000 invoices.
        PageRequest deep;
        deep.page = 1'000;
        deep.page_size = 20;
        // This is the fourth invoice seeded, i = 3: not a draft, void or paid, so it is sent; i %
        // 3 == 0 gives a one-third payment, and i % 10 == 3 gives a credit note.
        const std::int64_t busy_invoice = 4;  // sent, part paid, credited

        // Untimed calls first, whose results show that the seeded data reads back before any
        // timing starts.
        const auto page = must(repo.get_invoice_page(filtered), "page");
        const auto detail = must(repo.get_invoice_detail(busy_invoice), "detail");
        const auto aging = must(repo.get_ar_aging("2024-06-30"), "aging");
        // Amount 1007 belongs to i = 7 and i = 5007, and both of those notifications are left
        // unmatched.
        const auto candidates = must(repo.get_invoice_payment_candidates(busy_invoice, 1007), "candidates");
        // A failed check only sets the exit status; the timings still run and print.
        if (page.items.empty() || !detail || aging.empty()) {
            std::fprintf(stderr, "invoices_bench: the seeded shop reads back empty\n");
            status = 1;
        }

        fmt::print("invoice_page_status_search: {:.3f} ms\n",
                   median_ms([&] { must(repo.get_invoice_page(filtered), "page"); }));
        fmt::print("invoice_page_1: {:.3f} ms\n", median_ms([&] { must(repo.get_invoice_page(first), "page 1"); }));
        fmt::print("invoice_page_poll: {:.3f} ms\n", median_ms([&] { must(repo.get_invoice_page(poll), "poll"); }));
        fmt::print("invoice_page_1000: {:.3f} ms\n", median_ms([&] { must(repo.get_invoice_page(deep), "page 1000"); }));
        fmt::print("invoice_detail: {:.3f} ms\n",
                   median_ms([&] { must(repo.get_invoice_detail(busy_invoice), "detail"); }));
        fmt::print("ar_aging: {:.3f} ms\n", median_ms([&] { must(repo.get_ar_aging("2024-06-30"), "aging"); }));
        fmt::print("payment_candidates: {:.3f} ms\n",
                   median_ms([&] { must(repo.get_invoice_payment_candidates(busy_invoice, 1007), "candidates"); }));
        fmt::print("page_matches: {} invoices\n", page.total_count);
        fmt::print("aging_rows: {} customers\n", aging.size());
        fmt::print("candidate_rows: {} notifications\n", candidates.size());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
