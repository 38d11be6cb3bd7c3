// Sales and refunds at the register: golden journal lines for priced sales and
// for refund sequences, and every refusal with its text and no write behind it.
#include "services/pos_service.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_product_repository.hpp"
#include "fakes/fake_sales_repository.hpp"

namespace shop {
namespace {

using shop::testing::FakeProductRepository;
using shop::testing::FakeSalesRepository;

// The largest int64 value, used to build prices, costs and quantities whose products or sums
// cannot fit in 64 bits.
constexpr std::int64_t max_cents = std::numeric_limits<std::int64_t>::max();

// Chart accounts of the tests, named as the shop names them.
constexpr std::int64_t cash = 1010;
constexpr std::int64_t tax_payable = 2100;
constexpr std::int64_t inventory = 1300;
constexpr std::int64_t revenue = 4000;
constexpr std::int64_t discounts = 4100;
constexpr std::int64_t cogs = 5000;

// Journal lines as the service emits them: no line id yet, and zero on the other side.
JournalLine dr(std::int64_t account, std::int64_t cents) { return {std::nullopt, account, cents, 0}; }
JournalLine cr(std::int64_t account, std::int64_t cents) { return {std::nullopt, account, 0, cents}; }

// Product ids. The fixture keys product rows by these, and refunds refer to sale lines by them.
constexpr std::int64_t tea = 1;
constexpr std::int64_t mug = 2;
// An id the product fake never holds, for unknown-product and not-on-sale refusals.
constexpr std::int64_t missing = 99;

// Store stock defaults to 100 so ordinary sales pass the stock check; warehouse stock defaults to
// none.
Product product(std::int64_t id, std::string name, std::int64_t price, std::int64_t cost, bool taxable,
                std::int64_t store = 100, std::int64_t warehouse = 0) {
    Product p;
    p.id = id;
    p.name = std::move(name);
    p.price_cents = price;
    p.cost_cents = cost;
    p.is_taxable = taxable;
    p.stock_qty = store;
    p.warehouse_qty = warehouse;
    return p;
}

SaleLineItemInput at_store(std::int64_t product_id, std::int64_t qty) {
    return {product_id, qty, FulfillmentLocation::Store};
}
SaleLineItemInput at_warehouse(std::int64_t product_id, std::int64_t qty) {
    return {product_id, qty, FulfillmentLocation::Warehouse};
}

// Fixed request fields that the golden test checks on the posted entry: date 2026-03-14, cashier 7
// as creator, and SOS currency. The payment goes to the cash account.
NewSaleInput sale_request(std::vector<SaleLineItemInput> items, std::int64_t discount_cents = 0) {
    NewSaleInput input;
    input.entry_date = "2026-03-14";
    input.cashier_id = 7;
    input.items = std::move(items);
    input.payment_method = PaymentMethod::MobileMoney;
    input.payment_account_id = cash;
    input.revenue_account_id = revenue;
    input.currency = Currency::SOS;
    input.reference_number = "MM-55";
    input.cogs_account_id = cogs;
    input.inventory_account_id = inventory;
    input.discount_account_id = discounts;
    input.discount_cents = discount_cents;
    return input;
}

// The refund request names no currency. The sequence test expects the refund entry to take the
// sale's currency instead.
NewRefundInput refund_request(std::int64_t sale_id, std::vector<RefundLineItemInput> items) {
    NewRefundInput input;
    input.sale_id = sale_id;
    input.items = std::move(items);
    input.reason = "damaged";
    input.entry_date = "2026-03-20";
    input.payment_account_id = cash;
    input.revenue_account_id = revenue;
    input.discount_account_id = discounts;
    input.cogs_account_id = cogs;
    input.inventory_account_id = inventory;
    input.created_by = 3;
    return input;
}

class PosServiceTest : public ::testing::Test {
protected:
    // Keys the fake's rows by the product's id, so every product added must have its id set.
    void add(const Product& p) { products.rows[*p.id] = p; }

    FakeProductRepository products;
    FakeSalesRepository sales;
};

// ---------------------------------------------------------------------------
// Sales: the scenario and its entry side by side.

struct SaleGolden {
    const char* name;
    std::vector<Product> products;
    std::vector<SaleLineItemInput> items;
    std::int64_t discount_cents;
    std::int64_t tax_rate_bps;
    std::optional<std::int64_t> tax_account;
    std::int64_t total;
    // Tax per sale line, in item order. Their sum is the tax total the stored SaleTax must carry.
    std::vector<std::int64_t> line_tax;
    // Expected lines in posting order. Payment debit and revenue credit come first. Discount debit
    // and tax credit follow only when nonzero. Cost of goods debit and inventory credit come last,
    // and they and the payment line appear even at zero.
    std::vector<JournalLine> journal;
};

// Each parameter runs on a fresh fixture, so the fake's first sale id is 1 in every case.
class PosSaleGoldenTest : public PosServiceTest, public ::testing::WithParamInterface<SaleGolden> {};

TEST_P(PosSaleGoldenTest, PostsTheExpectedEntry) {
    const auto& c = GetParam();
    for (const auto& p : c.products) add(p);
    const auto request = sale_request(c.items, c.discount_cents);

    auto id = pos_service::record_sale(products, sales, request, c.tax_rate_bps, c.tax_account);
    // The error's display text is streamed on failure so an unexpected refusal is readable in the
    // test log.
    ASSERT_TRUE(id.has_value()) << id.error().display();
    EXPECT_EQ(*id, 1);
    ASSERT_EQ(sales.sale_calls.size(), 1u);
    const auto& call = sales.sale_calls[0];

    EXPECT_EQ(call.journal_lines, c.journal);
    EXPECT_EQ(call.total_cents, c.total);
    std::int64_t tax_sum = 0;
    for (auto t : c.line_tax) tax_sum += t;
    // SaleTax holds the per-line tax, the rate in basis points and the sum of the lines.
    EXPECT_EQ(call.tax, (SaleTax{c.line_tax, c.tax_rate_bps, tax_sum}));

    // The request is handed to storage unchanged alongside the entry the service built from it.
    EXPECT_EQ(call.sale, request);
    EXPECT_EQ(call.entry.entry_date, "2026-03-14");
    EXPECT_EQ(call.entry.memo, "POS sale");
    EXPECT_EQ(call.entry.currency, Currency::SOS);
    EXPECT_EQ(call.entry.created_by, 7);

    // Each line goes to storage with the figures it was priced with.
    ASSERT_EQ(call.lines.size(), c.items.size());
    // Each stored line must carry the product's price and cost as read at sale time, plus that
    // line's share of tax.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const auto& p = products.rows.at(c.items[i].product_id);
        EXPECT_EQ(call.lines[i], (PricedSaleLine{c.items[i].product_id, c.items[i].qty,
                                                 c.items[i].fulfillment_location, p.price_cents, p.cost_cents,
                                                 c.line_tax[i]}))
            << "line " << i;
    }
}

// In discount_equal_to_subtotal a taxable line at 10 % is fully discounted, so its tax is 0. No
// tax account is needed, and the sale totals 0 with a zero payment line. In
// tax_rate_without_taxable_lines only untaxed lines exist, so a nonzero rate needs no account. In
// one_product_from_both_locations, 2 store units and 3 warehouse units are each checked against
// their own stock.
INSTANTIATE_TEST_SUITE_P(
    Sales, PosSaleGoldenTest,
    ::testing::Values(
        // 2 × 1000, cost 600 each, untaxed.
        SaleGolden{"single_untaxed_line",
                   {product(tea, "Tea", 1000, 600, false)},
                   {at_store(tea, 2)},
                   0, 0, std::nullopt,
                   2000, {0},
                   {dr(cash, 2000), cr(revenue, 2000), dr(cogs, 1200), cr(inventory, 1200)}},
        // Discount 300 over 1000 and 500: shares 200 and 100; 10 % of 800 and 400.
        SaleGolden{"discount_spread_and_tax_per_line",
                   {product(tea, "Tea", 1000, 400, true), product(mug, "Mug", 500, 200, true)},
                   {at_store(tea, 1), at_store(mug, 1)},
                   300, 1000, tax_payable,
                   1320, {80, 40},
                   {dr(cash, 1320), cr(revenue, 1500), dr(discounts, 300), cr(tax_payable, 120), dr(cogs, 600),
                    cr(inventory, 600)}},
        // Discount 100 over 999 and 500: shares 66 + 33, the extra cent to the
        // larger remainder (966 vs 533) → 67 and 33; 5 % of 932 = 46.6 → 47.
        SaleGolden{"uneven_discount_on_mixed_lines",
                   {product(tea, "Tea", 333, 100, true), product(mug, "Mug", 250, 120, false)},
                   {at_store(tea, 3), at_store(mug, 2)},
                   100, 500, tax_payable,
                   1446, {47, 0},
                   {dr(cash, 1446), cr(revenue, 1499), dr(discounts, 100), cr(tax_payable, 47), dr(cogs, 540),
                    cr(inventory, 540)}},
        SaleGolden{"discount_equal_to_subtotal",
                   {product(tea, "Tea", 1000, 600, true)},
                   {at_store(tea, 1)},
                   1000, 1000, std::nullopt,
                   0, {0},
                   {dr(cash, 0), cr(revenue, 1000), dr(discounts, 1000), dr(cogs, 600), cr(inventory, 600)}},
        SaleGolden{"tax_rate_without_taxable_lines_needs_no_account",
                   {product(tea, "Tea", 500, 0, false)},
                   {at_store(tea, 2)},
                   0, 1000, std::nullopt,
                   1000, {0},
                   {dr(cash, 1000), cr(revenue, 1000), dr(cogs, 0), cr(inventory, 0)}},
        SaleGolden{"warehouse_line_draws_on_warehouse_stock",
                   {product(tea, "Tea", 200, 50, false, 0, 5)},
                   {at_warehouse(tea, 5)},
                   0, 0, std::nullopt,
                   1000, {0},
                   {dr(cash, 1000), cr(revenue, 1000), dr(cogs, 250), cr(inventory, 250)}},
        // Store and warehouse are separate stocks of the same product.
        SaleGolden{"one_product_from_both_locations",
                   {product(tea, "Tea", 100, 40, false, 2, 3)},
                   {at_store(tea, 2), at_warehouse(tea, 3)},
                   0, 0, std::nullopt,
                   500, {0, 0},
                   {dr(cash, 500), cr(revenue, 500), dr(cogs, 200), cr(inventory, 200)}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sale refusals: first failed check wins, nothing reaches storage.

struct SaleRefusal {
    const char* name;
    std::vector<Product> products;
    std::vector<SaleLineItemInput> items;
    std::int64_t discount_cents;
    std::int64_t tax_rate_bps;
    std::optional<std::int64_t> tax_account;
    const char* message;
};

class PosSaleRefusalTest : public PosServiceTest, public ::testing::WithParamInterface<SaleRefusal> {};

// Each refusal must be an invalid-input error with the exact text, and no sale write may reach the
// fake.
TEST_P(PosSaleRefusalTest, RefusesWithoutWriting) {
    const auto& c = GetParam();
    for (const auto& p : c.products) add(p);

    auto id = pos_service::record_sale(products, sales, sale_request(c.items, c.discount_cents), c.tax_rate_bps,
                                       c.tax_account);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error(), CoreError::invalid_input(c.message));
    EXPECT_TRUE(sales.sale_calls.empty());
}

// negative_discount names an unknown product yet gets the discount text, so the discount sign is
// checked before products are looked up. Repeated store lines are summed, so 3 + 3 = 6 exceeds 5.
// Items are checked in order and the first failure is reported. A discount equal to the subtotal
// passes, but 1001 over 1000 does not. Two units at max/2 + 1, a subtotal of max + 1, tax at one
// basis point on max, and quantities max + 1 all overflow.
INSTANTIATE_TEST_SUITE_P(
    Sales, PosSaleRefusalTest,
    ::testing::Values(
        SaleRefusal{"no_items", {}, {}, 0, 0, std::nullopt, "a sale must have at least one item"},
        SaleRefusal{"negative_discount", {}, {at_store(missing, 1)}, -1, 0, std::nullopt,
                    "discount cannot be negative"},
        SaleRefusal{"unknown_product", {}, {at_store(missing, 1)}, 0, 0, std::nullopt, "product 99 not found"},
        SaleRefusal{"short_store_stock", {product(tea, "Tea", 100, 0, false, 3, 50)}, {at_store(tea, 4)}, 0, 0,
                    std::nullopt, "insufficient store stock for 'Tea': have 3, need 4"},
        SaleRefusal{"short_warehouse_stock", {product(tea, "Tea", 100, 0, false, 50, 5)}, {at_warehouse(tea, 6)},
                    0, 0, std::nullopt, "insufficient warehouse stock for 'Tea': have 5, need 6"},
        SaleRefusal{"repeated_product_summed_per_location", {product(tea, "Tea", 100, 0, false, 5, 0)},
                    {at_store(tea, 3), at_store(tea, 3)}, 0, 0, std::nullopt,
                    "insufficient store stock for 'Tea': have 5, need 6"},
        SaleRefusal{"first_failing_item_reported", {product(tea, "Tea", 100, 0, false, 1, 0)},
                    {at_store(tea, 2), at_store(missing, 1)}, 0, 0, std::nullopt,
                    "insufficient store stock for 'Tea': have 1, need 2"},
        SaleRefusal{"discount_above_subtotal", {product(tea, "Tea", 1000, 0, false)}, {at_store(tea, 1)}, 1001, 0,
                    std::nullopt, "discount cannot exceed the sale subtotal"},
        SaleRefusal{"tax_without_tax_payable_account", {product(tea, "Tea", 1000, 0, true)}, {at_store(tea, 1)},
                    0, 1000, std::nullopt, "tax is switched on but no Tax Payable account is set in Settings"},
        SaleRefusal{"line_amount_overflows", {product(tea, "Tea", max_cents / 2 + 1, 0, false)},
                    {at_store(tea, 2)}, 0, 0, std::nullopt, "amount is too large"},
        SaleRefusal{"line_cost_overflows", {product(tea, "Tea", 1, max_cents / 2 + 1, false)}, {at_store(tea, 2)},
                    0, 0, std::nullopt, "amount is too large"},
        SaleRefusal{"subtotal_overflows",
                    {product(tea, "Tea", max_cents, 0, false), product(mug, "Mug", 1, 0, false)},
                    {at_store(tea, 1), at_store(mug, 1)}, 0, 0, std::nullopt, "amount is too large"},
        SaleRefusal{"total_with_tax_overflows", {product(tea, "Tea", max_cents, 0, true)}, {at_store(tea, 1)}, 0,
                    1, tax_payable, "amount is too large"},
        SaleRefusal{"summed_quantity_overflows", {product(tea, "Tea", 0, 0, false, max_cents, 0)},
                    {at_store(tea, max_cents), at_store(tea, 1)}, 0, 0, std::nullopt, "amount is too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero quantity is not refused by the service. The sale reaches the repository, which fails with
// a Repository-kind error and keeps no sale.
TEST_F(PosServiceTest, NonPositiveQuantityIsLeftToStorageAndStoresNothing) {
    add(product(tea, "Tea", 100, 0, false));
    auto id = pos_service::record_sale(products, sales, sale_request({at_store(tea, 0)}), 0, std::nullopt);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().kind, CoreError::Kind::Repository);
    ASSERT_EQ(sales.sale_calls.size(), 1u);
    EXPECT_TRUE(sales.sales.empty());
}

// ---------------------------------------------------------------------------
// Refunds: a sale, then refunds in order, each with its entry.

struct RefundStep {
    std::vector<RefundLineItemInput> items;
    std::vector<JournalLine> journal;           // empty when refused
    std::vector<RefundedSaleLine> refunded;     // sale item id, product id, qty
    // When set, the step expects this invalid-input text and no new refund write.
    const char* refusal = nullptr;
    // Defaults to the tax payable account; a step sets it empty to test refunds without one.
    std::optional<std::int64_t> tax_account = tax_payable;
};

// A sale followed by refunds run in order, each seeing what the earlier refunds already returned.
struct RefundSequence {
    const char* name;
    std::vector<Product> products;
    std::vector<SaleLineItemInput> sale_items;
    std::int64_t discount_cents;
    std::int64_t tax_rate_bps;
    std::vector<JournalLine> sale_journal;
    std::vector<RefundStep> steps;
};

// Refund lines built here always say Store. In the two-line case below such lines still fill the
// warehouse line, so refunds match sale lines by product there.
RefundLineItemInput back(std::int64_t product_id, std::int64_t qty) {
    return {product_id, qty, FulfillmentLocation::Store};
}

// Tea 3 × 100 (cost 40, taxable) and Mug 1 × 300 (cost 150, untaxed), discount
// 20: shares 10 and 10; tea's tax is 10.35 % of 290 = 30. Total 610.
const std::vector<Product> tea_and_mug = {product(tea, "Tea", 100, 40, true), product(mug, "Mug", 300, 150, false)};
const std::vector<SaleLineItemInput> tea_and_mug_sale = {at_store(tea, 3), at_store(mug, 1)};
// The sale's entry in posting order: 600 revenue less the 20 discount plus 30 tax gives 610 paid.
// Cost is 3 × 40 + 150 = 270.
const std::vector<JournalLine> tea_and_mug_entry = {dr(cash, 610), cr(revenue, 600), dr(discounts, 20),
                                                    cr(tax_payable, 30), dr(cogs, 270), cr(inventory, 270)};

class PosRefundSequenceTest : public PosServiceTest, public ::testing::WithParamInterface<RefundSequence> {};

TEST_P(PosRefundSequenceTest, PostsEachRefundFromTheStoredSale) {
    const auto& c = GetParam();
    for (const auto& p : c.products) add(p);
    auto sale_id = pos_service::record_sale(products, sales, sale_request(c.sale_items, c.discount_cents),
                                            c.tax_rate_bps, tax_payable);
    ASSERT_TRUE(sale_id.has_value()) << sale_id.error().display();
    EXPECT_EQ(sales.sale_calls.at(0).journal_lines, c.sale_journal);

    for (std::size_t n = 0; n < c.steps.size(); ++n) {
        SCOPED_TRACE("refund " + std::to_string(n + 1));
        const auto& step = c.steps[n];
        // Taken before the call so a refused step can be shown to have added no refund write.
        const auto calls_before = sales.refund_calls.size();
        // Each refund names the stored sale's id, so it is priced from what storage holds, not
        // from the products.
        const auto request = refund_request(*sale_id, step.items);
        auto id = pos_service::record_refund(sales, request, step.tax_account);

        if (step.refusal) {
            ASSERT_FALSE(id.has_value());
            EXPECT_EQ(id.error(), CoreError::invalid_input(step.refusal));
            EXPECT_EQ(sales.refund_calls.size(), calls_before);
            continue;
        }
        ASSERT_TRUE(id.has_value()) << id.error().display();
        ASSERT_EQ(sales.refund_calls.size(), calls_before + 1);
        const auto& call = sales.refund_calls.back();
        EXPECT_EQ(call.journal_lines, step.journal);
        EXPECT_EQ(call.refunded, step.refunded);
        EXPECT_EQ(call.refund, request);
        EXPECT_EQ(call.entry.entry_date, "2026-03-20");
        EXPECT_EQ(call.entry.memo, fmt::format("Refund for sale #{}", *sale_id));
        EXPECT_EQ(call.entry.currency, Currency::SOS);  // the sale's, not the request's
        EXPECT_EQ(call.entry.created_by, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refunds, PosRefundSequenceTest,
    ::testing::Values(
        // Discount slices 3, 3, 4 and tax slices 10, 10, 10 add up to the sale's 10 and 30.
        RefundSequence{"one_unit_at_a_time", tea_and_mug, tea_and_mug_sale, 20, 1035, tea_and_mug_entry,
                       {{{back(tea, 1)},
                         {cr(cash, 107), dr(revenue, 100), cr(discounts, 3), dr(tax_payable, 10), cr(cogs, 40),
                          dr(inventory, 40)},
                         {{1, tea, 1}}},
                        {{back(tea, 1), back(mug, 1)},
                         {cr(cash, 397), dr(revenue, 400), cr(discounts, 13), dr(tax_payable, 10), cr(cogs, 190),
                          dr(inventory, 190)},
                         {{1, tea, 1}, {2, mug, 1}}},
                        {{back(tea, 1)},
                         {cr(cash, 106), dr(revenue, 100), cr(discounts, 4), dr(tax_payable, 10), cr(cogs, 40),
                          dr(inventory, 40)},
                         {{1, tea, 1}}},
                        {{back(tea, 1)}, {}, {}, "cannot refund 1 of product 1 — only 0 remain refundable"}}},
        RefundSequence{"two_then_one", tea_and_mug, tea_and_mug_sale, 20, 1035, tea_and_mug_entry,
                       {{{back(tea, 2)},
                         {cr(cash, 214), dr(revenue, 200), cr(discounts, 6), dr(tax_payable, 20), cr(cogs, 80),
                          dr(inventory, 80)},
                         {{1, tea, 2}}},
                        {{back(tea, 1)},
                         {cr(cash, 106), dr(revenue, 100), cr(discounts, 4), dr(tax_payable, 10), cr(cogs, 40),
                          dr(inventory, 40)},
                         {{1, tea, 1}}}}},
        // The whole sale back at once mirrors the sale's entry.
        RefundSequence{"whole_sale_at_once", tea_and_mug, tea_and_mug_sale, 20, 1035, tea_and_mug_entry,
                       {{{back(tea, 3), back(mug, 1)},
                         {cr(cash, 610), dr(revenue, 600), cr(discounts, 20), dr(tax_payable, 30), cr(cogs, 270),
                          dr(inventory, 270)},
                         {{1, tea, 3}, {2, mug, 1}}},
                        {{back(mug, 1)}, {}, {}, "cannot refund 1 of product 2 — only 0 remain refundable"}}},
        RefundSequence{"tax_payable_account_only_when_tax_is_returned", tea_and_mug, tea_and_mug_sale, 20, 1035,
                       tea_and_mug_entry,
                       {{{back(tea, 1)}, {}, {},
                         "this sale included tax but no Tax Payable account is set in Settings", std::nullopt},
                        {{back(mug, 1)},
                         {cr(cash, 290), dr(revenue, 300), cr(discounts, 10), cr(cogs, 150), dr(inventory, 150)},
                         {{2, mug, 1}},
                         nullptr,
                         std::nullopt}}},
        // Tea 2 from the store (share 20) and 3 from the warehouse (share 30):
        // a product's quantity fills its sale lines in order, each up to what it sold.
        RefundSequence{"product_sold_on_two_lines",
                       {product(tea, "Tea", 100, 40, false, 2, 3)},
                       {at_store(tea, 2), at_warehouse(tea, 3)},
                       50, 0,
                       {dr(cash, 450), cr(revenue, 500), dr(discounts, 50), dr(cogs, 200), cr(inventory, 200)},
                       {{{back(tea, 1), back(tea, 3)},
                         {cr(cash, 360), dr(revenue, 400), cr(discounts, 40), cr(cogs, 160), dr(inventory, 160)},
                         {{1, tea, 2}, {2, tea, 2}}},
                        {{back(tea, 2)}, {}, {}, "cannot refund 2 of product 1 — only 1 remain refundable"},
                        {{back(tea, 1)},
                         {cr(cash, 90), dr(revenue, 100), cr(discounts, 10), cr(cogs, 40), dr(inventory, 40)},
                         {{2, tea, 1}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four refunds return the whole sale unit by unit. Adding each account's debits minus credits over
// the sale and every refund must give zero, so the slicing loses or doubles no cent of discount,
// tax or cost.
TEST_F(PosServiceTest, SuccessiveRefundsReturnExactlyWhatTheSaleTook) {
    for (const auto& p : tea_and_mug) add(p);
    auto sale_id = pos_service::record_sale(products, sales, sale_request(tea_and_mug_sale, 20), 1035, tax_payable);
    ASSERT_TRUE(sale_id.has_value());
    for (const auto& items : std::vector<std::vector<RefundLineItemInput>>{
             {back(tea, 1)}, {back(mug, 1)}, {back(tea, 1)}, {back(tea, 1)}}) {
        // ASSERT stops the test if any refund fails, since the net sums below would then mean
        // nothing.
        ASSERT_TRUE(pos_service::record_refund(sales, refund_request(*sale_id, items), tax_payable).has_value());
    }
    // Each refund's entry reversed and summed gives back the sale's entry.
    std::map<std::int64_t, std::int64_t> net_by_account;
    for (const auto& line : sales.sale_calls[0].journal_lines) {
        net_by_account[line.account_id] += line.debit_cents - line.credit_cents;
    }
    for (const auto& call : sales.refund_calls) {
        for (const auto& line : call.journal_lines) {
            net_by_account[line.account_id] += line.debit_cents - line.credit_cents;
        }
    }
    for (const auto& [account, net] : net_by_account) EXPECT_EQ(net, 0) << "account " << account;
}

// ---------------------------------------------------------------------------
// Refund refusals against the tea-and-mug sale: nothing reaches storage.

class PosRefundRefusalTest : public PosServiceTest {
protected:
    // Records the tea-and-mug sale first. As the fake's first sale it has id 1, which the cases
    // use.
    void SetUp() override {
        for (const auto& p : tea_and_mug) add(p);
        ASSERT_TRUE(pos_service::record_sale(products, sales, sale_request(tea_and_mug_sale, 20), 1035, tax_payable)
                        .has_value());
    }
};

TEST_F(PosRefundRefusalTest, RefusesWithoutWriting) {
    struct Case {
        const char* name;
        std::int64_t sale_id;
        std::vector<RefundLineItemInput> items;
        const char* message;
    };
    // A zero or negative quantity gets the same remaining-quantity text as too many. Repeated
    // lines for a product are checked against what earlier lines left, so the second 2 sees only
    // 1. Lines are checked in order and the first failure is reported.
    const std::vector<Case> cases = {
        {"no_lines", 1, {}, "a refund must have at least one line"},
        {"unknown_sale", 77, {back(tea, 1)}, "no sale with id 77"},
        {"product_not_on_sale", 1, {back(tea, 1), back(missing, 1)}, "product 99 was not on this sale"},
        {"zero_quantity", 1, {back(tea, 0)}, "cannot refund 0 of product 1 — only 3 remain refundable"},
        {"negative_quantity", 1, {back(tea, -1)}, "cannot refund -1 of product 1 — only 3 remain refundable"},
        {"more_than_sold", 1, {back(tea, 4)}, "cannot refund 4 of product 1 — only 3 remain refundable"},
        {"repeated_lines_summed", 1, {back(tea, 2), back(tea, 2)},
         "cannot refund 2 of product 1 — only 1 remain refundable"},
        {"first_failing_line_reported", 1, {back(tea, 4), back(missing, 1)},
         "cannot refund 4 of product 1 — only 3 remain refundable"},
        {"huge_quantity", 1, {back(tea, max_cents)},
         "cannot refund 9223372036854775807 of product 1 — only 3 remain refundable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto id = pos_service::record_refund(sales, refund_request(c.sale_id, c.items), tax_payable);
        ASSERT_FALSE(id.has_value());
        EXPECT_EQ(id.error(), CoreError::invalid_input(c.message));
        // refund_calls stays empty across all cases, so each refusal happens before the write.
        EXPECT_TRUE(sales.refund_calls.empty());
    }
}

// Each case writes a sale straight into the fake's map, with figures no priced sale could hold, so
// the refund's own overflow checks are reached. All must be refused with the overflow text and no
// write.
TEST_F(PosServiceTest, RefundRefusesStoredAmountsThatOverflow) {
    struct Case {
        const char* name;
        std::vector<SaleDetailItem> items;
        std::vector<RefundLineItemInput> refund;
    };
    const std::vector<Case> cases = {
        {"line_gross", {{tea, "Tea", 2, max_cents, 0, 0, 0, 0, 1}}, {back(tea, 1)}},
        {"refund_gross", {{tea, "Tea", 1, max_cents, max_cents, 0, 0, 0, 1}, {mug, "Mug", 1, 1, 1, 0, 0, 0, 2}},
         {back(tea, 1), back(mug, 1)}},
        {"open_quantity", {{tea, "Tea", max_cents, 0, 0, 0, 0, 0, 1}, {tea, "Tea", 1, 0, 0, 0, 0, 0, 2}},
         {back(tea, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleDetail stored;
        stored.id = 5;
        stored.items = c.items;
        // Sale 5 is replaced in each case, so the cases do not build on one another.
        sales.sales[5] = stored;
        auto id = pos_service::record_refund(sales, refund_request(5, c.refund), tax_payable);
        ASSERT_FALSE(id.has_value());
        EXPECT_EQ(id.error(), CoreError::invalid_input("amount is too large"));
        EXPECT_TRUE(sales.refund_calls.empty());
    }
}

// ---------------------------------------------------------------------------
// A checkout sent again under its order's key.

TEST_F(PosServiceTest, ACheckoutSentAgainUnderItsKeyAnswersTheFirstSaleOnly) {
    add(product(tea, "Tea", 100, 0, false));
    auto request = sale_request({at_store(tea, 1)});
    request.idempotency_key = "order-7f3a";
    // The first checkout under the key is stored as sale 1.
    ASSERT_EQ(pos_service::record_sale(products, sales, request, 0, std::nullopt), 1);

    // The first sale took the last unit; the copy is neither priced nor refused for stock.
    products.rows[tea].stock_qty = 0;
    EXPECT_EQ(pos_service::record_sale(products, sales, request, 0, std::nullopt), 1);
    EXPECT_EQ(sales.sale_calls.size(), 1u);

    // Another order's key is a new sale, checked as any other.
    request.idempotency_key = "order-90c1";
    // A new key meets the empty stock and is refused, still without a write.
    EXPECT_FALSE(pos_service::record_sale(products, sales, request, 0, std::nullopt).has_value());
    EXPECT_EQ(sales.sale_calls.size(), 1u);
}

// A line rung up after the answer was lost must not be answered with the
// sale that lacks it: the refusal names that sale and nothing is stored.
TEST_F(PosServiceTest, AChangedOrderUnderAUsedKeyIsRefusedBeforeItIsPriced) {
    add(product(tea, "Tea", 100, 0, false));
    add(product(mug, "Mug", 250, 0, false));
    auto request = sale_request({at_store(tea, 1)});
    request.idempotency_key = "order-7f3a";
    ASSERT_EQ(pos_service::record_sale(products, sales, request, 0, std::nullopt), 1);

    // Adding a line changes the order under the same key. The service refuses and names sale 1,
    // rather than answering with that sale or recording a new one.
    request.items.push_back(at_store(mug, 1));
    const auto refused = pos_service::record_sale(products, sales, request, 0, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display(),
              "invalid input: this checkout was already recorded as sale 1; the order has changed since");
    EXPECT_EQ(sales.sale_calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// Storage failures come back unchanged.

TEST_F(PosServiceTest, ReturnsRepositoryFailuresUnchanged) {
    const auto failure = CoreError::repository("database is locked");
    add(product(tea, "Tea", 100, 0, false));

    // A failing product read returns its error before any sale write.
    products.fail_with = failure;
    EXPECT_EQ(pos_service::record_sale(products, sales, sale_request({at_store(tea, 1)}), 0, std::nullopt).error(),
              failure);
    EXPECT_TRUE(sales.sale_calls.empty());
    products.fail_with.reset();

    // With the sales fake failing, both the sale and the refund get the error back. The refund
    // fails on reading its sale, so no refund write is recorded.
    sales.fail_with = failure;
    EXPECT_EQ(pos_service::record_sale(products, sales, sale_request({at_store(tea, 1)}), 0, std::nullopt).error(),
              failure);
    EXPECT_EQ(pos_service::record_refund(sales, refund_request(1, {back(tea, 1)}), std::nullopt).error(), failure);
    EXPECT_TRUE(sales.refund_calls.empty());  // the sale read failed first
    sales.fail_with.reset();

    ASSERT_TRUE(
        pos_service::record_sale(products, sales, sale_request({at_store(tea, 1)}), 0, std::nullopt).has_value());
    // The detail read is tried after a successful sale, so its failure comes from the injected
    // error alone.
    sales.fail_with = failure;
    EXPECT_EQ(pos_service::get_sale_detail(sales, 1).error(), failure);
}

TEST_F(PosServiceTest, RefundWriteFailureIsReturned) {
    add(product(tea, "Tea", 100, 0, false));
    ASSERT_TRUE(
        pos_service::record_sale(products, sales, sale_request({at_store(tea, 1)}), 0, std::nullopt).has_value());
    // Only the write fails: the sale is read from the map directly.
    struct FailingWrite : FakeSalesRepository {
        Result<std::int64_t> record_refund(const NewRefundInput&, const JournalEntry&, const std::vector<JournalLine>&,
                                           const std::vector<RefundedSaleLine>&) override {
            return repository_error("disk I/O error");
        }
    } failing;
    failing.sales = sales.sales;
    EXPECT_EQ(pos_service::record_refund(failing, refund_request(1, {back(tea, 1)}), std::nullopt).error(),
              CoreError::repository("disk I/O error"));
}

TEST_F(PosServiceTest, LookupsPassThrough) {
    sales.search_result = {{4, "2026-03-14 10:00:00", 610, "Amina"}};
    // The search passes its arguments and the repository's rows through as they are, including an
    // absent end date.
    auto found = pos_service::search_sales(sales, 610, "2026-03-01", std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, sales.search_result);
    ASSERT_EQ(sales.search_calls.size(), 1u);
    EXPECT_EQ(sales.search_calls[0].total_cents, 610);
    EXPECT_EQ(sales.search_calls[0].start_date, "2026-03-01");
    EXPECT_EQ(sales.search_calls[0].end_date, std::nullopt);

    // The search's bounds arrive without a record, so the service checks them.
    struct Refused {
        std::optional<std::int64_t> total;
        std::optional<std::string> start;
        std::optional<std::string> end;
        const char* refusal;
    };
    // The total must lie between 0 and 10^14 cents inclusive, and dates must be real calendar
    // dates, so 30 February is refused.
    const Refused refused[] = {
        {-1, std::nullopt, std::nullopt, "total_cents must be between 0 and 100000000000000 cents"},
        {100'000'000'000'001, std::nullopt, std::nullopt, "total_cents must be between 0 and 100000000000000 cents"},
        {std::nullopt, "2026-02-30", std::nullopt, "invalid date `2026-02-30` for start_date"},
        {std::nullopt, std::nullopt, "not-a-date", "invalid date `not-a-date` for end_date"},
        {std::nullopt, std::nullopt, "", "invalid date `` for end_date"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal);
        auto result = pos_service::search_sales(sales, c.total, c.start, c.end);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.refusal));
    }
    // The only recorded search is the first, valid one, so every refusal happens before the
    // repository is called.
    EXPECT_EQ(sales.search_calls.size(), 1u) << "a refused search reaches no repository";
    // A zero total and an end date with a time and UTC suffix are both accepted.
    EXPECT_TRUE(pos_service::search_sales(sales, 0, "2026-03-01", "2026-03-31T23:59:59Z"));

    // An unknown sale id returns success holding an empty optional, not an error.
    auto none = pos_service::get_sale_detail(sales, 42);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace shop
