// A checkout sent again under its order's key, through the window and a
// paired device alike: the same order is answered with the sale it recorded,
// a changed order is refused with nothing written, and two copies racing
// each other still store one sale.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.hpp"
#include "network/lan_test_support.hpp"

namespace shop::network::testing {
namespace {

// Which route a checkout takes. Window calls the dispatcher in process as the window caller.
// Network posts to the LAN server with the paired device's bearer token. The instantiation at the
// end runs every test once for each value.
enum class Through { Window, Network };

// Each test starts from five accounts, the cashier Ann, two products, and a device paired as "Till
// 2". Ann is set as the window session and is also logged in on that device, so both routes record
// sales as the same cashier.
class RepeatedCheckout : public LanServerTest, public ::testing::WithParamInterface<Through> {
protected:
    RepeatedCheckout() {
        cash_ = add_account("Cash", "asset");
        inventory_ = add_account("Inventory", "asset");
        sales_ = add_account("Sales", "income");
        cogs_ = add_account("Cost of goods sold", "expense");
        discounts_ = add_account("Discounts", "expense");
        const User cashier = add_user("Ann", "111111", UserRole::Cashier);
        state_->sessions->set_session(cashier);
        token_ = pair_device("Till 2");
        // The paired token is of no use for sales until the device logs in with the cashier's PIN.
        // Throwing here stops the test before any case can run with a token that was never logged
        // in.
        if (invoke(token_, "login", R"({"pin":"111111"})").status != 200) throw std::runtime_error("no login");
        // Prices and costs come in the same cents unit the products table uses. The lamp sells for
        // 1200 and costs 700; the oil sells for 350 and costs 100.
        lamp_ = product("Lamp", 1200, 700);
        oil_ = product("Oil", 350, 100);
    }

    // Each route's answer is cut down to one shape so the two routes compare alike. On success the
    // text is the recorded sale's id: the tests build refusals from it and match it against
    // journal source ids. The defaulted == lets a copy's answer be checked against the first
    // answer whole.
    struct Outcome {
        bool ok = false;
        std::string text;
        bool operator==(const Outcome&) const = default;
    };

    // Every product starts with six in the store and six in the warehouse. Its id is read back as
    // MAX(id), which is correct only while nothing else inserts products in between.
    std::int64_t product(const std::string& name, std::int64_t price, std::int64_t cost) {
        exec(fmt::format("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
                         "VALUES ('{}', {}, {}, 6, 6)",
                         name, price, cost));
        return int_of("SELECT MAX(id) FROM products");
    }

    // The register's request: `lines` as JSON objects, the rest fixed but
    // for the discount.
    std::string sale(const std::string& key, const std::string& lines, std::int64_t discount = 0) const {
        // The doubled braces are fmt's escapes for literal braces. The whole request sits under
        // "input". For example, sale("k", line(3, 1)) gives items
        // [{"product_id":3,"qty":1,"fulfillment_location":"store"}], the discount is 0, and the
        // key is "k".
        return fmt::format(R"({{"input":{{"entry_date":"2026-12-16","cashier_id":1,"customer_id":null,"items":[{}],)"
                           R"("payment_method":"cash","payment_account_id":{},"revenue_account_id":{},)"
                           R"("currency":"USD","reference_number":null,"cogs_account_id":{},)"
                           R"("inventory_account_id":{},"discount_account_id":{},"discount_cents":{},)"
                           R"("idempotency_key":"{}"}}}})",
                           lines, cash_, sales_, cogs_, inventory_, discounts_, discount, key);
    }
    // One item object. The fulfilment location is "store" unless the caller names another.
    std::string line(std::int64_t product_id, std::int64_t qty, const char* location = "store") const {
        return fmt::format(R"({{"product_id":{},"qty":{},"fulfillment_location":"{}"}})", product_id, qty, location);
    }

    // One checkout through the channel under test, on its own client so
    // copies can race.
    Outcome checkout(const std::string& body) {
        // Each call builds its own CurlClient, so racing threads never share a connection. A
        // status other than 200 or 400 fails the test, and it still comes back as a failed
        // Outcome, so the caller's own checks report as well.
        if (GetParam() == Through::Network) {
            CurlClient client(Protocol::Http1);
            const Reply reply = client.send(server_->port(), {.path = "/invoke/record_sale",
                                                              .body = body,
                                                              .headers = {"Authorization: Bearer " + token_}});
            EXPECT_TRUE(reply.status == 200 || reply.status == 400) << reply.status << " " << reply.body;
            return {reply.status == 200, reply.body};
        }
        // The window route runs on this thread against the same shared state the server uses. It
        // parses the same JSON body, so both routes see identical input.
        const auto reply = dispatcher_.dispatch("record_sale", state_.get(), Caller::window(),
                                                commands::testing::arguments(body)).reply;
        return {reply.ok, reply.text};
    }

    // Each body sent at once from a till of its own.
    std::vector<Outcome> race(const std::vector<std::string>& bodies) {
        // The outcomes are sized before any thread starts, and each thread writes only its own
        // slot, so no lock is needed.
        std::vector<Outcome> outcomes(bodies.size());
        // The latch counts one arrival per body. No thread sends until every thread has arrived,
        // which makes the copies as close to simultaneous as the threads allow.
        std::latch start(static_cast<std::ptrdiff_t>(bodies.size()));
        std::vector<std::thread> tills;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            tills.emplace_back([&, i] {
                start.arrive_and_wait();
                outcomes[i] = checkout(bodies[i]);
            });
        }
        // Joining before the return keeps the references captured by [&] valid, and it makes every
        // outcome complete before anyone reads it.
        for (auto& till : tills) till.join();
        return outcomes;
    }

    // What a sale writes: its rows, its lines, the stock and its movements,
    // and the journal.
    std::vector<std::string> books() {
        // Rows from all six tables, each in id order, joined into one list. Two snapshots are
        // equal only when no sale, line, stock count, movement, journal entry or journal line was
        // added or changed between them.
        std::vector<std::string> all;
        for (const char* query : {"SELECT id, total_cents, discount_cents FROM sales ORDER BY id",
                                  "SELECT sale_id, product_id, qty, fulfillment_location FROM sale_items ORDER BY id",
                                  "SELECT id, stock_qty, warehouse_qty FROM products ORDER BY id",
                                  "SELECT product_id, qty_change FROM stock_movements ORDER BY id",
                                  "SELECT id, source_type, source_id FROM journal_entries ORDER BY id",
                                  "SELECT entry_id, account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"}) {
            for (auto& row : rows(query)) all.push_back(row);
        }
        return all;
    }

    // Only the window route uses this dispatcher.
    const commands::Dispatcher dispatcher_;
    std::string token_;
    std::int64_t cash_ = 0, inventory_ = 0, sales_ = 0, cogs_ = 0, discounts_ = 0;
    std::int64_t lamp_ = 0, oil_ = 0;
};

// The first sale takes one lamp from the store, two oils from the warehouse, and a 50 discount.
TEST_P(RepeatedCheckout, TheSameOrderSentAgainGetsTheSaleItRecorded) {
    const Outcome first = checkout(sale("order-1", line(lamp_, 1) + "," + line(oil_, 2, "warehouse"), 50));
    ASSERT_TRUE(first.ok) << first.text;

    // Its lines may come back in another order; the stock it took is gone,
    // and the copy is not refused for it.
    exec(fmt::format("UPDATE products SET stock_qty = 0, warehouse_qty = 0 WHERE id IN ({}, {})", lamp_, oil_));
    // The snapshot is taken after both stocks are zeroed. The repeat sends its lines in the other
    // order, and with zero stock it could not be recorded again. Getting the first answer back
    // unchanged shows the copy is matched to the stored sale, not sold a second time.
    const auto emptied = books();
    EXPECT_EQ(checkout(sale("order-1", line(oil_, 2, "warehouse") + "," + line(lamp_, 1), 50)), first);
    EXPECT_EQ(books(), emptied);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM sales"), 1);
}

TEST_P(RepeatedCheckout, AChangedOrderUnderAUsedKeyIsRefusedAndWritesNothing) {
    const Outcome first = checkout(sale("order-1", line(lamp_, 1)));
    ASSERT_TRUE(first.ok) << first.text;
    const auto recorded = books();
    // The refusal names the first sale's id, and the changed cases below must all get exactly this
    // text.
    const std::string refusal = fmt::format(
        "invalid input: this checkout was already recorded as sale {}; the order has changed since", first.text);

    struct Case {
        const char* name;
        std::string body;
    };
    // Each case differs from the recorded order in exactly one respect: an extra line, the
    // quantity, the location, or the discount.
    const std::vector<Case> cases{
        {"an oil rung up after the answer was lost", sale("order-1", line(lamp_, 1) + "," + line(oil_, 1))},
        {"a second lamp", sale("order-1", line(lamp_, 2))},
        {"the lamp from the warehouse", sale("order-1", line(lamp_, 1, "warehouse"))},
        {"a discount given", sale("order-1", line(lamp_, 1), 100)},
    };
    // Every case is compared with the snapshot taken right after the first sale. So each refusal,
    // and every refusal before it, must leave all six tables untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkout(c.body), (Outcome{false, refusal}));
        EXPECT_EQ(books(), recorded);
    }
    // Under a key of its own the changed order is a sale of its own.
    const Outcome next = checkout(sale("order-2", line(oil_, 1)));
    // A new key makes a separate sale, so its id must differ from the first.
    ASSERT_TRUE(next.ok) << next.text;
    EXPECT_NE(next.text, first.text);
}

TEST_P(RepeatedCheckout, TwoCopiesRacingStoreOneSale) {
    // Each round uses a key of its own. Otherwise a later round would simply be a copy of an
    // earlier round's sale.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string body = sale(fmt::format("race-{}", round), line(oil_, 1));
        const auto sales_before = int_of("SELECT COUNT(*) FROM sales");
        const auto oil_before = int_of(fmt::format("SELECT stock_qty FROM products WHERE id = {}", oil_));
        // Both threads send the very same body under the same key.
        const auto outcomes = race({body, body});

        // Exactly one sale happens. Both copies get the same id, the oil's stock falls by one, and
        // one journal entry points at that sale.
        ASSERT_TRUE(outcomes[0].ok) << outcomes[0].text;
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM sales"), sales_before + 1);
        EXPECT_EQ(int_of(fmt::format("SELECT stock_qty FROM products WHERE id = {}", oil_)), oil_before - 1);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM journal_entries WHERE source_type = 'sale' "
                                     "AND source_id = {}",
                                     outcomes[0].text)),
                  1);
    }
}

// A changed copy racing the first: whichever the primary takes first is the
// sale, and the other is refused naming it, with only the sale's stock gone.
TEST_P(RepeatedCheckout, AChangedCopyRacingTheFirstIsRefusedWhicheverComesFirst) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string key = fmt::format("race-changed-{}", round);
        // Same key, different orders: the first body has oil alone, the second has oil and a lamp.
        const std::vector<std::string> bodies{sale(key, line(oil_, 1)), sale(key, line(oil_, 1) + "," + line(lamp_, 1))};
        // This sets stock_qty for every product back to 6 each round, so the stock checks below
        // can use fixed numbers.
        exec("UPDATE products SET stock_qty = 6");
        const auto sales_before = int_of("SELECT COUNT(*) FROM sales");
        const auto outcomes = race(bodies);

        // Exactly one of the two copies must succeed. If both succeeded, or both failed, this line
        // stops the round.
        ASSERT_NE(outcomes[0].ok, outcomes[1].ok) << outcomes[0].text << " / " << outcomes[1].text;
        // sold is the index of the body that won. Whichever it was, the loser's refusal names the
        // winner's id.
        const std::size_t sold = outcomes[0].ok ? 0 : 1;
        EXPECT_EQ(outcomes[1 - sold].text,
                  fmt::format("invalid input: this checkout was already recorded as sale {}; the order has changed since",
                              outcomes[sold].text));
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM sales"), sales_before + 1);
        // Both bodies hold one oil, so the oil ends at 5 whichever wins. The lamp falls to 5 only
        // when the second body wins (sold == 1); otherwise it stays at 6.
        EXPECT_EQ(int_of(fmt::format("SELECT stock_qty FROM products WHERE id = {}", oil_)), 5);
        EXPECT_EQ(int_of(fmt::format("SELECT stock_qty FROM products WHERE id = {}", lamp_)), sold == 1 ? 5 : 6);
    }
}

// Each run gets a readable suffix. For example:
// BothChannels/RepeatedCheckout.TwoCopiesRacingStoreOneSale/Network.
INSTANTIATE_TEST_SUITE_P(BothChannels, RepeatedCheckout, ::testing::Values(Through::Window, Through::Network),
                         [](const ::testing::TestParamInfo<Through>& info) {
                             return info.param == Through::Window ? "Window" : "Network";
                         });

}  // namespace
}  // namespace shop::network::testing
