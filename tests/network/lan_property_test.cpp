// Random business events sent through the window's channel and a device's
// at once, interleaved from fixed seeds; every few steps the books are
// checked: the health check is clean, every entry balances, no stock is
// below zero and nothing is refunded, credited or returned past what it had.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "network/lan_test_support.hpp"

namespace shop::network::testing {
namespace {

// Fixture whose seed parameter drives every random choice, setup included, so each seed replays
// the same sequence of events, channels and amounts. Fixed ids of accounts, products and parties
// are set up once in the constructor. The vectors of accepted sales, invoices and orders grow as
// steps succeed and feed later refunds, payments and returns.
class InterleavedChannels : public LanServerTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // rng_ is seeded in the initializer list before the body runs, because pick() and coin() are
    // already used below. Accounts come first since product creation needs the equity and
    // inventory ids. The owner session and the paired, logged-in device must exist before any
    // send(), which may take either channel.
    InterleavedChannels() : rng_(GetParam()) {
        cash_ = add_account("Cash", "asset");
        ar_ = add_account("Accounts receivable", "asset");
        inventory_ = add_account("Inventory", "asset");
        ap_ = add_account("Accounts payable", "liability");
        equity_ = add_account("Opening balance equity", "equity");
        sales_ = add_account("Sales", "income");
        cogs_ = add_account("Cost of goods sold", "expense");
        discounts_ = add_account("Discounts", "expense");
        const User owner = add_user("Ann", "111111", UserRole::Owner);
        state_->sessions->set_session(owner);
        token_ = pair_device("Till 2");
        // A refused login aborts fixture construction, so no step runs on an unauthenticated
        // token.
        if (invoke(token_, "login", R"({"pin":"111111"})").status != 200) throw std::runtime_error("no login");

        // Each product gets a random price, cost and opening stock of 0 to 8, and is created
        // through whichever channel coin() picks. Doubled braces are fmt's escape for literal JSON
        // braces.
        for (const char* name : {"Tea", "Rice", "Soap"}) {
            products_.push_back(created("create_product",
                                        fmt::format(R"({{"input":{{"sku":null,"name":"{}","price_cents":{},)"
                                                    R"("cost_cents":{},"currency":"USD","stock_qty":{},)"
                                                    R"("opening_stock_offset_account_id":{},)"
                                                    R"("inventory_account_id":{},"created_by":1}}}})",
                                                    name, pick(100, 900), pick(10, 90), pick(0, 8), equity_,
                                                    inventory_)));
        }
        customer_ = created("create_customer", R"({"input":{"name":"Dalia","phone":"061","currency":"USD",)"
                                               R"("guarantor_name":null,"guarantor_phone":null,"created_by":1}})");
        supplier_ = created("create_supplier",
                            R"({"input":{"name":"Acme","phone":"062","currency":"USD","created_by":1}})");
    }

    // ok is whether the channel accepted the command; text is the reply body, which callers parse
    // as the new record's id on success.
    struct Outcome {
        bool ok = false;
        std::string text;
    };

    // One command through the channel the dice chose.
    Outcome send(const std::string& command, const std::string& body, bool network) {
        if (network) {
            const Reply reply = invoke(token_, command, body);
            EXPECT_TRUE(reply.status == 200 || reply.status == 400) << command << " " << reply.status << " " << reply.body;
            // A body the network cannot read would pass for a refused event.
            EXPECT_FALSE(reply.body.starts_with("invalid request body")) << command << " " << reply.body;
            if (reply.status == 200) ++done_on_network_;
            return {reply.status == 200, reply.body};
        }
        // Function-local static, built on the first window call and reused by every later call in
        // every seeded instance.
        static const commands::Dispatcher dispatcher;
        const auto reply = dispatcher.dispatch(command, state_.get(), Caller::window(),
                                               commands::testing::arguments(body)).reply;
        // As on the network side, an unparseable body must not pass as a refused event.
        EXPECT_FALSE(reply.text.starts_with("invalid args")) << command << " " << reply.text;
        if (reply.ok) ++done_on_window_;
        return {reply.ok, reply.text};
    }
    // The channel is drawn at call time, so each call consumes one random draw before the command
    // runs.
    Outcome send(const std::string& command, const std::string& body) { return send(command, body, coin()); }

    // Used only where refusal means setup cannot go on: it throws with the reply text, and
    // std::stoll throws if the accepted reply is not a number.
    std::int64_t created(const std::string& command, const std::string& body) {
        const Outcome outcome = send(command, body);
        if (!outcome.ok) throw std::runtime_error(command + ": " + outcome.text);
        return std::stoll(outcome.text);
    }

    // Both bounds are inclusive; a fresh distribution each call keeps all state in rng_.
    std::int64_t pick(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(rng_);
    }
    bool coin() { return pick(0, 1) == 1; }
    template <typename T>
    T one_of(const std::vector<T>& items) {
        // Callers must pass a non-empty vector. refund, payment_or_credit and purchase check
        // emptiness first, and products_ holds three items after setup.
        return items[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(items.size()) - 1))];
    }
    // A day from 01 to 28 of one fixed month, zero-padded, so a draw of 5 gives day 05.
    std::string day() { return fmt::format("2024-05-{:02}", pick(1, 28)); }

    // One or two lines, each a random product (possibly the same one twice) with quantity 1 to 4
    // and a random location. A sale may be refused, and only accepted ones are remembered for
    // refunds.
    void sale() {
        std::string lines;
        const auto count = pick(1, 2);
        for (std::int64_t i = 0; i < count; ++i) {
            if (i > 0) lines += ",";
            lines += fmt::format(R"({{"product_id":{},"qty":{},"fulfillment_location":"{}"}})", one_of(products_),
                                 pick(1, 4), coin() ? "store" : "warehouse");
        }
        const Outcome outcome = send(
            "record_sale",
            fmt::format(R"({{"input":{{"entry_date":"{}","cashier_id":1,"customer_id":null,"items":[{}],)"
                        R"("payment_method":"cash","payment_account_id":{},"revenue_account_id":{},)"
                        R"("currency":"USD","reference_number":null,"cogs_account_id":{},)"
                        R"("inventory_account_id":{},"discount_account_id":{},"discount_cents":{}}}}})",
                        day(), lines, cash_, sales_, cogs_, inventory_, discounts_, pick(0, 1) * pick(0, 150)));
        // The reply text is the new sale id.
        if (outcome.ok) sales_made_.push_back(std::stoll(outcome.text));
    }

    // The product and quantity are drawn independently of the chosen sale, so many refunds name a
    // product not sold or too many units. A refusal is fine; check_books catches any that get
    // through.
    void refund() {
        if (sales_made_.empty()) return;
        send("record_refund",
             fmt::format(R"({{"input":{{"sale_id":{},"items":[{{"product_id":{},"qty":{}}}],"reason":"back",)"
                         R"("entry_date":"2024-05-28","payment_account_id":{},"revenue_account_id":{},)"
                         R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},)"
                         R"("created_by":1}}}})",
                         one_of(sales_made_), one_of(products_), pick(1, 3), cash_, sales_, discounts_, cogs_,
                         inventory_));
    }

    // Half the time stock is adjusted by plus or minus 1 to 5 against equity, otherwise 1 to 4
    // units move between store and warehouse. Either can ask for more than is on hand, which must
    // not leave a negative quantity.
    void stock_move() {
        if (coin()) {
            const auto change = coin() ? pick(1, 5) : -pick(1, 5);
            send("adjust_stock", fmt::format(R"({{"input":{{"product_id":{},"qty_change":{},"reason":"correction",)"
                                             R"("offset_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
                                             one_of(products_), change, equity_, inventory_));
        } else {
            send("transfer_stock", fmt::format(R"({{"input":{{"product_id":{},"qty":{},"direction":"{}",)"
                                               R"("created_by":1}}}})",
                                               one_of(products_), pick(1, 4), coin() ? "to_warehouse" : "to_store"));
        }
    }

    // A draft is created, then sent to post it. draft.text, the draft id, goes into the JSON
    // unquoted as a number, and only invoices that were sent are kept.
    void invoice() {
        const Outcome draft = send(
            "create_draft_invoice",
            fmt::format(R"({{"input":{{"customer_id":{},"invoice_date":"{}","due_date":null,"currency":"USD",)"
                        R"("discount_cents":0,"items":[{{"description":"Delivery","qty":{},"unit_price_cents":{},)"
                        R"("product_name":null}}]}}}})",
                        customer_, day(), pick(1, 3), pick(100, 900)));
        if (!draft.ok) return;
        const Outcome sent = send(
            "send_invoice",
            fmt::format(R"({{"input":{{"invoice_id":{},"entry_date":"2024-05-28","ar_account_id":{},)"
                        R"("revenue_account_id":{},"cogs_account_id":{},"inventory_account_id":{},"created_by":1,)"
                        R"("discount_account_id":{}}}}})",
                        draft.text, ar_, sales_, cogs_, inventory_, discounts_));
        if (sent.ok) invoices_.push_back(std::stoll(draft.text));
    }

    // The payment amount of 1 to 1500 cents may exceed what is owed, and the credit quantity of 1
    // to 2 may exceed the item's 1 to 3 units or what was already credited.
    void payment_or_credit() {
        if (invoices_.empty()) return;
        const auto invoice = one_of(invoices_);
        if (coin()) {
            send("record_payment",
                 fmt::format(R"({{"input":{{"invoice_id":{},"payment_date":"2024-05-28","amount_cents":{},)"
                             R"("currency":"USD","method":"cash","reference_number":null,"ar_account_id":{},)"
                             R"("payment_account_id":{},"created_by":1,"matched_notification_id":null}}}})",
                             invoice, pick(1, 1500), ar_, cash_));
        } else {
            // Each invoice here has one item, so MIN(id) is that item.
            const auto item =
                int_of(fmt::format("SELECT MIN(id) FROM invoice_items WHERE invoice_id = {}", invoice));
            send("record_credit_note",
                 fmt::format(R"({{"input":{{"invoice_id":{},"items":[{{"invoice_item_id":{},"qty":{}}}],)"
                             R"("reason":"late","entry_date":"2024-05-28","ar_account_id":{},)"
                             R"("revenue_account_id":{},"discount_account_id":{},"cogs_account_id":{},)"
                             R"("inventory_account_id":{},"created_by":1}}}})",
                             invoice, item, pick(1, 2), ar_, sales_, discounts_, cogs_, inventory_));
        }
    }

    // With received orders on hand, half the time a return is made against one; otherwise a new
    // order is drafted and received. coin() is drawn only when orders_ is non-empty, because &&
    // short-circuits.
    void purchase() {
        if (!orders_.empty() && coin()) {
            const auto order = one_of(orders_);
            const auto item =
                int_of(fmt::format("SELECT MIN(id) FROM purchase_order_items WHERE purchase_order_id = {}", order));
            // The return quantity of 1 to 4 may exceed the ordered 1 to 6 units less earlier
            // returns.
            send("record_purchase_order_return",
                 fmt::format(R"({{"input":{{"purchase_order_id":{},"items":[{{"purchase_order_item_id":{},"qty":{}}}],)"
                             R"("reason":"damp","entry_date":"2024-05-28","ap_account_id":{},)"
                             R"("inventory_account_id":{},"created_by":1}}}})",
                             order, item, pick(1, 4), ap_, inventory_));
            // A return ends the step, so each step records at most one kind of event.
            return;
        }
        const Outcome draft = send(
            "create_draft_purchase_order",
            fmt::format(R"({{"input":{{"supplier_id":{},"order_date":"{}","currency":"USD",)"
                        R"("items":[{{"product_id":{},"qty":{},"unit_cost_cents":{}}}],"created_by":1}}}})",
                        supplier_, day(), one_of(products_), pick(1, 6), pick(10, 90)));
        if (!draft.ok) return;
        const Outcome received =
            send("receive_purchase_order",
                 fmt::format(R"({{"input":{{"po_id":{},"entry_date":"2024-05-28","ap_account_id":{},)"
                             R"("inventory_account_id":{},"created_by":1}}}})",
                             draft.text, ap_, inventory_));
        // Only received orders are tracked, since returns need received goods.
        if (received.ok) orders_.push_back(std::stoll(draft.text));
    }

    void journal_entry() {
        const auto amount = pick(1, 5000);
        // Now and then one side is off by a cent, which must be refused.
        const auto other = amount + (pick(0, 9) == 0 ? 1 : 0);
        send("create_journal_entry",
             fmt::format(R"({{"input":{{"entry_date":"{}","memo":"float","currency":"USD","lines":[)"
                         R"({{"account_id":{},"debit_cents":{},"credit_cents":0}},)"
                         R"({{"account_id":{},"debit_cents":0,"credit_cents":{}}}],"created_by":1}}}})",
                         day(), cash_, amount, equity_, other));
    }

    void payment_notice() {
        // The window's envelope is "notification", the network's "input".
        const bool network = coin();
        send("record_sms_payment",
             fmt::format(R"({{"{}":{{"amount_cents":{},"sender_number":"061555",)"
                         R"("sms_timestamp":"2024-05-05T10:00:00Z","idempotency_key":"k-{}"}}}})",
                         network ? "input" : "notification", pick(1, 2000), pick(1, 40)),
             network);
    }

    // What must hold whatever the dice did.
    void check_books(int step) {
        // Every failure below is labelled with the step that preceded the check.
        SCOPED_TRACE(fmt::format("after step {}", step));
        const auto health = state_->health_check->check_ledger_health();
        // Without a result there is nothing to inspect, so check_books stops here.
        ASSERT_TRUE(health.has_value());
        // Each reported issue becomes its own non-fatal failure, so all of them show up.
        for (const auto& issue : health->issues) ADD_FAILURE() << issue.check << ": " << issue.description;
        // Any entry whose debits and credits differ, or that moves nothing, is listed.
        EXPECT_EQ(rows("SELECT entry_id FROM journal_lines GROUP BY entry_id "
                        "HAVING SUM(debit_cents) != SUM(credit_cents) OR SUM(debit_cents) = 0"),
                  std::vector<std::string>{});
        EXPECT_EQ(rows("SELECT name FROM products WHERE stock_qty < 0 OR warehouse_qty < 0"),
                  std::vector<std::string>{});
        // Per sale and product, units sold, units marked refunded on sale_items and units in
        // refund rows must agree, with neither count above units sold. For example, two Tea lines
        // of 2 and 3 give sold 5; refunds of 3 and 2 pass, and another refund of 1 gives back 6
        // and is flagged.
        EXPECT_EQ(rows("SELECT s.sale_id FROM (SELECT sale_id, product_id, SUM(qty) AS sold, "
                        "SUM(refunded_qty) AS marked FROM sale_items GROUP BY sale_id, product_id) s "
                        "LEFT JOIN (SELECT r.sale_id, i.product_id, SUM(i.qty) AS back FROM refunds r "
                        "JOIN refund_items i ON i.refund_id = r.id GROUP BY r.sale_id, i.product_id) b "
                        "ON b.sale_id = s.sale_id AND b.product_id = s.product_id "
                        "WHERE COALESCE(b.back, 0) > s.sold OR s.marked > s.sold "
                        "OR COALESCE(b.back, 0) != s.marked"),
                  std::vector<std::string>{});
        // Lists refund items for a product the sale never had.
        EXPECT_EQ(rows("SELECT r.sale_id FROM refunds r JOIN refund_items i ON i.refund_id = r.id "
                        "WHERE NOT EXISTS (SELECT 1 FROM sale_items s WHERE s.sale_id = r.sale_id "
                        "AND s.product_id = i.product_id)"),
                  std::vector<std::string>{});
        // Credited units, summed over notes or as marked on the item, may not exceed the invoiced
        // quantity.
        EXPECT_EQ(rows("SELECT i.id FROM invoice_items i LEFT JOIN (SELECT invoice_item_id, SUM(qty) AS back "
                        "FROM credit_note_items GROUP BY invoice_item_id) c ON c.invoice_item_id = i.id "
                        "WHERE COALESCE(c.back, 0) > i.qty OR i.credited_qty > i.qty"),
                  std::vector<std::string>{});
        // The same rule for purchase order returns against ordered quantity.
        EXPECT_EQ(rows("SELECT i.id FROM purchase_order_items i LEFT JOIN (SELECT purchase_order_item_id, "
                        "SUM(qty) AS back FROM purchase_order_return_items GROUP BY purchase_order_item_id) r "
                        "ON r.purchase_order_item_id = i.id WHERE COALESCE(r.back, 0) > i.qty OR i.returned_qty > i.qty"),
                  std::vector<std::string>{});
    }

    // The only source of randomness, so the seed alone fixes the whole run.
    std::mt19937 rng_;
    std::string token_;
    std::int64_t cash_ = 0, ar_ = 0, inventory_ = 0, ap_ = 0, equity_ = 0, sales_ = 0, cogs_ = 0, discounts_ = 0;
    std::int64_t customer_ = 0, supplier_ = 0;
    std::vector<std::int64_t> products_, sales_made_, invoices_, orders_;
    // Only accepted commands are counted, per channel.
    int done_on_network_ = 0, done_on_window_ = 0;
};

// 240 steps, each one of eight event kinds; default covers draw 7. The books are checked every 8
// steps, 30 times in all.
TEST_P(InterleavedChannels, TheBooksHoldWhateverTheOrder) {
    constexpr int steps = 240;
    for (int step = 1; step <= steps; ++step) {
        switch (pick(0, 7)) {
            case 0: sale(); break;
            case 1: refund(); break;
            case 2: stock_move(); break;
            case 3: invoice(); break;
            case 4: payment_or_credit(); break;
            case 5: purchase(); break;
            case 6: journal_entry(); break;
            default: payment_notice(); break;
        }
        if (step % 8 == 0) {
            check_books(step);
            // Stopping at the first failing check keeps later steps from piling up failures caused
            // by the same fault.
            if (HasFatalFailure() || HasNonfatalFailure()) return;
        }
    }
    // Both channels did their share, and the dice reached every kind of
    // event that leaves a record.
    EXPECT_GT(done_on_network_, steps / 5);
    EXPECT_GT(done_on_window_, steps / 5);
    EXPECT_GT(sales_made_.size(), 0u);
    EXPECT_GT(invoices_.size(), 0u);
    EXPECT_GT(orders_.size(), 0u);
    // Each table must gain at least one row, so some refunds, credits, payments, returns and
    // notices were accepted despite their random arguments.
    for (const char* table : {"refunds", "credit_notes", "payments", "purchase_order_returns",
                              "sms_payment_notifications"}) {
        EXPECT_GT(int_of(fmt::format("SELECT COUNT(*) FROM {}", table)), 0) << table;
    }
    // Manual entries come only from journal_entry, so at least one balanced entry must have been
    // stored.
    EXPECT_GT(int_of("SELECT COUNT(*) FROM journal_entries WHERE source_type = 'manual'"), 0);
}

// Each seed runs as its own test with a fresh fixture and database state, apart from the shared
// static dispatcher.
INSTANTIATE_TEST_SUITE_P(Seeds, InterleavedChannels, ::testing::Values(7u, 2024u, 90210u));

}  // namespace
}  // namespace shop::network::testing
