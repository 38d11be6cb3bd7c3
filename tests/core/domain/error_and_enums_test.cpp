/*
 * Pins the exact text CoreError::display writes for each error kind, including a negative debit
 * total shown with its sign. It also checks that enums turn into their stored names and back, and
 * that parsing refuses any text that differs by case or by a trailing space instead of matching
 * loosely.
 */
#include <gtest/gtest.h>

#include "domain/enums.hpp"
#include "domain/error.hpp"

namespace shop {
namespace {

TEST(CoreErrorDisplay, WritesEachVariant) {
    EXPECT_EQ(CoreError::currency_mismatch().display(), "currency mismatch between amounts");
    EXPECT_EQ(CoreError::unbalanced(1500, 1400).display(), "journal entry is unbalanced: debits 1500 != credits 1400");
    EXPECT_EQ(CoreError::unbalanced(-5, 0).display(), "journal entry is unbalanced: debits -5 != credits 0");
    EXPECT_EQ(CoreError::invalid_input("no sale with id 7").display(), "invalid input: no sale with id 7");
    EXPECT_EQ(CoreError::repository("database is locked").display(), "repository error: database is locked");
}

TEST(EnumTexts, RoundTripAndRefuseNearMisses) {
    EXPECT_EQ(to_text(PaymentMethod::MobileMoney), "mobile_money");
    EXPECT_EQ(to_text(JournalSourceType::PurchaseOrder), "purchase_order");
    EXPECT_EQ(enum_from_text<Currency>("SOS"), Currency::SOS);
    EXPECT_EQ(enum_from_text<InvoiceStatus>("overdue"), InvoiceStatus::Overdue);
    // Parsing is exact: a capitalized spelling, a trailing space or a lowercase currency code each
    // give an empty result rather than the nearest value.
    EXPECT_FALSE(enum_from_text<PaymentMethod>("Cash"));
    EXPECT_FALSE(enum_from_text<Currency>("USD "));
    EXPECT_FALSE(enum_from_text<Currency>("usd"));
    // display_text gives the capitalized label, which differs from the lowercase underscored text
    // that to_text returns.
    EXPECT_EQ(display_text(UserRole::Cashier), "Cashier");
    EXPECT_EQ(display_text(AccountType::Expense), "Expense");
}

}  // namespace
}  // namespace shop
