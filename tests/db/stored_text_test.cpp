// Stored enumeration texts: exact matches only, and the failure names the text.
#include "db/stored_text.hpp"

#include <gtest/gtest.h>

namespace shop::db {
namespace {

// Renders a parser's outcome as the value's text or the error's message.
template <typename E>
std::string outcome(const Result<E>& result) {
    // Renders a parse as the parsed value turned back into text, so an accepted case reads exactly
    // as its input, or as "error " and the message.
    return result ? std::string(to_text(*result)) : "error " + result.error().message;
}

// Only the exact stored spelling parses: another case, added spaces or empty text all fail, and
// the message repeats the text as given, spaces included, after a wording that differs from parser
// to parser.
TEST(StoredTextTest, ParsesOnlyTheExactStoredTexts) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {outcome(parse_currency("USD")), "USD"},
        {outcome(parse_currency("SOS")), "SOS"},
        {outcome(parse_currency("usd")), "error unknown currency: usd"},
        {outcome(parse_currency("USD ")), "error unknown currency: USD "},
        {outcome(parse_account_type("expense")), "expense"},
        {outcome(parse_account_type("Asset")), "error unknown account type in database: Asset"},
        {outcome(parse_invoice_status("overdue")), "overdue"},
        {outcome(parse_invoice_status("cancelled")), "error unknown invoice status: cancelled"},
        {outcome(parse_purchase_order_status("received")), "received"},
        {outcome(parse_purchase_order_status("")), "error unknown PO status: "},
        {outcome(parse_user_role("bookkeeper")), "bookkeeper"},
        {outcome(parse_user_role(" owner")), "error unknown role in database:  owner"},
        {outcome(parse_payment_method("mobile_money")), "mobile_money"},
        {outcome(parse_payment_method("card")), "error unknown payment method: card"},
        {outcome(parse_fulfillment_location("warehouse")), "warehouse"},
        {outcome(parse_fulfillment_location("Store")), "error unknown fulfillment location: Store"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StoredTextTest, FailuresAreRepositoryErrors) {
    // A role name outside the accepted set.
    auto role = parse_user_role("admin");
    ASSERT_FALSE(role);
    // The "repository error: " prefix from display() shows that parse failures carry the
    // repository kind.
    EXPECT_EQ(role.error().display(), "repository error: unknown role in database: admin");
}

}  // namespace
}  // namespace shop::db
