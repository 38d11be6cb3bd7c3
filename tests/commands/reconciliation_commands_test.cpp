// The reconciliation commands through the window's dispatcher against a real
// database: a repeated notification is stored once, a match claims a
// notification and ticks its sale in one step and never takes one already
// claimed, the reconciled mark goes both ways, and the two pages keep the
// same bounds as every other page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"

namespace shop::commands {
namespace {

// The success reply a command gives when it returns no value; match_sms_payment and
// mark_reconciled are both expected to answer with it.
const json::Reply null_reply = json::success_reply("null");

// One call that must be refused: a title for the trace, the command and its JSON args, and the
// exact error text expected in the failure reply.
struct Case {
    std::string title;
    std::string command;
    std::string args;
    std::string error;
};

// Every test starts from the rows the constructor seeds, and every command call runs as the
// cashier signed in there.
class ReconciliationCommandsTest : public testing::AreaCommandTest {
protected:
    // The tests rely on the ids these inserts produce: sales 1, 2 and 3 in insert order (MM1, the
    // cash sale, MM3), customer 1, invoice 1 and payment 1. Carl is signed in before any command
    // is called.
    ReconciliationCommandsTest() {
        carl_ = sign_in("Carl", "333333", UserRole::Cashier);
        // Two mobile-money sales around a cash sale, and a mobile-money
        // payment of a sent invoice.
        exec(fmt::format(
            "INSERT INTO sales (sale_date, cashier_id, total_cents, payment_method, reference_number) VALUES "
            "('2024-05-01 10:00:00', {0}, 1500, 'mobile_money', 'MM1'), "
            "('2024-05-02 10:00:00', {0}, 800, 'cash', NULL), "
            "('2024-05-04 10:00:00', {0}, 2500, 'mobile_money', 'MM3')",
            carl_.id));
        exec("INSERT INTO customers (name, phone) VALUES ('Dalia', '061')");
        // customer_id 1 is the customer inserted just above, and payment 1 below points at this
        // invoice as invoice_id 1.
        exec("INSERT INTO invoices (customer_id, invoice_date, total_cents, status) VALUES (1, '2024-05-01', 900, "
             "'sent')");
        exec("INSERT INTO payments (payment_date, amount_cents, method, reference_number, invoice_id) VALUES "
             "('2024-05-03', 900, 'mobile_money', 'MM2', 1)");
    }

    // Builds the args for record_sms_payment. Only the amount and the idempotency key vary; the
    // sender and timestamp are fixed. The doubled braces are fmt escapes for literal JSON braces.
    static std::string notification(const std::string& key, std::int64_t amount) {
        return fmt::format(R"({{"notification":{{"amount_cents":{},"sender_number":"061555",)"
                           R"("sms_timestamp":"2024-05-01T10:00:00Z","idempotency_key":"{}"}}}})",
                           amount, key);
    }

    // Builds the args for match_sms_payment, which links one notification to one sale.
    static std::string match(std::int64_t notification_id, std::int64_t sale_id) {
        return fmt::format(R"({{"input":{{"notification_id":{},"sale_id":{}}}}})", notification_id, sale_id);
    }

    // fmt writes a bool as true or false, so reconciled becomes a JSON literal; type is "sale" or
    // "payment".
    static std::string mark(const std::string& type, std::int64_t id, bool reconciled) {
        return fmt::format(R"({{"input":{{"source":{{"type":"{}","id":{}}},"reconciled":{}}}}})", type, id,
                           reconciled);
    }

    // Returns the idempotency keys in the order list_pending_sms_payments lists them. A failed
    // reply records a test failure and gives an empty vector, so the caller's comparison fails
    // rather than the test crashing.
    std::vector<std::string> pending_keys() {
        const auto reply = call("list_pending_sms_payments", "{}");
        EXPECT_TRUE(reply.ok) << reply.text;
        std::vector<std::string> keys;
        if (!reply.ok) return keys;
        const auto listed = testing::arguments(reply.text);
        for (const auto& row : listed.as_array()) keys.push_back(row.find("idempotency_key")->as_string());
        return keys;
    }

    // A refusal must give exactly the expected error and leave the database snapshot unchanged,
    // which shows a refused command wrote nothing.
    void expect_refusals(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            const auto before = snapshot();
            EXPECT_EQ(call(c.command, c.args), json::failure_reply(c.error));
            EXPECT_EQ(snapshot(), before);
        }
    }

    // The signed-in cashier; his id is the cashier_id of every seeded sale.
    User carl_;
};

TEST_F(ReconciliationCommandsTest, ARepeatedNotificationIsStoredOnce) {
    const std::string stored = "SELECT id, amount_cents, idempotency_key FROM sms_payment_notifications ORDER BY id";
    EXPECT_EQ(call("record_sms_payment", notification("sms-a", 1500)), json::success_reply("1"));
    // Same key, other fields: the first one stands. (SQLite's id counter may
    // still move on, so the next key's id is not assumed.)
    EXPECT_EQ(call("record_sms_payment", notification("sms-a", 9999)), json::success_reply("1"));
    // Only one row exists, and it keeps the first call's 1500, not 9999.
    EXPECT_EQ(rows(stored), std::vector<std::string>{"1|1500|sms-a"});

    // The reply text is the new id as a bare JSON number, so it is reused below to build the
    // expected row.
    const auto second = call("record_sms_payment", notification("sms-b", 2500));
    ASSERT_TRUE(second.ok) << second.text;
    // A repeat of sms-b returns the very same reply, id included, although the amount differs.
    EXPECT_EQ(call("record_sms_payment", notification("sms-b", 1)), second);
    EXPECT_EQ(rows(stored), (std::vector<std::string>{"1|1500|sms-a", second.text + "|2500|sms-b"}));

    // received_at is set by hand so the order is fixed: sms-b is the later one and must be listed
    // first, so pending notifications come newest first.
    exec("UPDATE sms_payment_notifications SET received_at = '2024-05-01 10:00:00' WHERE idempotency_key = 'sms-a'");
    exec("UPDATE sms_payment_notifications SET received_at = '2024-05-02 10:00:00' WHERE idempotency_key = 'sms-b'");
    EXPECT_EQ(pending_keys(), (std::vector<std::string>{"sms-b", "sms-a"}));
}

TEST_F(ReconciliationCommandsTest, AMatchClaimsTheNotificationAndTicksTheSale) {
    ASSERT_EQ(call("record_sms_payment", notification("sms-a", 1500)), json::success_reply("1"));
    ASSERT_EQ(call("record_sms_payment", notification("sms-b", 800)), json::success_reply("2"));

    // Notification 1 (1500) is matched to sale 1, the 1500 sale with reference MM1.
    EXPECT_EQ(call("match_sms_payment", match(1, 1)), null_reply);
    // One match fills both matched_sale_id and the general pair of type and id.
    EXPECT_EQ(rows("SELECT matched_sale_id, matched_type, matched_id FROM sms_payment_notifications WHERE id = 1"),
              std::vector<std::string>{"1|sale|1"});
    // A matched notification leaves the pending list; only sms-b is left.
    EXPECT_EQ(pending_keys(), std::vector<std::string>{"sms-b"});
    // Mobile-money sales and payments share one list, newest date first. Cash sale 2 is absent,
    // and sale 1 now shows is_reconciled true because the match ticked it.
    EXPECT_EQ(call("list_mobile_money_transactions", "{}"),
              json::success_reply(
                  R"([{"source":{"type":"sale","id":3},"date":"2024-05-04 10:00:00","amount_cents":2500,)"
                  R"("reference_number":"MM3","is_reconciled":false},)"
                  R"({"source":{"type":"payment","id":1},"date":"2024-05-03","amount_cents":900,)"
                  R"("reference_number":"MM2","is_reconciled":false},)"
                  R"({"source":{"type":"sale","id":1},"date":"2024-05-01 10:00:00","amount_cents":1500,)"
                  R"("reference_number":"MM1","is_reconciled":true}])"));

    // The "no such sale" case fails in the database, and the unchanged snapshot shows notification
    // 2 was not left claimed by the failed match.
    expect_refusals({
        // The notification keeps the sale it paid for; sale 3 stays unticked.
        {"already matched", "match_sms_payment", match(1, 3),
         "invalid input: notification 1 has already been matched to something"},
        {"no such notification", "match_sms_payment", match(99, 3), "invalid input: no notification with id 99"},
        {"no such sale", "match_sms_payment", match(2, 99), "repository error: FOREIGN KEY constraint failed"},
    });

    // A cash sale can be matched too; it is ticked but no mobile-money list shows it.
    EXPECT_EQ(call("match_sms_payment", match(2, 2)), null_reply);
    // Sales 1 and 2 are ticked by their matches, and sale 3 is still unticked after the refused
    // match(1, 3).
    EXPECT_EQ(rows("SELECT is_reconciled FROM sales ORDER BY id"), (std::vector<std::string>{"1", "1", "0"}));
    // Both notifications are now claimed, so nothing is pending.
    EXPECT_EQ(pending_keys(), std::vector<std::string>{});
}

TEST_F(ReconciliationCommandsTest, TheReconciledMarkGoesBothWays) {
    struct Step {
        std::string args;
        std::string sales;     // is_reconciled of the sales in id order
        std::string payments;  // is_reconciled of the payment
    };
    // The steps build on each other: payment on, sale 3 on, payment off, sale 3 off. Sales 1 and 2
    // stay 0 throughout, and marking one source type never changes the other table.
    const std::vector<Step> steps{
        {mark("payment", 1, true), "0|0|0", "1"},
        {mark("sale", 3, true), "0|0|1", "1"},
        {mark("payment", 1, false), "0|0|1", "0"},
        {mark("sale", 3, false), "0|0|0", "0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        EXPECT_EQ(call("mark_reconciled", step.args), null_reply);
        // group_concat over the ordered subquery folds all the sales into one row such as "0|0|1".
        EXPECT_EQ(rows("SELECT group_concat(is_reconciled, '|') FROM (SELECT is_reconciled FROM sales ORDER BY id)"),
                  std::vector<std::string>{step.sales});
        EXPECT_EQ(rows("SELECT is_reconciled FROM payments"), std::vector<std::string>{step.payments});
    }

    // The missing-argument error comes from argument parsing, before any row is looked up.
    expect_refusals({
        {"no such payment", "mark_reconciled", mark("payment", 99, false), "invalid input: no payments row with id 99"},
        {"no such sale", "mark_reconciled", mark("sale", 99, true), "invalid input: no sales row with id 99"},
        {"argument missing", "mark_reconciled", "{}",
         "invalid args `input` for command `mark_reconciled`: command mark_reconciled missing required key input"},
    });
}

TEST_F(ReconciliationCommandsTest, BothPagesHoldAtMost200AndCheckTheirBounds) {
    // Adds 205 unmatched notifications, with amount i and key key-i, through a recursive CTE
    // counting 1 to 205.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
         "INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, idempotency_key) "
         "SELECT i, '061', 't', 'key-' || i FROM n");
    // Adds 202 mobile-money payments on invoice 1. With the three seeded mobile-money rows (sales
    // 1 and 3, payment 1) that makes 205.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 202) "
         "INSERT INTO payments (payment_date, amount_cents, method, invoice_id) "
         "SELECT '2024-06-01', i, 'mobile_money', 1 FROM n");

    struct Sizes {
        std::string command;
        std::size_t items;
        std::uint64_t total;
    };
    // Both lists hold 205 rows, so a first page of 200 holds 200 items while total_count still
    // counts all 205.
    for (const auto& c : std::vector<Sizes>{{"get_pending_sms_payments_page", 200, 205},
                                            {"get_mobile_money_transactions_page", 200, 205}}) {
        SCOPED_TRACE(c.command);
        const auto reply = call(c.command, R"({"request":{"page":1,"page_size":200}})");
        ASSERT_TRUE(reply.ok) << reply.text;
        const auto page = testing::arguments(reply.text);
        EXPECT_EQ(page.find("items")->as_array().size(), c.items);
        EXPECT_EQ(page.find("total_count")->as_uint(), c.total);
    }

    std::vector<Case> cases;
    // The page 0 case asks for page_size 500 yet expects the page error, so page is checked before
    // page_size. The last case uses the largest int64 page, whose offset (page - 1) * 200 cannot
    // fit in 64 bits.
    for (const std::string command : {"get_pending_sms_payments_page", "get_mobile_money_transactions_page"}) {
        cases.push_back({command + " page 0", command, R"({"request":{"page":0,"page_size":500}})",
                         "invalid input: page must be 1 or greater"});
        cases.push_back({command + " page_size 201", command, R"({"request":{"page":1,"page_size":201}})",
                         "invalid input: page_size must be between 1 and 200"});
        cases.push_back({command + " page_size 0", command, R"({"request":{"page":1,"page_size":0}})",
                         "invalid input: page_size must be between 1 and 200"});
        cases.push_back({command + " a page past any offset", command,
                         R"({"request":{"page":9223372036854775807,"page_size":200}})",
                         "invalid input: amount is too large"});
    }
    expect_refusals(cases);
}

}  // namespace
}  // namespace shop::commands
