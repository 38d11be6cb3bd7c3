// The invoice commands through the window's dispatcher against a real
// database: an invoice from draft to paid, voids and credit notes putting the
// goods back, the tax of the moment of each save, payments that settle a
// notification once, the lists and the aging, and every refusal with its
// exact text and nothing written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// The reply of a command that succeeds with nothing to return: a success whose body is the JSON
// text null.
const json::Reply null_reply = json::success_reply("null");

// Each test starts from seven accounts, one Widget product, one customer (Dalia) and the
// bookkeeper Bea signed in on the window. The ids are read back with MAX(id) rather than assumed,
// and the request builders below splice them into their JSON.
class InvoiceCommandsTest : public testing::AreaCommandTest {
protected:
    InvoiceCommandsTest() {
        ar_ = add_account("Accounts Receivable", "asset");
        revenue_ = add_account("Sales", "income");
        discounts_ = add_account("Discounts", "expense");
        cogs_ = add_account("Cost of goods sold", "expense");
        inventory_ = add_account("Inventory", "asset");
        cash_ = add_account("Cash", "asset");
        tax_payable_ = add_account("Tax Payable", "liability");
        // The Widget figures carry through the tests: price 1000, cost 400 and store stock 10.
        // Sending 3 leaves 7, and a draft of 11 is refused with "have 10, need 11".
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
             "VALUES ('Widget', 1000, 400, 10, 0)");
        widget_ = int_of("SELECT MAX(id) FROM products");
        exec("INSERT INTO customers (name, phone) VALUES ('Dalia', '061-555 123')");
        dalia_ = int_of("SELECT MAX(id) FROM customers");
        // Bea is signed in on the window, and the postings below carry her id even though every
        // request names created_by 1.
        bea_ = sign_in("Bea", "222222", UserRole::Bookkeeper);
    }

    // The rate is in basis points: 500 on a 2000 subtotal gives 100 of tax. A null account still
    // allows drafting, but sending taxed invoices is refused.
    void set_tax(std::int64_t rate_bps, std::optional<std::int64_t> account) {
        auto settings = state_->settings->load_settings();
        ASSERT_TRUE(settings);
        settings->tax_rate_bps = rate_bps;
        settings->default_tax_payable_account_id = account;
        ASSERT_TRUE(state_->settings->save_settings(*settings));
    }

    // A Widget line at 1000 per unit that names the product, so sending, voiding and crediting it
    // move store stock. The doubled braces are literal braces in fmt.
    std::string widget_line(std::int64_t qty) const {
        return fmt::format(R"({{"description":"Widget","qty":{},"unit_price_cents":1000,"product_id":{}}})", qty,
                           widget_);
    }

    // A line with no product_id, so it adds 500 to the total but moves no stock and records no
    // cost.
    static std::string delivery_line() { return R"({"description":"Delivery","qty":1,"unit_price_cents":500})"; }

    // `extra` holds further keys of the draft, each followed by a comma.
    std::string draft(const std::string& items, const std::string& extra = "") const {
        // `items` is the comma-joined text of the lines, so an empty string yields "items":[],
        // which the first refusal case uses. `extra` lands before "currency", which is why it
        // needs its trailing comma.
        return fmt::format(R"({{"customer_id":{},"invoice_date":"2024-05-01",{}"currency":"USD","items":[{}]}})",
                           dalia_, extra, items);
    }

    // create_draft_invoice takes the draft under "input"; update_draft_invoice takes it under
    // "input" beside an "invoice_id".
    std::string new_draft(const std::string& items, const std::string& extra = "") const {
        return fmt::format(R"({{"input":{}}})", draft(items, extra));
    }

    // The author named in each posting request is the seeded owner, never
    // the one signed in.
    std::string send(std::int64_t invoice_id) const {
        // Entry date 2024-05-02, one day after the invoice date, with the fixture's accounts for
        // receivables, revenue, cost of goods, inventory and discounts.
        return fmt::format(
            R"({{"input":{{"invoice_id":{},"entry_date":"2024-05-02","ar_account_id":{},"revenue_account_id":{},)"
            R"("cogs_account_id":{},"inventory_account_id":{},"created_by":1,"discount_account_id":{}}}}})",
            invoice_id, ar_, revenue_, cogs_, inventory_, discounts_);
    }

    // Dated 2024-05-03 and naming the same accounts as a send, so the void's journal entry can
    // reverse each side the send posted.
    std::string void_request(std::int64_t invoice_id) const {
        return fmt::format(
            R"({{"input":{{"invoice_id":{},"entry_date":"2024-05-03","ar_account_id":{},"revenue_account_id":{},)"
            R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
            invoice_id, ar_, revenue_, discounts_, cogs_, inventory_);
    }

    // `notification` is spliced in unquoted: the default "null" becomes JSON null, and "1" becomes
    // the number 1, an id. `method` is spliced inside quotes.
    std::string payment(std::int64_t invoice_id, std::int64_t amount, const std::string& method = "cash",
                        const std::string& notification = "null") const {
        return fmt::format(
            R"({{"input":{{"invoice_id":{},"payment_date":"2024-05-04","amount_cents":{},"currency":"USD",)"
            R"("method":"{}","reference_number":null,"ar_account_id":{},"payment_account_id":{},"created_by":1,)"
            R"("matched_notification_id":{}}}}})",
            invoice_id, amount, method, ar_, cash_, notification);
    }

    // Credits `qty` units of one invoice line, with the reason "damaged" and entry date
    // 2024-05-05.
    std::string credit(std::int64_t invoice_id, std::int64_t item_id, std::int64_t qty) const {
        return fmt::format(
            R"({{"input":{{"invoice_id":{},"items":[{{"invoice_item_id":{},"qty":{}}}],"reason":"damaged",)"
            R"("entry_date":"2024-05-05","ar_account_id":{},"revenue_account_id":{},"discount_account_id":{},)"
            R"("cogs_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
            invoice_id, item_id, qty, ar_, revenue_, discounts_, cogs_, inventory_);
    }

    // Reads the id a creating command returns. A refusal fails the expectation and yields 0, so
    // the caller's comparison also fails instead of reading a missing number.
    std::int64_t created(const json::Reply& reply) {
        EXPECT_TRUE(reply.ok) << reply.text;
        return reply.ok ? static_cast<std::int64_t>(testing::arguments(reply.text).as_uint()) : 0;
    }

    // All zero until the constructor stores the ids the database assigned.
    std::int64_t ar_ = 0, revenue_ = 0, discounts_ = 0, cogs_ = 0, inventory_ = 0, cash_ = 0, tax_payable_ = 0;
    std::int64_t widget_ = 0, dalia_ = 0;
    User bea_;
};

// Totals traced: 3×1000 + 500 = 3500 with no discount. The edit gives 2×1000 + 500 − 500 = 2000.
// Sending takes 2 from stock (10 → 8) and puts 2000 on Dalia's balance. Payments of 1500 and 500
// close it.
TEST_F(InvoiceCommandsTest, AnInvoiceGoesFromDraftToPaid) {
    // Left out, the discount is 0 and there is no due date.
    EXPECT_EQ(call("create_draft_invoice", new_draft(widget_line(3) + "," + delivery_line())),
              json::success_reply("1"));
    // rows() joins each row's columns with '|' and prints SQL NULL as NULL.
    EXPECT_EQ(rows("SELECT status, total_cents, discount_cents, due_date FROM invoices"),
              std::vector<std::string>{"draft|3500|0|NULL"});

    // The edit replaces the lines wholesale: the stored total is 2500 less the 500 discount, not
    // an addition to the first draft's 3500.
    EXPECT_EQ(call("update_draft_invoice",
                   fmt::format(R"({{"invoice_id":1,"input":{}}})",
                               draft(widget_line(2) + "," + delivery_line(),
                                     R"("due_date":"2024-06-30","discount_cents":500,)"))),
              null_reply);
    EXPECT_EQ(rows("SELECT status, total_cents, discount_cents, due_date FROM invoices"),
              std::vector<std::string>{"draft|2000|500|2024-06-30"});

    EXPECT_EQ(call("send_invoice", send(1)), null_reply);
    EXPECT_EQ(rows("SELECT status FROM invoices"), std::vector<std::string>{"sent"});
    // Only the Widget line moves stock, so 2 leave the store while the Delivery line moves none.
    EXPECT_EQ(rows("SELECT stock_qty FROM products"), std::vector<std::string>{"8"});
    EXPECT_EQ(rows("SELECT balance_cents FROM customers"), std::vector<std::string>{"2000"});
    // The product's cost of 400 is copied onto its line at send time, so later cost changes leave
    // this invoice's cost of goods as posted.
    EXPECT_EQ(rows("SELECT cost_cents FROM invoice_items WHERE product_id IS NOT NULL"),
              std::vector<std::string>{"400"});

    // After 1500 of 2000 the invoice stays sent; payment ids count up from 1.
    EXPECT_EQ(call("record_payment", payment(1, 1500)), json::success_reply("1"));
    EXPECT_EQ(rows("SELECT status FROM invoices"), std::vector<std::string>{"sent"});
    EXPECT_EQ(call("record_payment", payment(1, 500)), json::success_reply("2"));
    // The second payment brings the amount paid to the 2000 total, which makes the invoice paid
    // and clears the customer balance.
    EXPECT_EQ(rows("SELECT status FROM invoices"), std::vector<std::string>{"paid"});
    EXPECT_EQ(rows("SELECT balance_cents FROM customers"), std::vector<std::string>{"0"});

    // Every posting is the signed-in bookkeeper's.
    EXPECT_EQ(rows("SELECT memo, created_by, source_type FROM journal_entries ORDER BY id"),
              (std::vector<std::string>{fmt::format("Invoice #1 sent|{}|invoice", bea_.id),
                                        fmt::format("Payment for invoice #1|{}|payment", bea_.id),
                                        fmt::format("Payment for invoice #1|{}|payment", bea_.id)}));

    // This command takes the camelCase key invoiceId; the refusal test shows invoice_id is
    // rejected here.
    const auto detail = call("get_invoice_detail", R"({"invoiceId":1})");
    ASSERT_TRUE(detail.ok) << detail.text;
    const auto invoice = testing::arguments(detail.text);
    EXPECT_EQ(invoice.find("status")->as_string(), "paid");
    EXPECT_EQ(invoice.find("customer_name")->as_string(), "Dalia");
    EXPECT_EQ(invoice.find("amount_paid_cents")->as_uint(), 2000U);
    EXPECT_EQ(invoice.find("items")->as_array().size(), 2U);
    EXPECT_EQ(invoice.find("payments")->as_array().size(), 2U);

    // The list echoes the stored figures: discount 500, with tax 0 because this fixture never sets
    // a rate.
    EXPECT_EQ(call("list_invoices", "{}"),
              json::success_reply(fmt::format(
                  R"([{{"id":1,"customer_id":{},"invoice_date":"2024-05-01","due_date":"2024-06-30",)"
                  R"("total_cents":2000,"currency":"USD","status":"paid","discount_cents":500,"tax_cents":0,)"
                  R"("tax_rate_bps":0}}])",
                  dalia_)));

    // A paid invoice is neither edited, deleted, voided nor paid again.
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // Each error text is compared in full, including the dash and the status named in the payment
    // refusal.
    const std::vector<Case> cases{
        {"update_draft_invoice", fmt::format(R"({{"invoice_id":1,"input":{}}})", draft(widget_line(1))),
         "invalid input: only a draft invoice can be edited — a sent invoice must be corrected with a refund "
         "instead"},
        {"delete_draft_invoice", R"({"invoice_id":1})",
         "invalid input: only a draft invoice can be deleted — a sent invoice must be voided instead"},
        {"void_invoice", void_request(1),
         "invalid input: only a sent invoice can be voided — a draft should be deleted instead, and a "
         "paid/overdue invoice needs a refund covering what's already been collected"},
        {"record_payment", payment(1, 100),
         "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 1 is 'paid'"},
    };
    // A snapshot taken before and compared after each refused call proves the refusal wrote
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto before = snapshot();
        EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
        EXPECT_EQ(snapshot(), before);
    }
}

// Draft 1 holds 1 Widget. Draft 2 holds 11, one more than the 10 in stock, so only sending it
// fails.
TEST_F(InvoiceCommandsTest, RefusalsNameTheProblemAndWriteNothing) {
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(1))), json::success_reply("1"));
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(11))), json::success_reply("2"));

    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // The discount bounds are traced on one Widget: −1 is negative, and 1001 exceeds its 1000
    // subtotal. Product 99 and invoice 99 do not exist. Draft 1 is still a draft, so voiding it
    // and crediting it are refused. A missing required key is refused with a message naming the
    // key and the command.
    const std::vector<Case> cases{
        {"create_draft_invoice", new_draft(""), "invalid input: an invoice needs at least one line"},
        {"create_draft_invoice", new_draft(widget_line(1), R"("discount_cents":-1,)"),
         "invalid input: discount cannot be negative"},
        {"create_draft_invoice", new_draft(widget_line(1), R"("discount_cents":1001,)"),
         "invalid input: discount cannot exceed the invoice subtotal"},
        {"create_draft_invoice",
         new_draft(R"({"description":"Ghost","qty":1,"unit_price_cents":100,"product_id":99})"),
         "invalid input: no product with id 99"},
        {"update_draft_invoice", fmt::format(R"({{"invoice_id":99,"input":{}}})", draft(widget_line(1))),
         "invalid input: no invoice with id 99"},
        {"update_draft_invoice", "{}",
         "invalid args `invoice_id` for command `update_draft_invoice`: command update_draft_invoice missing "
         "required key invoice_id"},
        {"delete_draft_invoice", R"({"invoice_id":99})", "invalid input: no invoice with id 99"},
        {"send_invoice", send(99), "invalid input: no invoice with id 99"},
        {"send_invoice", send(2), "invalid input: insufficient store stock for 'Widget': have 10, need 11"},
        {"void_invoice", void_request(1),
         "invalid input: only a sent invoice can be voided — a draft should be deleted instead, and a "
         "paid/overdue invoice needs a refund covering what's already been collected"},
        {"record_credit_note", credit(1, 1, 1),
         "invalid input: a credit note can only be issued against a sent, paid, or overdue invoice"},
        {"record_credit_note", credit(99, 1, 1), "invalid input: no invoice with id 99"},
        {"record_payment", payment(1, 0), "invalid input: payment amount must be positive"},
        {"record_payment", payment(99, 100), "invalid input: invoice 99 not found"},
        {"get_invoice_detail", R"({"invoiceId":99})", "invalid input: invoice 99 not found"},
        {"get_invoice_detail", R"({"invoice_id":1})",
         "invalid args `invoiceId` for command `get_invoice_detail`: command get_invoice_detail missing required "
         "key invoiceId"},
        {"get_invoice_page", R"({"request":{"page":0,"page_size":500}})",
         "invalid input: page must be 1 or greater"},
        {"get_invoice_page", R"({"request":{"page":1,"page_size":201}})",
         "invalid input: page_size must be between 1 and 200"},
        {"get_invoice_page", R"({"request":{"page":1,"page_size":0}})",
         "invalid input: page_size must be between 1 and 200"},
    };
    // The trace holds the arguments too, since one command appears in several cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        const auto before = snapshot();
        EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
        EXPECT_EQ(snapshot(), before);
    }

    // The draft that could not be sent is still a draft and can be deleted.
    EXPECT_EQ(call("delete_draft_invoice", R"({"invoice_id":2})"), null_reply);
    // Deleting the draft removes its lines as well, leaving only draft 1.
    EXPECT_EQ(rows("SELECT id FROM invoices"), std::vector<std::string>{"1"});
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = 2"), 0);
}

// With no one signed in, the send is refused even though the request names created_by 1.
TEST_F(InvoiceCommandsTest, PostingsNeedSomeoneSignedIn) {
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(1))), json::success_reply("1"));
    // Signs out only the window's session, so the snapshot taken next already reflects the created
    // draft.
    state_->sessions->sign_out(Caller::window());
    const auto before = snapshot();
    EXPECT_EQ(call("send_invoice", send(1)), json::failure_reply("invalid input: not logged in"));
    EXPECT_EQ(snapshot(), before);
}

// Two Widgets give a subtotal of 2000. At 500 basis points that is 100 of tax (2100 total); at
// 1000 it is 200 (2200 total).
TEST_F(InvoiceCommandsTest, EachSaveTakesTheTaxRateOfItsMoment) {
    set_tax(500, tax_payable_);
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(2))), json::success_reply("1"));
    EXPECT_EQ(rows("SELECT tax_rate_bps, tax_cents, total_cents FROM invoices"),
              std::vector<std::string>{"500|100|2100"});

    // A later change of the rate leaves the saved draft alone until it is edited.
    set_tax(1000, tax_payable_);
    EXPECT_EQ(rows("SELECT tax_rate_bps, tax_cents, total_cents FROM invoices"),
              std::vector<std::string>{"500|100|2100"});
    // The edit keeps the same two lines; only the rate in force at this save changes the figures.
    EXPECT_EQ(call("update_draft_invoice", fmt::format(R"({{"invoice_id":1,"input":{}}})", draft(widget_line(2)))),
              null_reply);
    EXPECT_EQ(rows("SELECT tax_rate_bps, tax_cents, total_cents FROM invoices"),
              std::vector<std::string>{"1000|200|2200"});

    // Drafting needs no Tax Payable account; posting the tax does.
    set_tax(1000, std::nullopt);
    // Draft 2 saves without a Tax Payable account; at 1000 basis points its one Widget carries 100
    // of tax.
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(1))), json::success_reply("2"));
    // Draft 1 was saved while an account was set, yet its send is still refused, because the
    // account is looked up when posting.
    for (const auto id : {1, 2}) {
        SCOPED_TRACE(id);
        const auto before = snapshot();
        EXPECT_EQ(call("send_invoice", send(id)),
                  json::failure_reply("invalid input: no Tax Payable account is configured"));
        EXPECT_EQ(snapshot(), before);
    }

    set_tax(1000, tax_payable_);
    EXPECT_EQ(call("send_invoice", send(1)), null_reply);
    // The 200 of tax saved on draft 1 is credited to Tax Payable when it is sent.
    EXPECT_EQ(rows(fmt::format("SELECT credit_cents FROM journal_lines WHERE account_id = {}", tax_payable_)),
              std::vector<std::string>{"200"});
}

// Stock traced: 10 − 3 = 7 on send, back to 10 on void. Invoice 2 then takes 4 (stock 6, balance
// 4000), and crediting 1 gives stock 7 and balance 4000 − 1000 = 3000.
TEST_F(InvoiceCommandsTest, VoidsAndCreditNotesPutTheGoodsBack) {
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(3))), json::success_reply("1"));
    ASSERT_EQ(call("send_invoice", send(1)), null_reply);
    ASSERT_EQ(rows("SELECT stock_qty FROM products"), std::vector<std::string>{"7"});

    EXPECT_EQ(call("void_invoice", void_request(1)), null_reply);
    EXPECT_EQ(rows("SELECT status FROM invoices WHERE id = 1"), std::vector<std::string>{"void"});
    EXPECT_EQ(rows("SELECT stock_qty FROM products"), std::vector<std::string>{"10"});
    EXPECT_EQ(rows("SELECT balance_cents FROM customers"), std::vector<std::string>{"0"});
    // The void's entry, found by its memo, carries Bea's id, not the created_by 1 of the request.
    EXPECT_EQ(rows("SELECT created_by FROM journal_entries WHERE memo = 'Void invoice #1'"),
              std::vector<std::string>{std::to_string(bea_.id)});

    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(4))), json::success_reply("2"));
    ASSERT_EQ(call("send_invoice", send(2)), null_reply);
    // Invoice 2 has a single line, so this query yields exactly one id.
    const std::int64_t line = int_of("SELECT id FROM invoice_items WHERE invoice_id = 2");

    // The first credit note gets id 1, and its row stores Bea as author together with the given
    // reason.
    EXPECT_EQ(created(call("record_credit_note", credit(2, line, 1))), 1);
    EXPECT_EQ(rows("SELECT stock_qty FROM products"), std::vector<std::string>{"7"});
    EXPECT_EQ(rows("SELECT credited_qty FROM invoice_items WHERE invoice_id = 2"), std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT balance_cents FROM customers"), std::vector<std::string>{"3000"});
    EXPECT_EQ(rows("SELECT created_by, reason FROM credit_notes"),
              std::vector<std::string>{fmt::format("{}|damaged", bea_.id)});

    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // Of 4 units, 1 is credited, so 4 more exceeds the 3 remaining. Item 999 belongs to no
    // invoice. Invoice 1 is void. Invoice 2 can no longer be voided because it now has a credit
    // note.
    const std::vector<Case> cases{
        {"record_credit_note", credit(2, line, 4),
         fmt::format("invalid input: cannot credit 4 of line {} — only 3 remaining (already credited: 1)", line)},
        {"record_credit_note", credit(2, 999, 1), "invalid input: invoice item 999 does not belong to invoice 2"},
        {"record_credit_note", credit(1, line, 1),
         "invalid input: a credit note can only be issued against a sent, paid, or overdue invoice"},
        {"void_invoice", void_request(2),
         "invalid input: invoice 2 has payments or credit notes — issue a credit note instead of voiding it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        const auto before = snapshot();
        EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
        EXPECT_EQ(snapshot(), before);
    }
}

// The notification's sender 061555123 is Dalia's 061-555 123 without punctuation; the candidates
// test shows such a pair counting as a phone match.
TEST_F(InvoiceCommandsTest, APaymentSettlesANotificationOnlyOnce) {
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(2))), json::success_reply("1"));
    ASSERT_EQ(call("send_invoice", send(1)), null_reply);
    ASSERT_EQ(call("record_sms_payment",
                   R"({"notification":{"amount_cents":1000,"sender_number":"061555123",)"
                   R"("sms_timestamp":"2024-05-04T09:00:00+03:00","idempotency_key":"sms-1"}})"),
              json::success_reply("1"));

    // The payment names notification 1 and gets payment id 1. The notification then points back at
    // it, the payment is reconciled, and the pending list is empty.
    EXPECT_EQ(call("record_payment", payment(1, 1000, "mobile_money", "1")), json::success_reply("1"));
    EXPECT_EQ(rows("SELECT matched_type, matched_id FROM sms_payment_notifications"),
              std::vector<std::string>{"invoice_payment|1"});
    EXPECT_EQ(rows("SELECT is_reconciled FROM payments"), std::vector<std::string>{"1"});
    EXPECT_EQ(call("list_pending_sms_payments", "{}"), json::success_reply("[]"));

    // A second payment naming the already matched notification is refused before anything is
    // stored, including the payment itself.
    const auto before = snapshot();
    EXPECT_EQ(call("record_payment", payment(1, 1000, "mobile_money", "1")),
              json::failure_reply("invalid input: notification 1 has already been matched to something"));
    EXPECT_EQ(snapshot(), before);
}

// Days past due are counted to the state's clock.
TEST_F(InvoiceCommandsTest, TheAgingIsAsOfTheStatesClock) {
    // Sent with no due date; the date is then set directly in the table to 2024-03-04, so the
    // clock alone decides the bucket.
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(2))), json::success_reply("1"));
    ASSERT_EQ(call("send_invoice", send(1)), null_reply);
    exec("UPDATE invoices SET due_date = '2024-03-04' WHERE id = 1");
    struct Case {
        int days_after_due;  // at noon
        std::string ranges;
    };
    // The boundaries traced: on the due day the amount is current, days 1 and 30 fall in 1–30, and
    // day 31 moves to 31–60.
    const Case cases[] = {
        {0, R"("current_cents":2000,"days_1_30_cents":0,"days_31_60_cents":0)"},
        {1, R"("current_cents":0,"days_1_30_cents":2000,"days_31_60_cents":0)"},
        {30, R"("current_cents":0,"days_1_30_cents":2000,"days_31_60_cents":0)"},
        {31, R"("current_cents":0,"days_1_30_cents":0,"days_31_60_cents":2000)"},
    };
    const auto due = std::chrono::sys_days{std::chrono::year{2024} / 3 / 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days_after_due);
        // Noon keeps each case well inside its calendar day.
        clock_->set(due + std::chrono::days{c.days_after_due} + std::chrono::hours{12});
        const auto aging = call("get_ar_aging", "{}");
        ASSERT_TRUE(aging.ok) << aging.text;
        // Only the bucket fields are matched, as a substring of the reply.
        EXPECT_NE(aging.text.find(c.ranges), std::string::npos) << aging.text;
    }
}

// Invoice 1 is sent with 2000 owing; draft 2 of 1000 is counted by the page but adds nothing to
// the aging.
TEST_F(InvoiceCommandsTest, PagesAgingAndPaymentCandidates) {
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(2))), json::success_reply("1"));
    ASSERT_EQ(call("send_invoice", send(1)), null_reply);
    ASSERT_EQ(call("create_draft_invoice", new_draft(widget_line(1))), json::success_reply("2"));

    const auto page = call("get_invoice_page", R"({"request":{"page":1,"page_size":200}})");
    ASSERT_TRUE(page.ok) << page.text;
    // The total counts both invoices, the draft included, and a page of 200 holds both.
    EXPECT_EQ(testing::arguments(page.text).find("total_count")->as_uint(), 2U);
    EXPECT_EQ(testing::arguments(page.text).find("items")->as_array().size(), 2U);

    // An opening balance alone is current; a customer who owes nothing is not listed.
    exec("INSERT INTO customers (name, phone, balance_cents) VALUES ('Omar', '070', 700)");
    exec("INSERT INTO customers (name, phone, balance_cents) VALUES ('Nobody', '071', 0)");
    const std::int64_t omar = int_of("SELECT id FROM customers WHERE name = 'Omar'");
    // Dalia's 2000 has no due date and counts as current. Omar's 700 has no invoice behind it and
    // is current too.
    EXPECT_EQ(call("get_ar_aging", "{}"),
              json::success_reply(fmt::format(
                  R"([{{"customer_id":{},"customer_name":"Dalia","current_cents":2000,"days_1_30_cents":0,)"
                  R"("days_31_60_cents":0,"days_61_90_cents":0,"days_90_plus_cents":0,"total_cents":2000}},)"
                  R"({{"customer_id":{},"customer_name":"Omar","current_cents":700,"days_1_30_cents":0,)"
                  R"("days_31_60_cents":0,"days_61_90_cents":0,"days_90_plus_cents":0,"total_cents":700}}])",
                  dalia_, omar)));

    struct Notification {
        std::string key;
        std::int64_t amount;
        std::string sender;
        int hours_ago;
    };
    // "both" matches the 2000 balance and Dalia's phone, "amount" only the balance, and "phone"
    // only the number. "stale phone" has the right number but is 49 hours old, and "neither"
    // matches nothing; neither of these two is listed.
    const std::vector<Notification> notifications{
        {"both", 2000, "061555123", 1},   {"amount", 2000, "099", 2}, {"phone", 5, "061555123", 3},
        {"stale phone", 5, "061555123", 49}, {"neither", 5, "099", 4},
    };
    // Each is recorded that many hours before the list is asked for.
    const auto asked = clock_->now();
    // Moving the clock back before each record stamps that notification hours_ago before `asked`;
    // the clock is restored afterwards.
    for (const auto& n : notifications) {
        clock_->set(asked - std::chrono::hours{n.hours_ago});
        ASSERT_TRUE(call("record_sms_payment",
                         fmt::format(R"({{"notification":{{"amount_cents":{},"sender_number":"{}",)"
                                     R"("sms_timestamp":"2024-05-05T10:00:00Z","idempotency_key":"{}"}}}})",
                                     n.amount, n.sender, n.key))
                        .ok);
    }
    clock_->set(asked);

    const auto candidates = call("get_invoice_payment_candidates", R"({"invoice_id":1,"balance_cents":2000})");
    ASSERT_TRUE(candidates.ok) << candidates.text;
    const auto listed = testing::arguments(candidates.text);
    std::vector<std::string> reasons;
    for (const auto& row : listed.as_array()) {
        reasons.push_back(row.find("idempotency_key")->as_string() + ":" + row.find("match_reason")->as_string());
    }
    // The expected order is both, amount, phone, which is also youngest first.
    EXPECT_EQ(reasons, (std::vector<std::string>{"both:both", "amount:amount", "phone:phone"}));

    // An unknown invoice yields an empty list, not a refusal.
    EXPECT_EQ(call("get_invoice_payment_candidates", R"({"invoice_id":99,"balance_cents":2000})"),
              json::success_reply("[]"));
}

}  // namespace
}  // namespace shop::commands
