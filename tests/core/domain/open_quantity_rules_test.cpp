// The quantities still refundable, creditable and returnable on a line, as the
// services check them before a write and the repositories again inside it:
// the edges at exactly what is open and one more, in both wordings.
#include "domain/open_quantity_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace shop {
namespace {

constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

// The closure defers each call so that run can set the trace name first. An empty refusal means
// the check must succeed.
struct Case {
    const char* name;
    std::function<Result<void>()> check;
    std::optional<const char*> refusal;  // none when the quantity is still open
};

void run(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = c.check();
        if (!c.refusal) {
            // On an unexpected failure the message is streamed, so the refusal text shows up in
            // the report.
            EXPECT_TRUE(checked.has_value()) << checked.error().message;
        } else {
            // Refusals are compared as whole Result values, so both the kind and the exact text
            // must match.
            EXPECT_EQ(checked, invalid_input(*c.refusal));
        }
    }
}

TEST(CheckRefundable, OneUnitUpToWhatIsOpen) {
    // The arguments are product, requested quantity and open quantity. A request must be at least
    // one unit and no more than what is open. A negative open quantity appears in the message as
    // 0.
    run({
        {"exactly what is open", [] { return check_refundable(4, 3, 3); }, std::nullopt},
        {"one unit", [] { return check_refundable(4, 1, 3); }, std::nullopt},
        {"one more than is open", [] { return check_refundable(4, 4, 3); },
         "cannot refund 4 of product 4 — only 3 remain refundable"},
        {"nothing open", [] { return check_refundable(4, 1, 0); },
         "cannot refund 1 of product 4 — only 0 remain refundable"},
        {"zero units", [] { return check_refundable(4, 0, 3); },
         "cannot refund 0 of product 4 — only 3 remain refundable"},
        {"a negative quantity", [] { return check_refundable(4, -2, 3); },
         "cannot refund -2 of product 4 — only 3 remain refundable"},
        {"a line refunded past its sale reads as nothing open", [] { return check_refundable(4, 1, -2); },
         "cannot refund 1 of product 4 — only 0 remain refundable"},
    });
}

TEST(CheckCreditable, UpToTheLineLessWhatIsCredited) {
    constexpr auto request = RefusalWording::Request;
    constexpr auto recheck = RefusalWording::Recheck;
    // The arguments are line, request, line quantity, already credited and wording, and what
    // remains is the line less what is credited, for example 5 - 3 = 2. Request wording names the
    // line and what was already credited, while Recheck wording names the invoice item and leaves
    // the credited amount out. max_i64 - (-1) cannot be held, so that case is refused as too
    // large.
    run({
        {"exactly what is left", [] { return check_creditable(9, 2, 5, 3, request); }, std::nullopt},
        {"the whole line", [] { return check_creditable(9, 5, 5, 0, recheck); }, std::nullopt},
        {"one more than is left", [] { return check_creditable(9, 3, 5, 3, request); },
         "cannot credit 3 of line 9 — only 2 remaining (already credited: 3)"},
        {"one more than is left, re-read", [] { return check_creditable(9, 3, 5, 3, recheck); },
         "cannot credit 3 of invoice item 9 — only 2 remaining"},
        {"a fully credited line", [] { return check_creditable(9, 1, 5, 5, request); },
         "cannot credit 1 of line 9 — only 0 remaining (already credited: 5)"},
        {"a fully credited line, re-read", [] { return check_creditable(9, 1, 5, 5, recheck); },
         "cannot credit 1 of invoice item 9 — only 0 remaining"},
        {"a remainder too large to hold", [] { return check_creditable(9, 1, max_i64, -1, request); },
         "amount is too large"},
    });
}

TEST(CheckReturnable, UpToTheLineLessWhatIsReturned) {
    constexpr auto request = RefusalWording::Request;
    constexpr auto recheck = RefusalWording::Recheck;
    // The same shape as crediting, for example 10 - 6 = 4 left. Recheck wording names a purchase
    // order item, Request names only the line, and neither wording adds what was already returned.
    run({
        {"exactly what is left", [] { return check_returnable(6, 4, 10, 6, request); }, std::nullopt},
        {"the whole line, re-read", [] { return check_returnable(6, 10, 10, 0, recheck); }, std::nullopt},
        {"one more than is left", [] { return check_returnable(6, 5, 10, 6, request); },
         "cannot return 5 of line 6 — only 4 remaining"},
        {"one more than is left, re-read", [] { return check_returnable(6, 5, 10, 6, recheck); },
         "cannot return 5 of purchase order item 6 — only 4 remaining"},
        {"a fully returned line", [] { return check_returnable(6, 1, 10, 10, recheck); },
         "cannot return 1 of purchase order item 6 — only 0 remaining"},
        {"a remainder too large to hold", [] { return check_returnable(6, 1, max_i64, -1, recheck); },
         "amount is too large"},
    });
}

}  // namespace
}  // namespace shop
