// The customer repository against a fresh database: creation with the
// opening-balance entry, edits, lists, the searchable page and a customer's
// invoices, and that a refused or failing write leaves every table as it was.
#include "repositories/customer_repo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "repositories/trading_repo_test_support.hpp"

namespace shop {
namespace {

using testing::owner_id;
using testing::outcome_text;
using testing::TradingDatabase;

// Tests the customer repository on TradingDatabase fixtures, which supply a shared connection, a
// clock, account and SQL helpers and snapshots of the whole database. bakery builds the default
// customer record. create goes through the repository, while add_invoice and add_payment write
// rows with raw SQL. Cases that need their own accounts or an injected failure build a separate
// TradingDatabase each, so no rows carry over between them. Refused or failing writes are checked
// by comparing a snapshot taken before the call with one taken after it.
Customer bakery(std::int64_t opening_balance = 0) {
    return Customer{std::nullopt, "Bakery", "0612 345", opening_balance, Currency::USD, std::nullopt, std::nullopt};
}

class CustomerRepoTest : public ::testing::Test {
protected:
    std::int64_t create(Customer customer) {
        // No receivable or offset account is passed, so no opening-balance entry is posted,
        // whatever the balance. owner_id is recorded as the creator.
        auto id = repo_.create_customer(customer, std::nullopt, std::nullopt, owner_id);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    // The due date is inserted into the SQL unquoted, so a real date must be passed with its
    // quotes, as in "'2026-02-10'". The default inserts NULL.
    std::int64_t add_invoice(std::int64_t customer, const std::string& date, std::int64_t total,
                             const std::string& status, const std::string& due = "NULL") {
        db_.exec(fmt::format("INSERT INTO invoices (customer_id, invoice_date, due_date, total_cents, status) "
                             "VALUES ({}, '{}', {}, {}, '{}')",
                             customer, date, due, total, status));
        // The newest invoice has the largest id, so this is the id of the row just inserted.
        return db_.int_of("SELECT MAX(id) FROM invoices");
    }
    void add_payment(std::int64_t invoice, std::int64_t amount) {
        db_.exec(fmt::format("INSERT INTO payments (amount_cents, method, invoice_id) VALUES ({}, 'cash', {})",
                             amount, invoice));
    }
    std::vector<std::string> names(const Page<Customer>& page) {
        std::vector<std::string> found;
        for (const auto& customer : page.items) found.push_back(customer.name);
        return found;
    }

    // db_ is declared before repo_, so the database exists when the repository is built from its
    // connection and clock.
    TradingDatabase db_;
    CustomerRepo repo_{db_.shared, db_.clock};
};

TEST_F(CustomerRepoTest, CreatesACustomerWithItsOpeningBalanceEntryWhenOneIsCalledFor) {
    struct Case {
        const char* label;
        std::string name;
        std::int64_t balance;
        Currency currency;
        bool with_receivable, with_offset;
        bool posts;
    };
    const std::vector<Case> cases = {
        {"balance with both accounts", "Bakery", 2500, Currency::USD, true, true, true},
        {"owing in SOS, entry still in USD", "Bakery", 2500, Currency::SOS, true, true, true},
        {"name kept as given", " Bakery  ", 2500, Currency::USD, true, true, true},
        {"no balance", "Bakery", 0, Currency::USD, true, true, false},
        {"no balance, no accounts", "Bakery", 0, Currency::USD, false, false, false},
        {"no receivable account", "Bakery", 2500, Currency::USD, false, true, false},
        {"no offset account", "Bakery", 2500, Currency::USD, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        CustomerRepo repo{db.shared, db.clock};
        const auto receivable = db.add_account("Accounts Receivable");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        Customer customer{std::nullopt, c.name, "0612", c.balance, c.currency, "Hodan", "0615"};

        // An account is passed only when the case calls for it. The entry is posted only when both
        // accounts are given and the balance is nonzero.
        auto id = repo.create_customer(customer, c.with_receivable ? std::optional(receivable) : std::nullopt,
                                       c.with_offset ? std::optional(offset) : std::nullopt, owner_id);
        ASSERT_TRUE(id) << id.error().message;
        Customer expected = customer;
        expected.id = *id;
        // The balance is the opening balance, posted or not.
        EXPECT_EQ(repo.get_customer(*id).value(), expected);
        if (c.posts) {
            // The entry is dated today by the fixture clock and is in USD, even in the SOS case.
            EXPECT_EQ(db.entries(), std::vector<std::string>{
                                        fmt::format("{}|Opening balance for '{}'|USD|manual|NULL|1", db.today(), c.name)});
            // The receivable line is debited and the offset line credited with the balance, for
            // example 2500 gives "receivable|2500|0" and "offset|0|2500".
            EXPECT_EQ(db.lines(), (std::vector<std::string>{fmt::format("{}|{}|0", receivable, c.balance),
                                                            fmt::format("{}|0|{}", offset, c.balance)}));
        } else {
            EXPECT_TRUE(db.entries().empty());
            EXPECT_TRUE(db.lines().empty());
        }
    }
}

TEST_F(CustomerRepoTest, AFailedCreateLeavesEveryTableUnchanged) {
    struct Case {
        const char* label;
        std::int64_t offset_account;  // 0: the real one
        std::int64_t created_by;
        std::string failure_on;  // a condition on journal_lines, or ""
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unknown offset account", 999, owner_id, "", "repository: FOREIGN KEY constraint failed"},
        {"unknown creating user", 0, 999, "", "repository: FOREIGN KEY constraint failed"},
        {"second line fails", 0, owner_id, "NEW.credit_cents > 0", "repository: injected failure"},
        {"entry fails", 0, owner_id, "1", "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TradingDatabase db;
        CustomerRepo repo{db.shared, db.clock};
        const auto receivable = db.add_account("Accounts Receivable");
        const auto offset = db.add_account("Opening Balance Equity", "equity");
        if (!c.failure_on.empty()) {
            // "1" fails every insert into journal_entries. The other condition fails only the
            // credit line, after the debit line has gone in, so the customer, the entry and that
            // first line must all be undone.
            db.fail_on(c.failure_on == "1" ? "INSERT ON journal_entries" : "INSERT ON journal_lines", c.failure_on);
        }
        const auto before = db.snapshot();
        // Every case passes a balance of 2500 with both accounts, so the create does try to post
        // the entry.
        EXPECT_EQ(outcome_text(repo.create_customer(bakery(2500), receivable,
                                                    c.offset_account ? c.offset_account : offset, c.created_by)),
                  c.expected);
        db.clear_failure();
        // A matching snapshot shows the failed create left no customer, entry or line.
        EXPECT_EQ(db.snapshot(), before);
    }
}

TEST_F(CustomerRepoTest, AnEditReplacesTheContactDetailsAndNeverTheBalance) {
    const auto id = repo_.create_customer(
        Customer{std::nullopt, "Bakery", "0612", 2500, Currency::SOS, "Hodan", "0615"}, std::nullopt, std::nullopt,
        owner_id).value();
    // The update carries no guarantor fields, so they are cleared rather than kept.
    ASSERT_EQ(outcome_text(repo_.update_customer({id, "Bakery Two", "0699", std::nullopt, std::nullopt})), "ok");
    // The balance of 2500 and the SOS currency survive the edit.
    EXPECT_EQ(repo_.get_customer(id).value(),
              (Customer{id, "Bakery Two", "0699", 2500, Currency::SOS, std::nullopt, std::nullopt}));
    // The cleared guarantor fields are stored as NULL, not as empty text.
    EXPECT_EQ(db_.rows("SELECT guarantor_name, guarantor_phone FROM customers"), std::vector<std::string>{"NULL|NULL"});
}

TEST_F(CustomerRepoTest, RefusedEditsChangeNothing) {
    const auto id = create(bakery());
    struct Case {
        const char* label;
        CustomerUpdate update;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing id", {99, "Bakery", "0612", std::nullopt, std::nullopt}, "invalid input: no customer with id 99"},
        {"no phone", {id, "Bakery", std::nullopt, std::nullopt, std::nullopt},
         "repository: NOT NULL constraint failed: customers.phone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = db_.snapshot();
        EXPECT_EQ(outcome_text(repo_.update_customer(c.update)), c.expected);
        // Neither refusal changes any table.
        EXPECT_EQ(db_.snapshot(), before);
    }
}

TEST_F(CustomerRepoTest, ListsByNameInByteOrderAndMissingIdsAreNone) {
    for (const char* name : {"bakery", "Zamzam", "Amina"}) {
        Customer customer = bakery();
        customer.name = name;
        create(customer);
    }
    std::vector<std::string> listed;
    const auto all = repo_.list_customers().value();
    for (const auto& customer : all) listed.push_back(customer.name);
    // Names are in byte order, so the lower-case "bakery" comes after both capitals.
    EXPECT_EQ(listed, (std::vector<std::string>{"Amina", "Zamzam", "bakery"}));
    // Missing ids give an empty optional, not an error, both for the customer and for its detail.
    EXPECT_EQ(repo_.get_customer(99).value(), std::nullopt);
    EXPECT_EQ(repo_.get_customer_detail(99).value(), std::nullopt);
}

TEST_F(CustomerRepoTest, AStoredCurrencyOutsideTheSetFailsEveryRead) {
    const auto id = create(bakery());
    // The unchecked write puts a currency outside the enum into the table.
    db_.exec_unchecked("UPDATE customers SET currency = 'EUR'");
    const std::string expected = "repository: unknown currency in database: EUR";
    // Every read path converts the currency, so each one fails with the same message.
    EXPECT_EQ(outcome_text(repo_.list_customers()), expected);
    EXPECT_EQ(outcome_text(repo_.get_customer(id)), expected);
    EXPECT_EQ(outcome_text(repo_.get_customer_page(PageRequest{})), expected);
    EXPECT_EQ(outcome_text(repo_.get_customer_detail(id)), expected);
}

TEST_F(CustomerRepoTest, APageSearchesNameAndPhoneAndCountsEveryMatch) {
    for (const auto& [name, phone] : std::vector<std::pair<std::string, std::string>>{
             {"Amina", "0612 111"}, {"Shop 0612", "0700"}, {"Bashir", "06 12"}, {"Cali", "0699"}}) {
        create(Customer{std::nullopt, name, phone, 0, Currency::USD, std::nullopt, std::nullopt});
    }
    struct Case {
        const char* label;
        std::optional<std::string> search;
        std::vector<std::string> names;
        std::int64_t total;
    };
    const std::vector<Case> cases = {
        {"no search", std::nullopt, {"Amina", "Bashir", "Cali", "Shop 0612"}, 4},
        {"digits in the phone or the name", "0612", {"Amina", "Shop 0612"}, 2},
        {"any case", "aMi", {"Amina"}, 1},
        {"percent is a wildcard", "06%12", {"Amina", "Bashir", "Shop 0612"}, 3},
        {"a quote is only text", "' OR 1=1 --", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageRequest request;
        request.search = c.search;
        // Every case sets sort_by to a string that is not a column name. The results still come
        // back in name order, and later cases still find the table.
        request.sort_by = "phone; DROP TABLE customers";
        auto page = repo_.get_customer_page(request);
        ASSERT_TRUE(page) << page.error().message;
        EXPECT_EQ(names(*page), c.names);
        EXPECT_EQ(page->total_count, c.total);
    }
}

TEST_F(CustomerRepoTest, PagesAreCutAndTheirBoundsRefused) {
    for (int i = 1; i <= 25; ++i) {
        Customer customer = bakery();
        // The numbers are zero-padded, so name order matches numeric order.
        customer.name = fmt::format("Customer {:02}", i);
        create(customer);
    }
    PageRequest request;
    request.page = 2;
    request.page_size = 20;
    request.search = "Customer";
    // Page 2 of size 20 holds matches 21 to 25, while total_count still counts all 25.
    auto second = repo_.get_customer_page(request).value();
    EXPECT_EQ(second.items.size(), 5u);
    EXPECT_EQ(second.items.front().name, "Customer 21");
    EXPECT_EQ(second.total_count, 25);

    struct Case {
        std::int64_t page, page_size;
        std::string expected;
    };
    // The page must be at least 1 and the page size between 1 and 200.
    for (const auto& c : std::vector<Case>{{0, 20, "invalid input: page must be 1 or greater"},
                                           {1, 0, "invalid input: page_size must be between 1 and 200"},
                                           {1, 201, "invalid input: page_size must be between 1 and 200"},
                                           {std::numeric_limits<std::int64_t>::max(), 2,
                                            "invalid input: amount is too large"}}) {
        request.page = c.page;
        request.page_size = c.page_size;
        EXPECT_EQ(outcome_text(repo_.get_customer_page(request)), c.expected) << c.page << " " << c.page_size;
    }
}

TEST_F(CustomerRepoTest, TheDetailListsEveryInvoiceNewestFirstWithWhatWasPaidAndCredited) {
    const auto id = create(bakery());
    const auto other = create(bakery());
    const auto paid = add_invoice(id, "2026-01-10", 1500, "paid", "'2026-02-10'");
    const auto draft = add_invoice(id, "2026-03-01", 900, "draft");
    const auto same_day_later = add_invoice(id, "2026-01-10", 300, "void");
    const auto unpaid = add_invoice(id, "2026-02-01", 700, "sent");
    // This invoice belongs to another customer and must not appear in the detail.
    add_invoice(other, "2026-03-05", 100, "sent");
    add_payment(paid, 1000);
    // The two payments on this invoice sum to 1500, its full total.
    add_payment(paid, 500);
    add_payment(unpaid, 200);
    // A credit note whose entry takes 300 off the receivable: 200 of the 700
    // is still owed.
    const auto receivable = db_.add_account("Receivable");
    const auto sales = db_.add_account("Sales", "income");
    // The user exists so that the credit note's created_by refers to a real row.
    db_.exec("INSERT INTO users (id, name, pin_hash, role) VALUES (70, 'Asha', 'x', 'owner')");
    db_.exec("INSERT INTO journal_entries (entry_date, source_type) VALUES ('2026-02-05', 'invoice')");
    const auto entry = db_.int_of("SELECT MAX(id) FROM journal_entries");
    // The receivable account is credited 300 and sales debited 300, and the credit note ties this
    // entry to the unpaid invoice.
    db_.exec(fmt::format("INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES "
                         "({0}, {1}, 0, 300), ({0}, {2}, 300, 0)",
                         entry, receivable, sales));
    db_.exec(fmt::format("INSERT INTO credit_notes (invoice_id, credit_date, journal_entry_id, created_by) VALUES "
                         "({}, '2026-02-05', {}, 70)",
                         unpaid, entry));

    auto detail = repo_.get_customer_detail(id);
    ASSERT_TRUE(detail) << detail.error().message;
    ASSERT_TRUE(*detail);
    EXPECT_EQ((*detail)->customer, repo_.get_customer(id).value().value());
    // Invoices come newest first by invoice date. Of the two invoices dated 2026-01-10, the
    // later-inserted one is listed first. Only the unpaid invoice carries a credited 300.
    EXPECT_EQ((*detail)->invoices, (std::vector<CustomerInvoice>{
                                       {draft, "2026-03-01", std::nullopt, 900, 0, "draft"},
                                       {unpaid, "2026-02-01", std::nullopt, 700, 200, "sent", 300},
                                       {same_day_later, "2026-01-10", std::nullopt, 300, 0, "void"},
                                       {paid, "2026-01-10", "2026-02-10", 1500, 1500, "paid"},
                                   }));

    const auto lonely = create(bakery());
    // A customer with no invoices still has a detail, with an empty invoice list.
    EXPECT_TRUE(repo_.get_customer_detail(lonely).value()->invoices.empty());
}

// Payments written behind the services may sum past 64 bits on one invoice:
// the detail refuses by that invoice rather than failing as an overflow.
TEST_F(CustomerRepoTest, TheDetailRefusesAPaidTotalPastSixtyFourBits) {
    // Two payments of 2^62 reach 2^63, one past the largest int64, while 2^62 plus 2^62 - 1 is
    // exactly that largest value.
    constexpr std::int64_t half_range = std::int64_t{1} << 62;
    const auto id = create(bakery());
    // The total is the largest int64, so the invoice total itself fits.
    const auto invoice = add_invoice(id, "2026-01-10", std::numeric_limits<std::int64_t>::max(), "sent");
    struct Case {
        const char* name;
        std::int64_t second_payment;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"paid 2^63 - 1", half_range - 1, "9223372036854775807"},
        {"paid 2^63", half_range,
         fmt::format("invalid input: the amount paid on invoice {} is too large to show", invoice)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The payments are cleared each case, so the invoice holds exactly two payments.
        db_.exec("DELETE FROM payments");
        add_payment(invoice, half_range);
        add_payment(invoice, c.second_payment);
        auto detail = repo_.get_customer_detail(id);
        // The paid amount is shown as a number when the read succeeds, and otherwise the error
        // text is shown.
        EXPECT_EQ(detail ? std::to_string((*detail)->invoices.at(0).amount_paid_cents) : outcome_text(detail),
                  c.expected);
    }
}

}  // namespace
}  // namespace shop
