// The invoice lookups against a small shop on a fresh database: what each
// finds, what a missing row gives, stored texts outside their sets, and the
// invoice list's clause and count.
#include "repositories/invoice_lookups.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/transaction.hpp"
#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using InvoiceLookupTest = LookupTest;

TEST_F(InvoiceLookupTest, LookupsOfARowThatMustExist) {
    // Each entry names a lookup, runs it on a row the shop holds, gives the text that row must
    // show, and runs the same lookup on a row the shop lacks (id 404). The shared helper checks
    // both runs, so a lookup that only works on present rows still fails here.
    expect_must_exist(connection_, {
        {"invoice status", [](auto& c) { return shown(query_invoice_status(c, 2)); }, "sent",
         [](auto& c) { return shown(query_invoice_status(c, 404)); }},
        {"invoice status, customer and total",
         [](auto& c) { return shown(query_invoice_status_customer_total(c, 2)); }, "sent customer 2 total 11800",
         [](auto& c) { return shown(query_invoice_status_customer_total(c, 404)); }},
        {"invoice customer and total", [](auto& c) { return shown(query_invoice_customer_total(c, 1)); },
         "customer 1 total 3000", [](auto& c) { return shown(query_invoice_customer_total(c, 404)); }},
        {"invoice customer", [](auto& c) { return shown(query_invoice_customer_id(c, 2)); }, "2",
         [](auto& c) { return shown(query_invoice_customer_id(c, 404)); }},
        {"invoice line of its own invoice", [](auto& c) { return shown(query_invoice_item_quantities(c, 2, 2)); },
         "qty 4 credited 1",
         // The line exists, but on invoice 2.
         [](auto& c) { return shown(query_invoice_item_quantities(c, 2, 1)); }},
    });
}

// Three cases for the sum of an invoice's payments: one with payments, one without, one absent,
// and then a read made inside an open transaction that is rolled back afterwards.
TEST_F(InvoiceLookupTest, PaidTotalIsZeroWithoutPaymentsAndSeesTheCallersOwnInsert) {
    // Invoice 2's stored payments add up to 6800 of its 11800 total.
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 2)), "6800");
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 1)), "0");
    // An invoice with no payments and an id with no invoice both sum to 0. Neither gives a
    // missing-row error.
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 404)), "0");

    std::string inside;
    // with_transaction runs the lambda inside a transaction on connection_ and undoes it when the
    // lambda returns an error. rolled_back holds that returned error.
    auto rolled_back = db::with_transaction(connection_, [&](db::Connection& c) -> Result<void> {
        auto inserted = c.execute(
            "INSERT INTO payments (payment_date, amount_cents, method, invoice_id) VALUES ('2024-05-20', 100, "
            "'cash', 2)");
        // A failed insert ends the transaction with its own error and leaves inside empty, so the
        // check on inside below fails visibly.
        if (!inserted) return std::unexpected(inserted.error());
        // The read goes through c, the connection inside the transaction, so it sees the
        // uncommitted 100: 6800 + 100 = 6900.
        inside = shown(query_invoice_paid_total(c, 2));
        // The error is returned deliberately so that the insert is rolled back. The outer read
        // below must then see 6800 again.
        return repository_error("undo");
    });
    ASSERT_FALSE(rolled_back);
    EXPECT_EQ(inside, "6900");
    EXPECT_EQ(shown(query_invoice_paid_total(connection_, 2)), "6800");
}

// Payments written behind the services may sum past 64 bits: the paid total
// is exact up to 2^63 - 1 and refused by its invoice beyond.
TEST_F(InvoiceLookupTest, PaidTotalPastSixtyFourBitsIsRefusedByItsInvoice) {
    // One round per case: the payments placed on invoice 1, and the text both the lookup and the
    // detail header must give.
    struct Case {
        const char* name;
        const char* payments;  // on invoice 1
        const char* expected;
    };
    // 2^62 + (2^62 − 1) is exactly 2^63 − 1, the largest signed 64-bit value, so it is shown as
    // is. 2^62 + 2^62 is one more than that and is refused with a message naming invoice 1.
    const Case cases[] = {
        {"2^62 and 2^62 - 1", "(4611686018427387904), (4611686018427387903)", "9223372036854775807"},
        {"2^62 twice", "(4611686018427387904), (4611686018427387904)",
         "error: the amount paid on invoice 1 is too large to show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first clears invoice 1's payments and then inserts one cash payment per value
        // in c.payments. SQLite names the only column of a VALUES list column1.
        db::testing::exec(connection_, fmt::format("DELETE FROM payments WHERE invoice_id = 1;"
                                                   "INSERT INTO payments (amount_cents, method, invoice_id) "
                                                   "SELECT column1, 'cash', 1 FROM (VALUES {})",
                                                   c.payments));
        EXPECT_EQ(shown(query_invoice_paid_total(connection_, 1)), c.expected);
        // The detail header carries its own paid total. It must agree with the lookup: the number
        // when it fits, and the same refusal text when it does not.
        auto header = query_invoice_detail_header(connection_, 1);
        EXPECT_EQ(header ? std::to_string((*header)->amount_paid_cents) : "error: " + header.error().message,
                  c.expected);
    }
}

// Invoice 2 is part paid (6800 of 11800). Each credit note takes off the
// receivable what the first line of its entry credits; a note without an
// entry still counts as a note. The detail header carries both totals, so the
// invoice's balance is 11800 - 6800 - credited.
TEST_F(InvoiceLookupTest, CreditedTotalIsWhatEachNotesEntryTookOffTheReceivable) {
    db::testing::exec(connection_, R"sql(
        INSERT INTO accounts (id, name, type) VALUES (900, 'Receivable', 'asset'), (901, 'Sales', 'income');
    )sql");
    // One note per amount; NULL for a note without an entry.
    const auto add_note = [&](const std::string& amount) {
        // "NULL" is pasted into the SQL unchanged, so such a note is stored with no journal entry.
        std::string entry = "NULL";
        if (amount != "NULL") {
            // The entry's first line credits the receivable (900) by the amount, and its second
            // debits sales (901). The first line refers to its entry by last_insert_rowid(). The
            // second uses MAX(id) instead, because by then last_insert_rowid() points at the line
            // just inserted.
            db::testing::exec(connection_, fmt::format("INSERT INTO journal_entries (entry_date, source_type, source_id) "
                                                       "VALUES ('2024-05-20', 'invoice', 2);"
                                                       "INSERT INTO journal_lines (entry_id, account_id, credit_cents) "
                                                       "VALUES (last_insert_rowid(), 900, {0});"
                                                       "INSERT INTO journal_lines (entry_id, account_id, debit_cents) "
                                                       "VALUES ((SELECT MAX(id) FROM journal_entries), 901, {0});",
                                                       amount));
            // The note inserted below links to that newest entry.
            entry = "(SELECT MAX(id) FROM journal_entries)";
        }
        db::testing::exec(connection_, fmt::format("INSERT INTO credit_notes (invoice_id, credit_date, "
                                                   "journal_entry_id, created_by) VALUES (2, '2024-05-20', {}, 50)",
                                                   entry));
    };
    // notes lists one amount per note in insertion order. credits is the lookup's text, and header
    // is what the detail header shows for paid and credited.
    struct Case {
        const char* name;
        std::vector<std::string> notes;
        const char* credits;
        const char* header;  // paid and credited on the detail header
    };
    // Worked sums: 1500 + 2000 = 3500 over three notes, where the note without an entry is counted
    // but adds nothing. (2^62 − 1) + 2^62 still fits in 64 bits. Two 2^62 do not, and the header
    // then refuses with the lookup's own message.
    const Case cases[] = {
        {"no credit note", {}, "0 in 0 notes", "6800 paid, 0 credited"},
        {"a note without an entry", {"NULL"}, "0 in 1 notes", "6800 paid, 0 credited"},
        {"two notes and one without an entry", {"1500", "NULL", "2000"}, "3500 in 3 notes",
         "6800 paid, 3500 credited"},
        {"2^62 - 1 and 2^62", {"4611686018427387903", "4611686018427387904"}, "9223372036854775807 in 2 notes",
         "6800 paid, 9223372036854775807 credited"},
        {"2^62 twice", {"4611686018427387904", "4611686018427387904"},
         "error: the amount credited on invoice 2 is too large to show",
         "error: the amount credited on invoice 2 is too large to show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the notes and entries each round keeps one case's credits out of the next
        // case's sums.
        db::testing::exec(connection_, "DELETE FROM credit_notes; DELETE FROM journal_entries;");
        for (const auto& amount : c.notes) add_note(amount);
        EXPECT_EQ(shown(query_invoice_credits(connection_, 2)), c.credits);
        auto header = query_invoice_detail_header(connection_, 2);
        // Paid stays 6800 in every case, so the credits move only the credited figure.
        EXPECT_EQ(header ? fmt::format("{} paid, {} credited", (*header)->amount_paid_cents,
                                       (*header)->amount_credited_cents)
                         : "error: " + header.error().message,
                  c.header);
    }
    // Another invoice's notes are not counted.
    EXPECT_EQ(shown(query_invoice_credits(connection_, 1)), "0 in 0 notes");
}

TEST_F(InvoiceLookupTest, InvoicesReadByKey) {
    EXPECT_EQ(found(query_invoice_with_customer(connection_, 2)),
              std::optional(Invoice{2, 2, "2024-05-02", "2024-06-01", 11800, Currency::SOS, InvoiceStatus::Sent, 200,
                                    1000, 1000}));
    // Invoice 1 is a USD draft with no due date, so its due date is empty and its last three
    // amounts are 0.
    EXPECT_EQ(found(query_invoice_with_customer(connection_, 1)),
              std::optional(Invoice{1, 1, "2024-05-01", {}, 3000, Currency::USD, InvoiceStatus::Draft, 0, 0, 0}));

    // The stored header keeps currency and status as their stored texts ("SOS", "sent"). Its last
    // value is the paid total, 6800.
    const StoredInvoiceHeader header{2, 2, "Bashir", "2024-05-02", "2024-06-01", 11800, "SOS", "sent", 200, 1000,
                                     1000, 6800};
    EXPECT_EQ(found(query_invoice_detail_header(connection_, 2)), std::optional(header));
    auto unpaid = query_invoice_detail_header(connection_, 1);
    // Both the read and the row are asserted first, because dereferencing an empty optional below
    // would be undefined.
    ASSERT_TRUE(unpaid && *unpaid);
    EXPECT_EQ((*unpaid)->amount_paid_cents, 0);

    const std::vector<Payment> payments{{"2024-05-10", 5000, PaymentMethod::Cash, {}}};
    // invoice_detail_from_stored takes its paid amount from the header (6800), not from the
    // payments passed in (one of 5000). Those payments are only carried into the detail's list.
    auto detail = invoice_detail_from_stored(header, {}, payments, {});
    ASSERT_TRUE(detail) << detail.error().message;
    EXPECT_EQ(*detail, (InvoiceDetail{.id = 2,
                                      .customer_id = 2,
                                      .customer_name = "Bashir",
                                      .invoice_date = "2024-05-02",
                                      .due_date = "2024-06-01",
                                      .total_cents = 11800,
                                      .amount_paid_cents = 6800,
                                      .currency = Currency::SOS,
                                      .status = InvoiceStatus::Sent,
                                      .items = {},
                                      .payments = payments,
                                      .discount_cents = 200,
                                      .credit_notes = {},
                                      .tax_cents = 1000,
                                      .tax_rate_bps = 1000}));

    // An absent key is not an error: both reads succeed with an empty optional.
    EXPECT_EQ(presence(query_invoice_with_customer(connection_, 404)), "none");
    EXPECT_EQ(presence(query_invoice_detail_header(connection_, 404)), "none");
}

TEST(InvoiceLookupStoredTextTest, StoredTextsOutsideTheirSetsFailTheRead) {
    // Status texts are matched exactly, so 'Sent' with a capital letter is refused. When both
    // currency and status are outside their sets, the error names the currency, which shows that
    // currency is checked first.
    expect_stored_text_failures({
        {"invoice status", "UPDATE invoices SET status = 'Sent' WHERE id = 2;",
         [](auto& c) { return presence(query_invoice_with_customer(c, 2)); }, "error: unknown invoice status: Sent"},
        {"invoice currency tested before its status",
         "UPDATE invoices SET currency = 'usd', status = 'bogus' WHERE id = 2;",
         [](auto& c) { return presence(query_invoice_with_customer(c, 2)); }, "error: unknown currency: usd"},
        {"invoice detail tested only when assembled", "UPDATE invoices SET status = 'archived' WHERE id = 2;",
         [](auto& c) {
             // The header keeps the status as text, so 'archived' passes this read. It fails only
             // when invoice_detail_from_stored converts it.
             auto header = query_invoice_detail_header(c, 2);
             if (!header || !*header) return presence(header);
             auto detail = invoice_detail_from_stored(**header, {}, {}, {});
             return detail ? std::string("assembled") : detail.error().message;
         },
         "unknown invoice status: archived"},
    });
}

TEST(InvoicePageClauseTest, ConditionsAreNumberedInTheOrderTheyAreAdded) {
    // Filters get ?1 and ?2 in the order given. The search comes last and takes two numbers, one
    // for the name and one for the phone, each bound as the search text wrapped in %.
    auto invoices = invoice_page_clause(request_with("bash", {{"status", "sent"}, {"currency", "SOS"}}));
    ASSERT_TRUE(invoices) << invoices.error().message;
    EXPECT_EQ(invoices->text, "WHERE iv.status = ?1 AND iv.currency = ?2 AND (c.name LIKE ?3 OR c.phone LIKE ?4)");
    EXPECT_EQ(value_texts(*invoices), (std::vector<std::string>{"sent", "SOS", "%bash%", "%bash%"}));
    // next_parameter() is one past the last number used (4), so a caller can add further
    // conditions and keep the numbering.
    EXPECT_EQ(invoices->next_parameter(), 5u);

    auto no_invoice_conditions = invoice_page_clause(PageRequest{});
    ASSERT_TRUE(no_invoice_conditions);
    // With no filters and no search, the clause text is empty rather than a bare WHERE.
    EXPECT_EQ(no_invoice_conditions->text, "");
}

TEST(InvoicePageClauseTest, InvoiceFilterFieldsOutsideTheColumnsAreRefused) {
    // Only a field spelled exactly as an allowed column passes. A different column, a trailing
    // blank, a table prefix, other letter case, quotes, parentheses and SQL text are all refused.
    const char* refused[] = {"name", "status ", "iv.status", "Status", "'status'", "(status)",
                             "status = status OR 1", "status; DROP TABLE invoices"};
    for (const char* field : refused) {
        // A valid status filter comes first, so the refusal comes from the second pair alone. The
        // error quotes that field as given.
        auto clause = invoice_page_clause(request_with({}, {{"status", "sent"}, {field, "x"}}));
        ASSERT_FALSE(clause) << field;
        EXPECT_EQ(clause.error(), CoreError::invalid_input(std::string("unknown filter field: ") + field));
    }
}

TEST_F(InvoiceLookupTest, PageCounts) {
    // The shop holds two invoices, one of them sent. The total filter passes "11800" as text and
    // still matches one row. The search matches without regard to case ("BASH" finds Bashir) and
    // also on the phone. Adding status draft to the search matches nothing.
    expect_counts(connection_, {
        {"invoices", [](auto& c) { return query_invoice_page_count(c, PageRequest{}); }, 2},
        {"invoices by status",
         [](auto& c) { return query_invoice_page_count(c, request_with({}, {{"status", "sent"}})); }, 1},
        {"invoices by total, bound as text",
         [](auto& c) { return query_invoice_page_count(c, request_with({}, {{"total_cents", "11800"}})); }, 1},
        {"invoices by customer name",
         [](auto& c) { return query_invoice_page_count(c, request_with("BASH")); }, 1},
        {"invoices by customer phone",
         [](auto& c) { return query_invoice_page_count(c, request_with("0612")); }, 1},
        {"invoices by status and search",
         [](auto& c) { return query_invoice_page_count(c, request_with("bash", {{"status", "draft"}})); }, 0},
    });

    // The page count refuses a field outside the columns with the same error as the clause.
    auto refused = query_invoice_page_count(connection_, request_with({}, {{"customer_name", "x"}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), CoreError::invalid_input("unknown filter field: customer_name"));
}

TEST(InvoiceLookupEmptyTest, CountsAndTotalsAreZeroOnEmptyTables) {
    db::testing::TempFolder folder;
    // A fresh connection whose tables hold no shop rows.
    db::Connection connection = db::testing::open_fresh_connection(folder.path());
    // On empty tables, a filtered and searched count is 0, and a paid total is 0 rather than an
    // error.
    EXPECT_EQ(shown(query_invoice_page_count(connection, request_with("a", {{"status", "sent"}}))), "0");
    EXPECT_EQ(shown(query_invoice_paid_total(connection, 1)), "0");
}

}  // namespace
}  // namespace shop::repositories
