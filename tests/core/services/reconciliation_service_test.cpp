// Payment notifications, reconciliation marks and matching a notification to a sale.
#include "services/reconciliation_service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "fakes/fake_reconciliation_repository.hpp"

namespace shop {
namespace {

using testing::FakeReconciliationRepository;

// Seeds sales 10 and 11 as unreconciled, then records three notifications. The second is marked as
// matched to sale 11 and the third to an invoice payment. Only the first stays pending.
class ReconciliationServiceMatch : public ::testing::Test {
protected:
    void SetUp() override {
        repository.sales_reconciled = {{10, false}, {11, false}};
        pending_id = *repository.record_sms_payment({1250, "+252611234567", "2024-05-01T10:00:00Z", "key-1"});
        sale_matched_id = *repository.record_sms_payment({500, "+252617654321", "2024-05-01T10:01:00Z", "key-2"});
        invoice_matched_id = *repository.record_sms_payment({700, "+252610000000", "2024-05-01T10:02:00Z", "key-3"});
        repository.notifications[sale_matched_id].matched_type = "sale";
        repository.notifications[sale_matched_id].notification.matched_sale_id = 11;
        repository.notifications[invoice_matched_id].matched_type = "invoice_payment";
        // Drops the set-up calls so they are not counted by a test.
        repository.record_calls.clear();
    }

    FakeReconciliationRepository repository;
    std::int64_t pending_id = 0;
    std::int64_t sale_matched_id = 0;
    std::int64_t invoice_matched_id = 0;
};

TEST_F(ReconciliationServiceMatch, MatchesAndReconcilesTheSaleTogether) {
    // Matches the pending notification to sale 10.
    ASSERT_TRUE(reconciliation_service::match_sms_payment(repository, pending_id, 10).has_value());
    EXPECT_EQ(repository.match_calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{pending_id, 10}}));
    EXPECT_TRUE(repository.mark_calls.empty()) << "the sale's mark travels with the match";
    // The match alone flagged sale 10 reconciled.
    EXPECT_TRUE(repository.sales_reconciled[10]);
    auto pending = reconciliation_service::list_pending_sms_payments(repository);
    ASSERT_TRUE(pending.has_value());
    // The one pending notification is now matched, and the other two were matched at set-up.
    EXPECT_TRUE(pending->empty());
}

TEST_F(ReconciliationServiceMatch, RefusalsWriteNothing) {
    // The case table below names these ids literally.
    ASSERT_EQ(sale_matched_id, 2);
    ASSERT_EQ(invoice_matched_id, 3);
    struct Case {
        const char* name;
        std::int64_t notification_id;
        const char* refusal;
    };
    const Case cases[] = {
        {"unknown", 99, "no notification with id 99"},
        {"already_matched_to_a_sale", 2, "notification 2 has already been matched to something"},
        {"already_matched_to_an_invoice_payment", 3, "notification 3 has already been matched to something"},
    };
    for (const auto& c : cases) {
        auto result = reconciliation_service::match_sms_payment(repository, c.notification_id, 10);
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.refusal)) << c.name;
    }
    EXPECT_TRUE(repository.match_calls.empty());
    EXPECT_TRUE(repository.mark_calls.empty());
    EXPECT_FALSE(repository.sales_reconciled[10]);
    // The refused attempt left the earlier match to sale 11 in place.
    EXPECT_EQ(repository.notifications[sale_matched_id].notification.matched_sale_id, 11);
}

TEST_F(ReconciliationServiceMatch, RepositoryFailuresPassThrough) {
    // This failure applies only to the match write. The sale mark that travels with it is not
    // applied either.
    repository.fail_match_with = CoreError::repository("FOREIGN KEY constraint failed");
    EXPECT_EQ(reconciliation_service::match_sms_payment(repository, pending_id, 10).error(),
              *repository.fail_match_with);
    EXPECT_FALSE(repository.sales_reconciled[10]);

    // The general failure fires before any match. The empty match log shows the service stopped at
    // an earlier repository call.
    repository.fail_with = CoreError::repository("database is locked");
    repository.match_calls.clear();
    EXPECT_EQ(reconciliation_service::match_sms_payment(repository, pending_id, 10).error(), *repository.fail_with);
    EXPECT_TRUE(repository.match_calls.empty());
}

// Both page calls share one check: page must be at least 1, and page_size must be from 1 to 200.
// Even the largest int64 page is accepted and passed on.
TEST(ReconciliationServicePages, BoundsAreCheckedBeforeTheRepository) {
    struct Case {
        const char* name;
        std::int64_t page, page_size;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"page_zero", 0, 50, "page must be 1 or greater"},
        {"page_negative", -3, 50, "page must be 1 or greater"},
        {"page_size_zero", 1, 0, "page_size must be between 1 and 200"},
        {"page_size_above_200", 1, 201, "page_size must be between 1 and 200"},
        {"huge_page", std::numeric_limits<std::int64_t>::max(), 200, std::nullopt},
        {"smallest", 1, 1, std::nullopt},
        {"largest_page_size", 2, 200, std::nullopt},
    };
    for (const auto& c : cases) {
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        request.search = "12.5";
        FakeReconciliationRepository repository;
        repository.pending_page.total_count = 3;
        repository.transactions_page.total_count = 4;
        auto pending = reconciliation_service::get_pending_sms_payments_page(repository, request);
        auto transactions = reconciliation_service::get_mobile_money_transactions_page(repository, request);
        if (c.refusal) {
            EXPECT_EQ(pending.error(), CoreError::invalid_input(*c.refusal)) << c.name;
            EXPECT_EQ(transactions.error(), CoreError::invalid_input(*c.refusal)) << c.name;
            // Refused requests never reach the repository.
            EXPECT_TRUE(repository.page_requests.empty()) << c.name;
        } else {
            EXPECT_EQ(pending->total_count, 3) << c.name;
            EXPECT_EQ(transactions->total_count, 4) << c.name;
            // Accepted requests, search text included, reach the repository unchanged, once for
            // each page call.
            EXPECT_EQ(repository.page_requests, (std::vector<PageRequest>{request, request})) << c.name;
        }
    }
}

TEST(ReconciliationServiceForwarding, ArgumentsAndResultsPassUnchanged) {
    FakeReconciliationRepository repository;
    repository.payments_reconciled = {{7, true}};
    const NewSmsPaymentNotification notification{1250, "+252611234567", "2024-05-01T10:00:00Z", "key-1"};
    auto first = reconciliation_service::record_sms_payment(repository, notification);
    // This call reuses only the first call's key. Its result equals the first, and the first
    // notification stays first in the log.
    auto repeat = reconciliation_service::record_sms_payment(repository, {999, "other", "later", "key-1"});
    EXPECT_EQ(first, repeat);
    EXPECT_EQ(repository.record_calls.front(), notification);

    // Clearing the mark is passed through just like setting it.
    ASSERT_TRUE(reconciliation_service::mark_reconciled(repository, {MobileMoneySourceKind::Payment, 7}, false));
    EXPECT_FALSE(repository.payments_reconciled[7]);
    // Sale 7 is absent from the fake, so the repository's refusal comes back as it is.
    EXPECT_EQ(reconciliation_service::mark_reconciled(repository, {MobileMoneySourceKind::Sale, 7}, true).error(),
              CoreError::invalid_input("no sales row with id 7"));

    repository.transactions = {MobileMoneyTransaction{{MobileMoneySourceKind::Payment, 7}, "2024-05-01", 300, "R1", true}};
    EXPECT_EQ(reconciliation_service::list_mobile_money_transactions(repository), repository.transactions);
}

// Collapses a Result into an optional error for comparison: empty on success.
template <typename T>
std::optional<CoreError> error_of(const Result<T>& result) {
    if (result) return std::nullopt;
    return result.error();
}

TEST(ReconciliationServiceForwarding, RepositoryErrorsPassUnchanged) {
    const CoreError failure = CoreError::repository("disk I/O error");
    PageRequest request;
    // Each entry makes one forwarding call with arguments that would otherwise succeed. The
    // injected failure must come back unchanged.
    const std::pair<const char*, std::function<std::optional<CoreError>(ReconciliationRepository&)>> operations[] = {
        {"record", [](auto& r) { return error_of(reconciliation_service::record_sms_payment(r, {})); }},
        {"pending", [](auto& r) { return error_of(reconciliation_service::list_pending_sms_payments(r)); }},
        {"pending_page",
         [&](auto& r) { return error_of(reconciliation_service::get_pending_sms_payments_page(r, request)); }},
        {"transactions",
         [](auto& r) { return error_of(reconciliation_service::list_mobile_money_transactions(r)); }},
        {"transactions_page",
         [&](auto& r) {
             return error_of(reconciliation_service::get_mobile_money_transactions_page(r, request));
         }},
        {"mark",
         [](auto& r) {
             return error_of(reconciliation_service::mark_reconciled(r, {MobileMoneySourceKind::Sale, 1}, true)
                 );
         }},
    };
    for (const auto& [name, call] : operations) {
        // Each call gets a fresh repository, so no failure or call is carried over.
        FakeReconciliationRepository repository;
        repository.fail_with = failure;
        EXPECT_EQ(call(repository), failure) << name;
    }
}

}  // namespace
}  // namespace shop
