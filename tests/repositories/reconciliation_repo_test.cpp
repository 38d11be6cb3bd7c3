// The reconciliation repository against a fresh database: payment
// notifications stored once per key, their pending list and page, matching
// one to a sale, and the mobile-money transactions with their reconciled mark.
#include "repositories/reconciliation_repo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Each test gets its own TradingDatabase. Rows are added through plain SQL helpers, and the
// repository under test shares that database's connection and clock.
class ReconciliationRepoTest : public ::testing::Test {
protected:
    // The reference is spliced into the SQL unquoted. Its default "NULL" is therefore the SQL
    // null, and a text reference must arrive already quoted, for example "'MM-88'". The new row's
    // id is read back as MAX(id).
    std::int64_t add_sale(const std::string& method, std::int64_t total, const std::string& date = "2026-03-01",
                          const std::string& reference = "NULL") {
        db_.exec(fmt::format("INSERT INTO sales (sale_date, cashier_id, total_cents, payment_method, "
                             "reference_number) VALUES ('{}', {}, {}, '{}', {})",
                             date, owner_id, total, method, reference));
        return db_.int_of("SELECT MAX(id) FROM sales");
    }
    // Every payment row needs a sale. A 1-cent cash sale dated 2000-01-01 is made for each payment
    // first, so the mobile-money lists and counts never pick it up.
    std::int64_t add_payment(const std::string& method, std::int64_t amount, const std::string& date,
                             const std::string& reference = "NULL") {
        const auto sale = add_sale("cash", 1, "2000-01-01");
        db_.exec(fmt::format("INSERT INTO payments (payment_date, amount_cents, method, reference_number, sale_id) "
                             "VALUES ('{}', {}, '{}', {}, {})",
                             date, amount, method, reference, sale));
        return db_.int_of("SELECT MAX(id) FROM payments");
    }
    // A notification that arrived at the given database time.
    std::int64_t notify(std::int64_t amount, const std::string& sender, const std::string& received_at,
                        const std::string& key = "") {
        // An empty key becomes "key-1", "key-2", and so on. Each call therefore stores a new
        // notification instead of repeating an earlier key.
        const std::string idempotency_key = key.empty() ? fmt::format("key-{}", ++keys_) : key;
        // The SMS timestamp is the same for every notification. Only received_at, rewritten just
        // below, tells them apart in time.
        auto id = repo_.record_sms_payment({amount, sender, "2026-03-01T10:00:00", idempotency_key});
        if (!id) throw std::runtime_error(id.error().message);
        // received_at is set from the clock at insert. Overwriting it lets a test place
        // notifications at chosen times, and the pending list and page are ordered by that time.
        db_.exec(fmt::format("UPDATE sms_payment_notifications SET received_at = '{}' WHERE id = {}", received_at, *id));
        return *id;
    }
    std::vector<std::int64_t> ids(const std::vector<SmsPaymentNotification>& notifications) {
        std::vector<std::int64_t> found;
        for (const auto& notification : notifications) found.push_back(notification.id.value());
        return found;
    }
    std::vector<std::string> sources(const std::vector<MobileMoneyTransaction>& transactions) {
        std::vector<std::string> found;
        // Each source is formatted as "<kind> <id>", for example "sale 4" or "payment 2", which is
        // the form the expected lists below are written in.
        for (const auto& t : transactions) found.push_back(fmt::format("{} {}", to_text(t.source.kind), t.source.id));
        return found;
    }
    // Only the search and the two date bounds are set. Page and page size keep PageRequest's
    // defaults unless a test sets them afterwards.
    PageRequest request(std::optional<std::string> search = std::nullopt,
                        std::optional<std::string> start = std::nullopt,
                        std::optional<std::string> end = std::nullopt) {
        PageRequest r;
        r.search = std::move(search);
        r.start_date = std::move(start);
        r.end_date = std::move(end);
        return r;
    }

    TradingDatabase db_;
    // The repository gets the database's shared connection and its settable clock, so received_at
    // follows the times a test sets.
    ReconciliationRepo repo_{db_.shared, db_.clock};
    // Counter behind the generated keys in notify.
    int keys_ = 0;
};

// Received at the clock's time, in the shape the column's default writes; a
// repeat later on keeps the first time too.
TEST_F(ReconciliationRepoTest, ANotificationIsStoredOncePerKey) {
    // The clock is set to 2026-03-01 10:00:00.250. The stored received_at drops the milliseconds
    // to "2026-03-01 10:00:00", the same text datetime() gives, which is why the last column is 1.
    db_.clock->set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{10} +
                   std::chrono::milliseconds{250});
    auto first = repo_.record_sms_payment({1250, "0612", "2026-03-01T10:00:00", "sms-1"});
    db_.clock->advance(std::chrono::hours{30});
    // This call uses the same key with a different amount and sender, 30 hours later. It returns
    // the first notification's id and leaves the stored row exactly as the first call wrote it.
    auto repeat = repo_.record_sms_payment({9999, "0699", "2026-03-02T10:00:00", "sms-1"});
    ASSERT_TRUE(first);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(*first, *repeat);
    // The single row proves the repeat inserted nothing: amount 1250, sender 0612, not yet
    // matched, received at the first call's time.
    EXPECT_EQ(db_.rows("SELECT amount_cents, sender_number, sms_timestamp, matched_type, received_at, "
                       "received_at = datetime(received_at) FROM sms_payment_notifications"),
              std::vector<std::string>{"1250|0612|2026-03-01T10:00:00|NULL|2026-03-01 10:00:00|1"});
}

TEST_F(ReconciliationRepoTest, ThePendingListIsNewestFirstAndDropsMatchedNotifications) {
    const auto older = notify(500, "0612", "2026-03-01 09:00:00");
    const auto newer = notify(700, "0613", "2026-03-01 11:00:00");
    const auto matched = notify(900, "0614", "2026-03-01 12:00:00");
    // Matching the newest notification to a sale removes it from the pending list. Only the two
    // unmatched ones remain, newest first.
    ASSERT_EQ(outcome_text(repo_.match_sms_payment_to_sale(matched, add_sale("mobile_money", 900))), "ok");

    auto pending = repo_.list_pending_sms_payments();
    ASSERT_TRUE(pending);
    EXPECT_EQ(ids(*pending), (std::vector<std::int64_t>{newer, older}));
    // The key is "key-2" because this was the second notification generated by notify. The SMS
    // timestamp is the fixed one notify always passes.
    EXPECT_EQ(pending->front(), (SmsPaymentNotification{newer, 700, "0613", "2026-03-01T10:00:00", "key-2",
                                                        std::nullopt, "2026-03-01 11:00:00", std::nullopt}));
    // The default page holds the same rows in the same order as the full pending list.
    EXPECT_EQ(ids(repo_.get_pending_sms_payments_page(request()).value().items),
              (std::vector<std::int64_t>{newer, older}));
}

// The four notifications sit on both sides of day boundaries. 2026-03-02 23:59:59 falls on the
// 2nd, while 2026-03-03 00:00:00 already falls on the 3rd.
TEST_F(ReconciliationRepoTest, ThePendingPageSearchesSenderAndAmountWithinWholeDays) {
    const auto twelve_fifty = notify(1250, "0700 111", "2026-03-01 08:00:00");
    const auto sender_61 = notify(300, "0615 222", "2026-03-02 23:59:59");
    const auto other_61 = notify(4000, "0661", "2026-03-03 00:00:00");
    const auto plain = notify(100, "0700 333", "2026-03-02 00:00:00");
    struct Case {
        const char* label;
        PageRequest request;
        std::vector<std::int64_t> ids;
    };
    // "12.5" is taken as currency units and matches 1250 cents. "61" matches inside the senders
    // "0615 222" and "0661". A one-day range includes that day's last second. "0700" matches two
    // senders, and the days then leave only plain. The quoted text is bound as a value, so it
    // matches nothing and raises no error.
    const std::vector<Case> cases = {
        {"amount in currency units", request("12.5"), {twelve_fifty}},
        {"inside the sender number", request("61"), {other_61, sender_61}},
        {"one day, end day whole", request(std::nullopt, "2026-03-02", "2026-03-02"), {sender_61, plain}},
        {"from a day on", request(std::nullopt, "2026-03-03"), {other_61}},
        {"up to a day", request(std::nullopt, std::nullopt, "2026-03-01"), {twelve_fifty}},
        {"search and days together", request("0700", "2026-03-02", "2026-03-03"), {plain}},
        {"a quote is only text", request("' OR 1=1 --"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto page = repo_.get_pending_sms_payments_page(c.request);
        ASSERT_TRUE(page) << page.error().message;
        EXPECT_EQ(ids(page->items), c.ids);
        // total_count counts every row matching the conditions. Here each result fits on one page,
        // so it equals the number of items returned.
        EXPECT_EQ(page->total_count, static_cast<std::int64_t>(c.ids.size()));
    }
}

TEST_F(ReconciliationRepoTest, PagesCountEveryMatchAndRefuseBadBounds) {
    // 45 notifications are received a minute apart, from 10:00 to 10:44, with amounts 100 to 144,
    // so the newest has amount 144.
    for (int i = 0; i < 45; ++i) notify(100 + i, "0612", fmt::format("2026-03-01 10:{:02}:00", i));
    // 30 mobile-money sales fall in February. Because the day is 1 + i % 28, days 1 and 2 each get
    // two sales.
    for (int i = 0; i < 30; ++i) add_sale("mobile_money", 100 + i, fmt::format("2026-02-{:02}", 1 + i % 28));
    // 20 mobile-money payments are dated in January, older than every sale. Their 1-cent helper
    // sales are cash and are not counted.
    for (int i = 0; i < 20; ++i) add_payment("mobile_money", 100 + i, "2026-01-05");

    PageRequest second = request();
    second.page = 2;
    second.page_size = 20;
    auto pending = repo_.get_pending_sms_payments_page(second).value();
    EXPECT_EQ(pending.items.size(), 20u);
    // Newest first, page 2 of size 20 starts at the 21st newest notification. Its amount is 144 -
    // 20 = 124.
    EXPECT_EQ(pending.items.front().amount_cents, 100 + 44 - 20);  // the 21st newest
    EXPECT_EQ(pending.total_count, 45);

    PageRequest third = request();
    third.page = 3;
    third.page_size = 20;
    // The transactions page counts sales and payments together and leaves out cash.
    auto transactions = repo_.get_mobile_money_transactions_page(third).value();
    // 30 sales plus 20 payments give 50. The 20 cash helper sales are excluded.
    EXPECT_EQ(transactions.total_count, 50);
    // Page 3 of size 20 covers rows 41 to 50. The 30 February sales fill the first 30 places, so
    // these are all January payments.
    EXPECT_EQ(transactions.items.size(), 10u);  // rows 41 to 50: the payments, oldest
    EXPECT_EQ(transactions.items.front().source.kind, MobileMoneySourceKind::Payment);

    struct Case {
        std::int64_t page, page_size;
        std::string expected;
    };
    // A page must be at least 1 and page_size must be from 1 to 200. The largest int64 page with
    // 200 rows per page is refused too, with the message shown. Both page reads must give the same
    // refusals.
    for (const auto& c : std::vector<Case>{{0, 20, "invalid input: page must be 1 or greater"},
                                           {1, 0, "invalid input: page_size must be between 1 and 200"},
                                           {1, 201, "invalid input: page_size must be between 1 and 200"},
                                           {std::numeric_limits<std::int64_t>::max(), 200,
                                            "invalid input: amount is too large"}}) {
        PageRequest bad = request();
        bad.page = c.page;
        bad.page_size = c.page_size;
        EXPECT_EQ(outcome_text(repo_.get_pending_sms_payments_page(bad)), c.expected);
        EXPECT_EQ(outcome_text(repo_.get_mobile_money_transactions_page(bad)), c.expected);
    }
}

// Rows of one date come in one fixed order on every page, so paging through
// them shows each once, whatever the page size.
TEST_F(ReconciliationRepoTest, PagesCutOneOrderThroughRowsOfOneDate) {
    // Each expected list is built newest first by inserting at the front, so later rows come
    // earlier.
    std::vector<std::int64_t> pending_newest_first;
    std::vector<std::string> sales;
    std::vector<std::string> payments;
    for (int n = 0; n < 3; ++n) {
        // All three notifications share one received_at, and all three sales and payments share
        // one date. The expected order, later row first, is therefore the repository's tie-break
        // within equal times.
        pending_newest_first.insert(pending_newest_first.begin(), notify(100 + n, "0612", "2026-03-01 10:00:00"));
        sales.insert(sales.begin(), fmt::format("sale {}", add_sale("mobile_money", 100 + n, "2026-03-01")));
        payments.insert(payments.begin(),
                        fmt::format("payment {}", add_payment("mobile_money", 200 + n, "2026-03-01")));
    }
    // Within a date the sales come before the payments.
    std::vector<std::string> transactions_newest_first = sales;
    // Within one date the three sales come before the three payments, and each group is ordered
    // with later rows first.
    transactions_newest_first.insert(transactions_newest_first.end(), payments.begin(), payments.end());
    // A row a month older goes to the very end of both lists.
    pending_newest_first.push_back(notify(99, "0612", "2026-02-01 10:00:00"));
    transactions_newest_first.push_back(fmt::format("sale {}", add_sale("mobile_money", 99, "2026-02-01")));

    EXPECT_EQ(ids(repo_.list_pending_sms_payments().value()), pending_newest_first);
    EXPECT_EQ(sources(repo_.list_mobile_money_transactions().value()), transactions_newest_first);
    // There are 4 notifications and 7 transactions. Eight pages cover even size 1, and the pages
    // past the end must come back empty. Joining the pages must repeat and skip nothing.
    for (const std::int64_t size : {1, 2, 3, 5}) {
        SCOPED_TRACE(size);
        std::vector<std::int64_t> pending;
        std::vector<std::string> transactions;
        for (std::int64_t number = 1; number <= 8; ++number) {
            PageRequest page = request();
            page.page = number;
            page.page_size = size;
            for (auto id : ids(repo_.get_pending_sms_payments_page(page).value().items)) pending.push_back(id);
            for (auto& source : sources(repo_.get_mobile_money_transactions_page(page).value().items)) {
                transactions.push_back(source);
            }
        }
        EXPECT_EQ(pending, pending_newest_first);
        EXPECT_EQ(transactions, transactions_newest_first);
    }
}

TEST_F(ReconciliationRepoTest, MatchingSetsTheMatchAndTheSalesMarkTogether) {
    const auto notification = notify(1250, "0612", "2026-03-01 10:00:00");
    const auto sale = add_sale("mobile_money", 1250);
    // is_notification_matched returns false for a stored, unmatched notification, true once it is
    // matched, and nullopt for an id that does not exist.
    EXPECT_EQ(repo_.is_notification_matched(notification).value(), std::optional(false));

    ASSERT_EQ(outcome_text(repo_.match_sms_payment_to_sale(notification, sale)), "ok");
    // One call sets matched_type to 'sale' and fills both matched_sale_id and matched_id with the
    // sale's id.
    EXPECT_EQ(db_.rows("SELECT matched_sale_id, matched_type, matched_id FROM sms_payment_notifications"),
              std::vector<std::string>{fmt::format("{}|sale|{}", sale, sale)});
    // The same match also sets the sale's is_reconciled flag.
    EXPECT_EQ(db_.int_of("SELECT is_reconciled FROM sales WHERE id = " + std::to_string(sale)), 1);
    EXPECT_EQ(repo_.is_notification_matched(notification).value(), std::optional(true));
    EXPECT_EQ(repo_.is_notification_matched(99).value(), std::nullopt);
}

// Each case checks that a refused or failing match leaves a snapshot of the database equal to the
// one taken just before the call.
TEST_F(ReconciliationRepoTest, ARefusedOrFailingMatchLeavesEveryTableUnchanged) {
    struct Case {
        const char* label;
        std::string arrange;  // SQL run first; ?N and ?S stand for the notification and sale ids
        bool missing_notification, missing_sale;
        std::string failure_on;
        std::string expected;
    };
    // A notification already matched, whether to a sale or to an invoice payment, is refused as
    // invalid input. A missing notification is refused by the repository itself. A missing sale
    // surfaces as the database's foreign-key failure. A failure injected into the sale's update
    // must undo the notification's change too.
    const std::vector<Case> cases = {
        {"already matched to a sale", "UPDATE sms_payment_notifications SET matched_type = 'sale', matched_id = ?S, "
                                      "matched_sale_id = ?S", false, false, "",
         "invalid input: notification ?N has already been matched to something"},
        {"already matched to an invoice payment",
         "UPDATE sms_payment_notifications SET matched_type = 'invoice_payment', matched_id = 7", false, false, "",
         "invalid input: notification ?N has already been matched to something"},
        {"missing notification", "", true, false, "", "invalid input: no notification with id 99"},
        {"missing sale", "", false, true, "", "repository: FOREIGN KEY constraint failed"},
        {"the sale's mark fails", "", false, false, "UPDATE ON sales", "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh database per case stops arranged matches and injected failures from carrying
        // into the next case.
        TradingDatabase db;
        ReconciliationRepo repo{db.shared, db.clock};
        // The SMS timestamp "t" and key "k" only need to be stored; no case reads them back.
        const auto notification = repo.record_sms_payment({1250, "0612", "t", "k"}).value();
        db.exec(fmt::format("INSERT INTO sales (cashier_id, total_cents, payment_method) VALUES ({}, 1250, "
                            "'mobile_money')",
                            owner_id));
        const auto sale = db.int_of("SELECT MAX(id) FROM sales");
        // fill replaces every ?N with the notification id and every ?S with the sale id. It is
        // applied to the arranged SQL and to the expected message alike.
        auto fill = [&](std::string text) {
            for (const auto& [mark, value] : {std::pair{std::string("?N"), notification}, std::pair{std::string("?S"), sale}}) {
                // The search restarts from the front each time. This works because a replaced mark
                // becomes digits and can no longer be found.
                for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                    text.replace(at, mark.size(), std::to_string(value));
                }
            }
            return text;
        };
        if (!c.arrange.empty()) db.exec(fill(c.arrange));
        if (!c.failure_on.empty()) db.fail_on(c.failure_on);
        // The snapshot is taken after arranging and injecting the failure, so it compares only
        // what the match call itself did.
        const auto before = db.snapshot();
        EXPECT_EQ(outcome_text(repo.match_sms_payment_to_sale(c.missing_notification ? 99 : notification,
                                                              c.missing_sale ? 99 : sale)),
                  fill(c.expected));
        // The injected failure is cleared before the second snapshot is read.
        db.clear_failure();
        EXPECT_EQ(db.snapshot(), before);
    }
}

// The cases run in order on the fixture's one database, so each starts from the flag the previous
// case left. Case 2 marks again, case 3 clears, and the missing-row cases check that the earlier
// flags stayed put.
TEST_F(ReconciliationRepoTest, MarkingSetsAndClearsTheFlagOfASaleOrPayment) {
    const auto cash_sale = add_sale("cash", 500);
    const auto payment = add_payment("mobile_money", 700, "2026-03-01");
    struct Case {
        const char* label;
        MobileMoneySource source;
        bool reconciled;
        std::string expected;
        std::string flag_query;
        std::int64_t flag_after;
    };
    // A cash sale can be marked too, so marking does not look at the payment method. For the
    // missing payment, a count of zero unreconciled payments shows that the one payment marked in
    // case 4 is still marked.
    const std::vector<Case> cases = {
        {"a cash sale may be marked", {MobileMoneySourceKind::Sale, cash_sale}, true, "ok",
         "SELECT is_reconciled FROM sales WHERE id = " + std::to_string(cash_sale), 1},
        {"marked again changes nothing", {MobileMoneySourceKind::Sale, cash_sale}, true, "ok",
         "SELECT is_reconciled FROM sales WHERE id = " + std::to_string(cash_sale), 1},
        {"cleared", {MobileMoneySourceKind::Sale, cash_sale}, false, "ok",
         "SELECT is_reconciled FROM sales WHERE id = " + std::to_string(cash_sale), 0},
        {"a payment", {MobileMoneySourceKind::Payment, payment}, true, "ok",
         "SELECT is_reconciled FROM payments WHERE id = " + std::to_string(payment), 1},
        {"missing sale", {MobileMoneySourceKind::Sale, 55}, true, "invalid input: no sales row with id 55",
         "SELECT COUNT(*) FROM sales WHERE is_reconciled = 1", 0},
        {"missing payment", {MobileMoneySourceKind::Payment, 55}, true, "invalid input: no payments row with id 55",
         "SELECT COUNT(*) FROM payments WHERE is_reconciled = 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(outcome_text(repo_.mark_reconciled(c.source, c.reconciled)), c.expected);
        EXPECT_EQ(db_.int_of(c.flag_query), c.flag_after);
    }
}

// Cash sales and cash payments are left out. Mobile-money rows come newest date first, with the
// reconciled flag and reference read back.
TEST_F(ReconciliationRepoTest, MobileMoneyTransactionsListSalesAndPaymentsButNoCash) {
    const auto sale = add_sale("mobile_money", 1750, "2026-03-02", "'MM-88'");
    add_sale("cash", 750, "2026-03-03");
    const auto payment = add_payment("mobile_money", 750, "2026-03-04");
    add_payment("cash", 750, "2026-03-05");
    const auto old_sale = add_sale("mobile_money", 300, "2026-02-01", "'X-1'");
    // Only the payment is marked, so it alone lists as reconciled.
    ASSERT_TRUE(repo_.mark_reconciled({MobileMoneySourceKind::Payment, payment}, true));

    auto listed = repo_.list_mobile_money_transactions();
    ASSERT_TRUE(listed) << listed.error().message;
    // The payment was stored with a null reference, so it lists none. Sale references come back
    // without the quotes used to splice them in.
    EXPECT_EQ(*listed, (std::vector<MobileMoneyTransaction>{
                           {{MobileMoneySourceKind::Payment, payment}, "2026-03-04", 750, std::nullopt, true},
                           {{MobileMoneySourceKind::Sale, sale}, "2026-03-02", 1750, "MM-88", false},
                           {{MobileMoneySourceKind::Sale, old_sale}, "2026-02-01", 300, "X-1", false},
                       }));

    struct Case {
        const char* label;
        PageRequest request;
        std::vector<std::string> sources;
    };
    // "7.5" finds both 750 and 1750 cents, so the amount search is not only exact equality. "mm-8"
    // finds "MM-88" despite the letter case. Both date bounds are included. The quoted text is
    // bound and matches nothing.
    const std::vector<Case> cases = {
        {"no conditions", request(), {fmt::format("payment {}", payment), fmt::format("sale {}", sale),
                                      fmt::format("sale {}", old_sale)}},
        {"amount: 7.50 and 17.50", request("7.5"), {fmt::format("payment {}", payment), fmt::format("sale {}", sale)}},
        {"reference", request("mm-8"), {fmt::format("sale {}", sale)}},
        {"both bounds included", request(std::nullopt, "2026-03-02", "2026-03-04"),
         {fmt::format("payment {}", payment), fmt::format("sale {}", sale)}},
        {"a quote is only text", request("' OR 1=1 --"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto page = repo_.get_mobile_money_transactions_page(c.request);
        ASSERT_TRUE(page) << page.error().message;
        EXPECT_EQ(sources(page->items), c.sources);
        EXPECT_EQ(page->total_count, static_cast<std::int64_t>(c.sources.size()));
    }
}

}  // namespace
}  // namespace shop
