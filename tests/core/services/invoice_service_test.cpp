// Invoice drafts, sending, voiding, payments, credit notes and the invoice
// reads: the entries each posting builds, and every refusal with proof that
// nothing was written.
#include "services/invoice_service.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_invoice_repository.hpp"
#include "fakes/fake_product_repository.hpp"

namespace shop {
namespace {

using testing::FakeInvoiceRepository;
using testing::FakeProductRepository;

// The fixed account ids these tests pass in as the chart of accounts; ledger() prints them by
// name, so a posting to any other id shows up as "#id" in a failed comparison.
constexpr std::int64_t kCash = 1;
constexpr std::int64_t kReceivable = 10;
constexpr std::int64_t kInventory = 12;
constexpr std::int64_t kTaxPayable = 21;
constexpr std::int64_t kRevenue = 40;
constexpr std::int64_t kDiscounts = 41;
constexpr std::int64_t kCostOfGoods = 50;
// The largest int64, used to push line amounts, subtotals, tax and cost just past what can be
// added or multiplied without overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// One line per journal line: account, debit, credit.
std::string ledger(const std::vector<JournalLine>& lines) {
    // Lookup from account id to a readable name, built once on the first call and shared by every
    // later call.
    static const std::map<std::int64_t, std::string> names{
        {kCash, "Cash"},       {kReceivable, "Receivable"}, {kInventory, "Inventory"},   {kTaxPayable, "Tax Payable"},
        {kRevenue, "Revenue"}, {kDiscounts, "Discounts"},   {kCostOfGoods, "Cost of goods"}};
    std::string out;
    // Lines are printed in the order the service produced them, so comparing the text checks the
    // order of journal lines as well as their amounts.
    for (const auto& line : lines) {
        auto name = names.contains(line.account_id) ? names.at(line.account_id) : fmt::format("#{}", line.account_id);
        // Name left-aligned in 14 columns, then debit and credit right-aligned in 6 each; expected
        // strings must match this spacing exactly, e.g. "Revenue" then "     0  3500".
        out += fmt::format("{:<14}{:>6}{:>6}\n", name, line.debit_cents, line.credit_cents);
    }
    return out;
}

// Tests compare the displayed text, so both the wording and the kind prefix ("invalid input: " or
// none, as for the currency mismatch) are part of what is asserted.
std::string error_text(const CoreError& error) { return error.display(); }

// A line tied to a product: its description is empty, and cost is the unit cost captured when the
// invoice was sent, or nullopt for a draft that has not been sent yet.
InvoiceLine product_line(std::optional<std::int64_t> id, std::int64_t product_id, std::int64_t qty, std::int64_t price,
                         std::int64_t tax = 0, std::optional<std::int64_t> cost = std::nullopt,
                         FulfillmentLocation location = FulfillmentLocation::Store) {
    // Fields are positional, so the order here must track the InvoiceLine aggregate; a reorder
    // would silently move values into the wrong fields.
    return {id, "", qty, price, product_id, std::nullopt, location, cost, 0, tax};
}

// A free-text line has no product, so across these tests it never moves stock or posts cost of
// goods.
InvoiceLine free_line(std::optional<std::int64_t> id, std::string description, std::int64_t qty, std::int64_t price,
                      std::int64_t tax = 0) {
    // Free-text lines are always at the store location and have no captured cost.
    return {id, std::move(description), qty, price, std::nullopt, std::nullopt, FulfillmentLocation::Store,
            std::nullopt, 0, tax};
}

// A shop with two products and an empty invoice store.
struct Shop {
    // Product fake; its rows and fail_with are changed by tests to vary cost, stock and lookup
    // failures.
    FakeProductRepository products;
    // Invoice fake; each posting the service makes is appended to writes, so an empty writes
    // vector is the proof that a refused call stored nothing.
    FakeInvoiceRepository invoices;

    Shop() {
        // Gives the invoice fake a pointer to the same product rows, so a later change to
        // products.rows is seen through both fakes.
        invoices.product_rows = &products.rows;
        // Widget: price 1000, cost 600, 10 in the store and 4 in the warehouse; the refusal
        // messages "have 10" and "have 4" depend on these counts.
        products.rows[1] = {1, "W-1", "Widget", 1000, 600, Currency::USD, 10, 4, true, true};
        // Gift card: price 2500, zero cost, no SKU, and not taxable, which is why every line of it
        // gets zero tax in the total tests.
        products.rows[2] = {2, std::nullopt, "Gift card", 2500, 0, Currency::USD, 50, 0, true, false};
    }

    // Puts an invoice straight into the store, as if created earlier.
    std::int64_t add_invoice(InvoiceStatus status, std::vector<InvoiceLine> lines, std::int64_t total,
                             std::int64_t tax = 0, std::int64_t discount = 0, Currency currency = Currency::USD) {
        // Always id 7, so a second add_invoice in the same Shop replaces the first; each test adds
        // at most one.
        const std::int64_t id = 7;
        // Written straight into the maps, not through a service call, so it adds nothing to
        // writes.
        invoices.invoices[id] = {id, 3, "2026-03-01", "2026-03-31", total, currency, status, discount, tax, 1000};
        invoices.lines[id] = std::move(lines);
        return id;
    }

    static SendInvoiceInput send_input(std::int64_t id) {
        // Send posts dated 2026-03-02 and created by user 5; the lifecycle test checks both on the
        // entry.
        return {id, "2026-03-02", kReceivable, kRevenue, kCostOfGoods, kInventory, 5, kDiscounts};
    }
    static VoidInvoiceInput void_input(std::int64_t id) {
        // The account order differs from send_input; these braces are positional, so swapping two
        // ids here would post to the wrong accounts without a compile error.
        return {id, "2026-03-05", kReceivable, kRevenue, kDiscounts, kCostOfGoods, kInventory, 5};
    }
    static RecordPaymentInput payment_input(std::int64_t id, std::int64_t amount,
                                            Currency currency = Currency::USD) {
        // Payment by cash on 2026-03-10 with no reference; the cash debit goes to kCash and the
        // credit to kReceivable.
        return {id, "2026-03-10", amount, currency, PaymentMethod::Cash, std::nullopt, kReceivable, kCash, 5,
                std::nullopt};
    }
    static NewCreditNoteInput credit_input(std::int64_t id, std::vector<CreditNoteLineItemInput> items) {
        // Every credit note carries the reason "damaged" and the date 2026-03-12.
        return {id,        std::move(items), "damaged", "2026-03-12", kReceivable, kRevenue,
                kDiscounts, kCostOfGoods,    kInventory, 5};
    }

    // tax_payable defaults to a configured account; passing nullopt stands for a shop with no Tax
    // Payable account, which is refused only when there is tax to post.
    Result<void> send(std::int64_t id, std::optional<std::int64_t> tax_payable = kTaxPayable) {
        return invoice_service::send_invoice(invoices, products, send_input(id), tax_payable);
    }
    Result<void> void_it(std::int64_t id, std::optional<std::int64_t> tax_payable = kTaxPayable) {
        return invoice_service::void_invoice(invoices, products, void_input(id), tax_payable);
    }
    Result<std::int64_t> pay(std::int64_t id, std::int64_t amount, Currency currency = Currency::USD) {
        return invoice_service::record_payment(invoices, payment_input(id, amount, currency));
    }
    Result<std::int64_t> credit(std::int64_t id, std::vector<CreditNoteLineItemInput> items,
                                std::optional<std::int64_t> tax_payable = kTaxPayable) {
        return invoice_service::record_credit_note(invoices, credit_input(id, std::move(items)), tax_payable);
    }

    // Reads the newest write; callers first assert the call succeeded, since back() on an empty
    // writes vector is undefined.
    const FakeInvoiceRepository::Write& last_write() const { return invoices.writes.back(); }
};

// ---- One invoice from draft to paid.

TEST(InvoiceLifecycle, DraftSentPartPaidCreditedPaid) {
    // Subtotal is 3000 + 500 = 3500; 300 off; tax at 1000 means 10 % (the Totals cases show 1550
    // giving 155 on 1000, so the rate is in hundredths of a percent).
    Shop shop;
    // 3 widgets at 10.00 and a delivery of 5.00, 3.00 off, tax 10 %.
    const NewInvoice draft{3, "2026-03-01", "2026-03-31", Currency::USD, 300,
                           invoice_lines_from_inputs({{"Widgets", 3, 1000, 1, std::nullopt,
                                                       FulfillmentLocation::Store},
                                                      {"Delivery", 1, 500, std::nullopt, std::nullopt,
                                                       FulfillmentLocation::Store}})};
    // The trailing 1000 is the tax rate the draft is priced at; it is stored in the totals as the
    // third field.
    auto id = invoice_service::create_draft_invoice(shop.invoices, shop.products, draft, 1000);
    // Total 3500 − 300 + 320 = 3520; the shares are 300·3000/3500 = 257.14 and 300·500/3500 =
    // 42.86, whose floors 257 + 42 leave 1 cent, given to the larger remainder (0.86).
    ASSERT_TRUE(id) << error_text(id.error());
    // Discount shares 257 and 43 (largest remainder), nets 2743 and 457, taxes 274 and 46.
    EXPECT_EQ(shop.last_write().totals, (InvoiceTotals{3520, {274, 46}, 1000, 320}));

    // One posting per step: the call, the memo and ledger it must produce, and the status the
    // invoice must then have.
    struct Step {
        const char* name;
        std::function<Result<std::int64_t>()> run;
        std::string memo;
        std::string lines;
        InvoiceStatus status_after;
    };
    // The id the store gave the widget line at creation; the credit step names this line by id.
    const std::int64_t widgets = shop.invoices.lines[*id][0].id.value();
    const Step steps[] = {
        {"send", [&]() -> Result<std::int64_t> {
             // Sending returns no id, so its result is mapped to 0 to fit the shared
             // Result<std::int64_t> shape of the steps.
             if (auto sent = shop.send(*id); !sent) return std::unexpected(sent.error());
             return 0;
         },
         "Invoice #1 sent",
         "Receivable      3520     0\n"
         "Revenue            0  3500\n"
         "Tax Payable        0   320\n"
         "Discounts        300     0\n"
         "Cost of goods   1800     0\n"
         "Inventory          0  1800\n",
         InvoiceStatus::Sent},
        {"part payment", [&] { return shop.pay(*id, 2000); }, "Payment for invoice #1",
         "Cash            2000     0\n"
         "Receivable         0  2000\n",
         InvoiceStatus::Sent},
        // One widget of three: discount ⌊257/3⌋ = 85, tax ⌊274/3⌋ = 91, cost at the captured 6.00.
        {"credit one widget", [&] { return shop.credit(*id, {{widgets, 1}}); }, "Credit note against invoice #1",
         "Receivable         0  1006\n"
         "Revenue         1000     0\n"
         "Tax Payable       91     0\n"
         "Discounts          0    85\n"
         "Cost of goods      0   600\n"
         "Inventory        600     0\n",
         InvoiceStatus::Sent},
        // 3520 − 2000 paid − 1006 credited leaves 514.
        {"final payment", [&] { return shop.pay(*id, 514); }, "Payment for invoice #1",
         "Cash             514     0\n"
         "Receivable         0   514\n",
         InvoiceStatus::Paid},
    };

    // Running net of every receivable line over all steps: 3520 − 2000 − 1006 − 514 must come back
    // to 0.
    std::int64_t receivable = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step must add exactly one write, so a posting that split into several writes, or
        // wrote nothing, fails here.
        const auto writes_before = shop.invoices.writes.size();
        auto result = step.run();
        ASSERT_TRUE(result) << error_text(result.error());
        // This count check also means last_write() below is the write of this very step.
        ASSERT_EQ(shop.invoices.writes.size(), writes_before + 1);
        const auto& write = shop.last_write();
        EXPECT_EQ(write.entry->memo, step.memo);
        EXPECT_EQ(write.entry->currency, Currency::USD);
        EXPECT_EQ(write.entry->created_by, 5);
        EXPECT_EQ(ledger(write.journal_lines), step.lines);
        // Status after each step: a part payment or a part credit leaves the invoice Sent; only
        // the payment that clears the rest marks it Paid.
        EXPECT_EQ(shop.invoices.invoices[*id].status, step.status_after);
        for (const auto& line : write.journal_lines) {
            // Debit minus credit on Receivable only; the other accounts are not tracked here.
            if (line.account_id == kReceivable) receivable += line.debit_cents - line.credit_cents;
        }
    }
    EXPECT_EQ(receivable, 0) << "the invoice is settled, so its receivable nets to nothing";

    // Each posting names its source and carries its own date.
    const auto& sent = shop.invoices.writes[1];
    // writes[0] is the draft creation, so the send is writes[1], the first payment writes[2] and
    // the credit writes[3].
    EXPECT_EQ(sent.entry->source_type, JournalSourceType::Invoice);
    EXPECT_EQ(sent.entry->source_id, *id);
    EXPECT_EQ(sent.entry->entry_date, "2026-03-02");
    // Only the widget line moves stock, 3 units from the store; the delivery line is free text and
    // adds no stock line.
    EXPECT_EQ(sent.stock, (std::vector<StockLine>{{1, 3, FulfillmentLocation::Store}}));
    const auto& paid = shop.invoices.writes[2];
    EXPECT_EQ(paid.entry->source_type, JournalSourceType::Payment);
    EXPECT_EQ(paid.entry->entry_date, "2026-03-10");
    // The payment record keeps the invoice id, date, amount, currency and method as given, with no
    // reference number.
    EXPECT_EQ(paid.payment, (NewPayment{*id, "2026-03-10", 2000, Currency::USD, PaymentMethod::Cash, std::nullopt}));
    const auto& credited = shop.invoices.writes[3];
    // The credit note lowers what is owed by 1006: 1000 of revenue plus 91 of tax minus the 85
    // discount share.
    EXPECT_EQ(credited.credited_cents, 1006);
    // Crediting one widget returns one unit to the store it was sold from.
    EXPECT_EQ(credited.stock, (std::vector<StockLine>{{1, 1, FulfillmentLocation::Store}}));

    // Settled: no more payments, and no void either.
    EXPECT_EQ(error_text(shop.pay(*id, 1).error()),
              "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 1 is 'paid'");
    // Five writes are the four postings plus the draft; the refused payment added none.
    EXPECT_EQ(shop.invoices.writes.size(), 5u);
}

// ---- Draft totals.

TEST(InvoiceValidateDraft, Totals) {
    // Each case prices a draft directly through validate_draft, with no write involved.
    struct Case {
        const char* name;
        std::vector<InvoiceLine> lines;
        std::int64_t discount;
        std::int64_t rate;
        InvoiceTotals expected;
    };
    const Case cases[] = {
        {"rate 1550 rounds to the cent", {free_line(std::nullopt, "Work", 1, 1000)}, 0, 1550, {1155, {155}, 1550, 155}},
        {"an exact half rounds up", {free_line(std::nullopt, "Work", 1, 1000)}, 0, 1505, {1151, {151}, 1505, 151}},
        {"discount equal to the subtotal",
         {product_line(std::nullopt, 1, 2, 1000), free_line(std::nullopt, "Fee", 1, 500)}, 2500, 1000, {0, {0, 0}, 1000, 0}},
        {"rate 0 taxes nothing and is kept", {product_line(std::nullopt, 1, 1, 1000)}, 0, 0, {1000, {0}, 0, 0}},
        {"product not taxable", {product_line(std::nullopt, 2, 1, 2500), free_line(std::nullopt, "Fee", 1, 100)}, 0,
         1000, {2610, {0, 10}, 1000, 10}},
        {"equal remainders favour the earlier line",
         {free_line(std::nullopt, "A", 1, 1), free_line(std::nullopt, "B", 1, 1)}, 1, 5000, {2, {0, 1}, 5000, 1}},
        {"quantity 0 is left to storage", {free_line(std::nullopt, "Nothing", 0, 1000)}, 0, 1000, {0, {0}, 1000, 0}},
    };
    // A fresh Shop per case, so no case sees products or writes left over by another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // Customer 3 with no due date; only the discount, lines and rate change between cases.
        auto totals = invoice_service::validate_draft(
            shop.products, {3, "2026-03-01", std::nullopt, Currency::USD, c.discount, c.lines}, c.rate);
        ASSERT_TRUE(totals) << error_text(totals.error());
        // Expected totals are total, per-line tax, the rate kept, and the tax sum, e.g. 1000 at
        // 1550 gives 155 and a total of 1155; 1000 at 1505 is 150.5, which rounds up to 151.
        EXPECT_EQ(*totals, c.expected);
    }
}

// Refusals are checked in a set order: empty lines first, then the discount sign, then products in
// line order, then the discount against the subtotal, then overflow, as the paired cases show.
TEST(InvoiceValidateDraft, Refusals) {
    struct Case {
        const char* name;
        std::vector<InvoiceLine> lines;
        std::int64_t discount;
        std::int64_t rate;
        std::string expected;
    };
    // The negative-discount case also names a missing product 99, and the discount error wins, so
    // the sign is checked before any lookup; in the subtotal case 2 × 100 = 200 is below the 201
    // discount.
    const Case cases[] = {
        {"no lines", {}, 0, 1000, "invalid input: an invoice needs at least one line"},
        {"negative discount before a missing product", {product_line(std::nullopt, 99, 1, 100)}, -1, 1000,
         "invalid input: discount cannot be negative"},
        {"discount above the subtotal", {free_line(std::nullopt, "Fee", 2, 100)}, 201, 1000,
         "invalid input: discount cannot exceed the invoice subtotal"},
        {"first missing product in line order",
         {free_line(std::nullopt, "Fee", 1, 100), product_line(std::nullopt, 98, 1, 100),
          product_line(std::nullopt, 99, 1, 100)},
         0, 1000, "invalid input: no product with id 98"},
        {"missing product at rate 0", {product_line(std::nullopt, 99, 1, 100)}, 0, 0,
         "invalid input: no product with id 99"},
        {"line amount overflows", {free_line(std::nullopt, "Big", kMax / 2 + 1, 2)}, 0, 0,
         "invalid input: amount is too large"},
        {"subtotal overflows", {free_line(std::nullopt, "A", 1, kMax), free_line(std::nullopt, "B", 1, 1)}, 0, 0,
         "invalid input: amount is too large"},
        {"total with tax overflows", {free_line(std::nullopt, "A", 1, kMax)}, 0, 10000,
         "invalid input: amount is too large"},
        // No line and no total may pass 10^14 cents, the largest single amount.
        {"a line just past the largest amount", {free_line(std::nullopt, "Big", 1'000'000, 100'000'001)}, 0, 0,
         "invalid input: amount is too large"},
        {"tax taking the total past the largest amount", {free_line(std::nullopt, "A", 1, 100'000'000'000'000)}, 0,
         100, "invalid input: amount is too large"},
    };
    // Every case must fail; a success would make error() below invalid, so ASSERT_FALSE stops the
    // case first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        auto totals = invoice_service::validate_draft(
            shop.products, {3, "2026-03-01", std::nullopt, Currency::USD, c.discount, c.lines}, c.rate);
        ASSERT_FALSE(totals);
        EXPECT_EQ(error_text(totals.error()), c.expected);
    }
}

// The product fake fails every lookup here, yet an empty draft still gets the no-lines refusal,
// which proves it is checked before any lookup.
TEST(InvoiceValidateDraft, EmptyDraftIsRefusedBeforeAnyProductLookup) {
    Shop shop;
    shop.products.fail_with = CoreError::repository("disk I/O error");
    auto totals = invoice_service::validate_draft(shop.products, {}, 1000);
    EXPECT_EQ(error_text(totals.error()), "invalid input: an invoice needs at least one line");

    // A draft with a product line does reach the failing lookup, and the repository error is
    // returned as is, not rewritten as invalid input.
    auto looked_up = invoice_service::validate_draft(
        shop.products, {3, "2026-03-01", std::nullopt, Currency::USD, 0, {product_line(std::nullopt, 1, 1, 100)}}, 0);
    EXPECT_EQ(looked_up.error(), CoreError::repository("disk I/O error"));
}

// ---- Draft create, update and delete.

TEST(InvoiceDrafts, CreateAndUpdateStoreTheCheckedTotals) {
    // A Somali shilling draft priced at 500, i.e. 5 %: 2 × 1000 = 2000, tax 100, total 2100.
    Shop shop;
    NewInvoice draft{3, "2026-03-01", std::nullopt, Currency::SOS, 0, {free_line(std::nullopt, "Work", 2, 1000)}};
    auto id = invoice_service::create_draft_invoice(shop.invoices, shop.products, draft, 500);
    ASSERT_TRUE(id);
    // The draft stored is the one passed in, unchanged.
    EXPECT_EQ(shop.last_write().draft, draft);
    EXPECT_EQ(shop.last_write().totals, (InvoiceTotals{2100, {100}, 500, 100}));

    // The update is priced at today's rate and replaces every line.
    draft.lines = {free_line(std::nullopt, "Other", 1, 300), product_line(std::nullopt, 2, 1, 2500)};
    // Priced again at 1000 (10 %): 300 plus the untaxed 2500 gift card gives tax 30 and a total of
    // 2830, whatever rate the draft had before.
    ASSERT_TRUE(invoice_service::update_draft_invoice(shop.invoices, shop.products, *id, draft, 1000));
    EXPECT_EQ(shop.last_write().method, "update_draft_invoice");
    EXPECT_EQ(shop.last_write().totals, (InvoiceTotals{2830, {30, 0}, 1000, 30}));
    // The update replaces the lines rather than adding to them: two lines before, two lines after.
    EXPECT_EQ(shop.invoices.lines[*id].size(), 2u);

    ASSERT_TRUE(invoice_service::delete_draft_invoice(shop.invoices, *id));
    EXPECT_EQ(shop.last_write().method, "delete_draft_invoice");
    // The delete removes the invoice itself from the store.
    EXPECT_FALSE(shop.invoices.invoices.contains(*id));
}

TEST(InvoiceDrafts, OnlyADraftCanBeEditedOrDeleted) {
    const NewInvoice draft{3, "2026-03-01", std::nullopt, Currency::USD, 0, {free_line(std::nullopt, "Work", 1, 100)}};
    // Every status other than Draft is refused for both edit and delete, with the same message for
    // each.
    for (auto status : {InvoiceStatus::Sent, InvoiceStatus::Paid, InvoiceStatus::Overdue, InvoiceStatus::Void}) {
        SCOPED_TRACE(to_text(status));
        Shop shop;
        auto id = shop.add_invoice(status, {free_line(1, "Work", 1, 100)}, 100);
        EXPECT_EQ(error_text(invoice_service::update_draft_invoice(shop.invoices, shop.products, id, draft, 0).error()),
                  "invalid input: only a draft invoice can be edited — a sent invoice must be corrected with a refund "
                  "instead");
        EXPECT_EQ(error_text(invoice_service::delete_draft_invoice(shop.invoices, id).error()),
                  "invalid input: only a draft invoice can be deleted — a sent invoice must be voided instead");
        // Neither refusal wrote anything, for any of the four statuses.
        EXPECT_TRUE(shop.invoices.writes.empty());
    }
}

TEST(InvoiceDrafts, MissingInvoiceOrBadDraftWritesNothing) {
    Shop shop;
    const NewInvoice draft{3, "2026-03-01", std::nullopt, Currency::USD, 0, {free_line(std::nullopt, "Work", 1, 100)}};
    // An unknown id is an invalid-input error naming the id, for update and delete alike.
    EXPECT_EQ(error_text(invoice_service::update_draft_invoice(shop.invoices, shop.products, 42, draft, 0).error()),
              "invalid input: no invoice with id 42");
    EXPECT_EQ(error_text(invoice_service::delete_draft_invoice(shop.invoices, 42).error()),
              "invalid input: no invoice with id 42");

    auto id = shop.add_invoice(InvoiceStatus::Draft, {free_line(1, "Work", 1, 100)}, 100);
    const NewInvoice empty{3, "2026-03-01", std::nullopt, Currency::USD, 0, {}};
    // An empty line list is refused on update as on create, even though the invoice to update is a
    // real draft.
    EXPECT_EQ(error_text(invoice_service::update_draft_invoice(shop.invoices, shop.products, id, empty, 0).error()),
              "invalid input: an invoice needs at least one line");
    EXPECT_EQ(error_text(invoice_service::create_draft_invoice(shop.invoices, shop.products, empty, 0).error()),
              "invalid input: an invoice needs at least one line");
    EXPECT_TRUE(shop.invoices.writes.empty());

    // The fake refuses the write itself, and the service passes that repository error through
    // unchanged.
    shop.invoices.fail_writes_with = CoreError::repository("CHECK constraint failed: qty > 0");
    EXPECT_EQ(invoice_service::create_draft_invoice(shop.invoices, shop.products, draft, 0).error(),
              CoreError::repository("CHECK constraint failed: qty > 0"));
}

// ---- Sending.

TEST(InvoiceSend, Postings) {
    // Each case posts a draft invoice whose total, tax and discount are stored as given; expected
    // is the full ledger text and the stock lines of the send.
    struct Case {
        const char* name;
        std::vector<InvoiceLine> lines;
        std::int64_t total, tax, discount;
        std::string expected;
        std::vector<StockLine> stock;
    };
    // In these cases tax, discount and cost lines appear only when their amount is nonzero, while
    // Receivable and Revenue are posted even when both are 0.
    const Case cases[] = {
        {"a zero invoice posts two zero lines", {free_line(1, "Nothing", 1, 0)}, 0, 0, 0,
         "Receivable         0     0\n"
         "Revenue            0     0\n",
         {}},
        {"free text touches no stock or cost", {free_line(1, "Consulting", 2, 5000, 500)}, 10500, 500, 0,
         "Receivable     10500     0\n"
         "Revenue            0 10000\n"
         "Tax Payable        0   500\n",
         {}},
        // Each line is held against the whole stock of 10 here; storage adds them up.
        {"two lines of one product each fit", {product_line(1, 1, 6, 1000), product_line(2, 1, 6, 1000)}, 12000, 0, 0,
         "Receivable     12000     0\n"
         "Revenue            0 12000\n"
         "Cost of goods   7200     0\n"
         "Inventory          0  7200\n",
         {{1, 6, FulfillmentLocation::Store}, {1, 6, FulfillmentLocation::Store}}},
        {"warehouse line draws on the warehouse",
         {product_line(1, 1, 4, 1000, 0, std::nullopt, FulfillmentLocation::Warehouse)}, 3900, 0, 100,
         "Receivable      3900     0\n"
         "Revenue            0  4000\n"
         "Discounts        100     0\n"
         "Cost of goods   2400     0\n"
         "Inventory          0  2400\n",
         {{1, 4, FulfillmentLocation::Warehouse}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // The stored total, tax and discount are used as given; the send does not price the
        // invoice again.
        auto id = shop.add_invoice(InvoiceStatus::Draft, c.lines, c.total, c.tax, c.discount);
        // A copy of the invoice and its lines taken before the send, to compare with what the
        // service hands to storage.
        const PricedInvoice as_read{shop.invoices.invoices[id], shop.invoices.lines[id]};
        auto sent = shop.send(id);
        ASSERT_TRUE(sent) << error_text(sent.error());
        const auto& write = shop.last_write();
        EXPECT_EQ(ledger(write.journal_lines), c.expected);
        // Cost of goods at the product's current cost of 600 per unit, since these drafts have no
        // captured cost: 12 units give 7200.
        EXPECT_EQ(write.stock, c.stock);
        // Storage gets the invoice exactly as it was read and priced, so it can check that nothing
        // changed in between.
        EXPECT_EQ(write.priced, as_read) << "storage re-checks against what was priced";
    }
}

// Each case lists status, lines, line tax and whether a Tax Payable account exists; every refusal
// must leave writes empty.
TEST(InvoiceSend, Refusals) {
    struct Case {
        const char* name;
        InvoiceStatus status;
        std::vector<InvoiceLine> lines;
        std::int64_t tax;
        std::optional<std::int64_t> tax_payable;
        std::string expected;
    };
    const std::vector<InvoiceLine> one_widget{product_line(1, 1, 1, 1000)};
    // The order of checks shows in the cases: status, then products and stock, then the tax
    // account, as "stock is checked before the tax account" proves.
    const Case cases[] = {
        {"already sent", InvoiceStatus::Sent, one_widget, 0, kTaxPayable,
         "invalid input: only a draft invoice can be sent — invoice 7 is already 'sent'"},
        {"paid", InvoiceStatus::Paid, one_widget, 0, kTaxPayable,
         "invalid input: only a draft invoice can be sent — invoice 7 is already 'paid'"},
        {"overdue", InvoiceStatus::Overdue, one_widget, 0, kTaxPayable,
         "invalid input: only a draft invoice can be sent — invoice 7 is already 'overdue'"},
        {"void", InvoiceStatus::Void, one_widget, 0, kTaxPayable,
         "invalid input: only a draft invoice can be sent — invoice 7 is already 'void'"},
        {"missing product", InvoiceStatus::Draft, {product_line(1, 99, 1, 1000)}, 0, kTaxPayable,
         "invalid input: no product with id 99"},
        {"short in the store", InvoiceStatus::Draft, {product_line(1, 1, 11, 1000)}, 0, kTaxPayable,
         "invalid input: insufficient store stock for 'Widget': have 10, need 11"},
        {"short in the warehouse", InvoiceStatus::Draft,
         {product_line(1, 1, 5, 1000, 0, std::nullopt, FulfillmentLocation::Warehouse)}, 0, kTaxPayable,
         "invalid input: insufficient warehouse stock for 'Widget': have 4, need 5"},
        {"stock is checked before the tax account", InvoiceStatus::Draft, {product_line(1, 1, 11, 1000, 100)}, 100,
         std::nullopt, "invalid input: insufficient store stock for 'Widget': have 10, need 11"},
        {"tax without a Tax Payable account", InvoiceStatus::Draft, {product_line(1, 1, 1, 1000, 100)}, 100,
         std::nullopt, "invalid input: no Tax Payable account is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // The stored total is 1000 plus the case's tax, so only the tax amount differs between
        // cases.
        auto id = shop.add_invoice(c.status, c.lines, 1000 + c.tax, c.tax);
        EXPECT_EQ(error_text(shop.send(id, c.tax_payable).error()), c.expected);
        EXPECT_TRUE(shop.invoices.writes.empty());
    }

    Shop shop;
    // An unknown invoice id is refused with the id in the message.
    EXPECT_EQ(error_text(shop.send(42).error()), "invalid input: no invoice with id 42");
    // Two units at kMax cost overflows the cost of goods, which is refused as too large before any
    // write.
    shop.products.rows[1].cost_cents = kMax;
    auto id = shop.add_invoice(InvoiceStatus::Draft, {product_line(1, 1, 2, 1000)}, 2000);
    EXPECT_EQ(error_text(shop.send(id).error()), "invalid input: amount is too large");
    EXPECT_TRUE(shop.invoices.writes.empty());
}

// ---- Voiding.

TEST(InvoiceVoid, MirrorsTheSendingAtTodaysCost) {
    // Two widgets with captured cost 600 and tax 180, a zero fee line, and a 200 discount: 2000 −
    // 200 + 180 = 1980.
    Shop shop;
    auto id = shop.add_invoice(InvoiceStatus::Sent,
                               {product_line(1, 1, 2, 1000, 180, 600), free_line(2, "Fee", 1, 0)}, 1980, 180, 200);
    // The void values cost of goods at this current cost, 2 × 650 = 1300, and not at the 600
    // captured on the line.
    shop.products.rows[1].cost_cents = 650;  // changed since the invoice was sent at 6.00
    ASSERT_TRUE(shop.void_it(id));
    const auto& write = shop.last_write();
    EXPECT_EQ(write.method, "void_invoice");
    EXPECT_EQ(write.entry->memo, "Void invoice #7");
    EXPECT_EQ(write.entry->entry_date, "2026-03-05");
    // Each line is the send entry with debit and credit swapped; the zero fee line adds no stock
    // or cost.
    EXPECT_EQ(ledger(write.journal_lines),
              "Receivable         0  1980\n"
              "Revenue         2000     0\n"
              "Tax Payable      180     0\n"
              "Discounts          0   200\n"
              "Cost of goods      0  1300\n"
              "Inventory       1300     0\n");
    // The two widgets go back to the store they were sold from.
    EXPECT_EQ(write.stock, (std::vector<StockLine>{{1, 2, FulfillmentLocation::Store}}));
    EXPECT_EQ(shop.invoices.invoices[id].status, InvoiceStatus::Void);
}

TEST(InvoiceVoid, Refusals) {
    // One message for every status other than Sent.
    const std::string not_sent =
        "invalid input: only a sent invoice can be voided — a draft should be deleted instead, and a paid/overdue "
        "invoice needs a refund covering what's already been collected";
    // A second message for a Sent invoice that has any payment or credit note.
    const std::string settled =
        "invalid input: invoice 7 has payments or credit notes — issue a credit note instead of voiding it";
    struct Case {
        const char* name;
        InvoiceStatus status;
        InvoiceSettlement settlement;
        std::vector<InvoiceLine> lines;
        std::optional<std::int64_t> tax_payable;
        std::string expected;
    };
    const std::vector<InvoiceLine> one_widget{product_line(1, 1, 1, 1000, 100, 600)};
    // Status is checked before settlement, and "credited for nothing" shows a credit note blocks
    // voiding even when no money was credited by it.
    const Case cases[] = {
        {"draft", InvoiceStatus::Draft, {}, one_widget, kTaxPayable, not_sent},
        {"paid", InvoiceStatus::Paid, {}, one_widget, kTaxPayable, not_sent},
        {"overdue", InvoiceStatus::Overdue, {}, one_widget, kTaxPayable, not_sent},
        {"void", InvoiceStatus::Void, {}, one_widget, kTaxPayable, not_sent},
        {"part paid", InvoiceStatus::Sent, {400, 0, 1, 0}, one_widget, kTaxPayable, settled},
        {"credited for nothing", InvoiceStatus::Sent, {0, 0, 0, 1}, one_widget, kTaxPayable, settled},
        {"missing product", InvoiceStatus::Sent, {}, {product_line(1, 99, 1, 1000, 100)}, kTaxPayable,
         "invalid input: no product with id 99"},
        {"tax without a Tax Payable account", InvoiceStatus::Sent, {}, one_widget, std::nullopt,
         "invalid input: no Tax Payable account is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // The stored total is 1100 with tax 100 in every case, so the tax case only differs in
        // having no Tax Payable account.
        auto id = shop.add_invoice(c.status, c.lines, 1100, 100);
        // Settlement rows are set per invoice in the fake; an empty one means no payments and no
        // credit notes.
        shop.invoices.settlements[id] = c.settlement;
        EXPECT_EQ(error_text(shop.void_it(id, c.tax_payable).error()), c.expected);
        EXPECT_TRUE(shop.invoices.writes.empty());
    }
    Shop shop;
    EXPECT_EQ(error_text(shop.void_it(42).error()), "invalid input: no invoice with id 42");
}

// Zero stock on hand does not stop a void, since it puts stock back rather than taking it.
TEST(InvoiceVoid, StockIsNotCheckedOnTheWayBack) {
    Shop shop;
    shop.products.rows[1].stock_qty = 0;
    auto id = shop.add_invoice(InvoiceStatus::Sent, {product_line(1, 1, 5, 1000, 0, 600)}, 5000);
    ASSERT_TRUE(shop.void_it(id));
    // All 5 units are returned to the store even though the product had none.
    EXPECT_EQ(shop.last_write().stock, (std::vector<StockLine>{{1, 5, FulfillmentLocation::Store}}));
}

// ---- Payments.

TEST(InvoicePayment, RecordsAgainstAnOpenInvoice) {
    // Sent and Overdue are the only two statuses a payment is accepted against.
    for (auto status : {InvoiceStatus::Sent, InvoiceStatus::Overdue}) {
        SCOPED_TRACE(to_text(status));
        Shop shop;
        // An invoice in shillings, so the payment must be in shillings as well.
        auto id = shop.add_invoice(status, {free_line(1, "Work", 1, 10000)}, 10000, 0, 0, Currency::SOS);
        auto input = Shop::payment_input(id, 12000, Currency::SOS);
        input.method = PaymentMethod::MobileMoney;
        input.reference_number = "MP123";
        // The matched notification id is passed to storage with the payment, as checked below.
        input.matched_notification_id = 31;
        auto payment = invoice_service::record_payment(shop.invoices, input);
        ASSERT_TRUE(payment) << error_text(payment.error());
        const auto& write = shop.last_write();
        EXPECT_EQ(write.payment,
                  (NewPayment{id, "2026-03-10", 12000, Currency::SOS, PaymentMethod::MobileMoney, "MP123"}));
        EXPECT_EQ(write.matched_notification_id, 31);
        // The entry takes the invoice currency and the payment date, with user 5 as creator.
        EXPECT_EQ(write.entry, (JournalEntry{std::nullopt, "2026-03-10", "Payment for invoice #7", Currency::SOS,
                                             JournalSourceType::Payment, 0, 5}));
        // More than is owed is accepted.
        EXPECT_EQ(ledger(write.journal_lines),
                  "Cash           12000     0\n"
                  "Receivable         0 12000\n");
    }
}

TEST(InvoicePayment, Refusals) {
    struct Case {
        const char* name;
        InvoiceStatus status;
        std::int64_t amount;
        Currency currency;
        std::string expected;
    };
    // Amount is checked before status, and status before currency: the void SOS case gets the
    // status message, not the currency one.
    const Case cases[] = {
        {"zero", InvoiceStatus::Sent, 0, Currency::USD, "invalid input: payment amount must be positive"},
        {"negative", InvoiceStatus::Sent, -100, Currency::USD, "invalid input: payment amount must be positive"},
        {"draft", InvoiceStatus::Draft, 100, Currency::USD,
         "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'draft'"},
        {"paid", InvoiceStatus::Paid, 100, Currency::USD,
         "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'paid'"},
        {"void", InvoiceStatus::Void, 100, Currency::USD,
         "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'void'"},
        {"status before currency", InvoiceStatus::Void, 100, Currency::SOS,
         "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'void'"},
        {"other currency", InvoiceStatus::Sent, 100, Currency::SOS, "currency mismatch between amounts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        auto id = shop.add_invoice(c.status, {free_line(1, "Work", 1, 1000)}, 1000);
        auto refused = shop.pay(id, c.amount, c.currency);
        ASSERT_FALSE(refused);
        EXPECT_EQ(error_text(refused.error()), c.expected);
        EXPECT_TRUE(shop.invoices.writes.empty());
    }

    Shop shop;
    EXPECT_EQ(error_text(shop.pay(42, 100).error()), "invalid input: invoice 42 not found");
    // A missing invoice is an invalid-input error, not a repository error.
    EXPECT_EQ(shop.pay(42, 100).error().kind, CoreError::Kind::InvalidInput);
    // The amount is refused before the invoice is read.
    shop.invoices.fail_with = CoreError::repository("database is locked");
    // With every read failing, a zero amount still gets the amount refusal, so no read happened;
    // an amount of 1 does reach the read and gets the repository error.
    EXPECT_EQ(error_text(shop.pay(42, 0).error()), "invalid input: payment amount must be positive");
    EXPECT_EQ(shop.pay(42, 1).error(), CoreError::repository("database is locked"));
}

// ---- Credit notes.

TEST(InvoiceCreditNote, PartsAddUpToTheWholeLineHoweverItIsSplit) {
    // One line of 3 at 10.00 with tax 10 and a discount share of 5.
    Shop shop;
    // Line of 3 at 1000 with tax 10 and discount 5: total 3000 − 5 + 10 = 3005.
    auto id = shop.add_invoice(InvoiceStatus::Sent, {product_line(1, 1, 3, 1000, 10, 600)}, 3005, 10, 5);
    // Tax ⌊10k/3⌋ and discount ⌊5k/3⌋ cumulated over k = 1, 2, 3 units credited.
    const std::string expected[] = {
        "Receivable         0  1002\n"
        "Revenue         1000     0\n"
        "Tax Payable        3     0\n"
        "Discounts          0     1\n"
        "Cost of goods      0   600\n"
        "Inventory        600     0\n",
        "Receivable         0  1001\n"
        "Revenue         1000     0\n"
        "Tax Payable        3     0\n"
        "Discounts          0     2\n"
        "Cost of goods      0   600\n"
        "Inventory        600     0\n",
        "Receivable         0  1002\n"
        "Revenue         1000     0\n"
        "Tax Payable        4     0\n"
        "Discounts          0     2\n"
        "Cost of goods      0   600\n"
        "Inventory        600     0\n",
    };
    for (const auto& lines : expected) {
        ASSERT_TRUE(shop.credit(id, {{1, 1}}));
        EXPECT_EQ(ledger(shop.last_write().journal_lines), lines);
    }
    // After three of three are credited, no unit remains.
    EXPECT_EQ(error_text(shop.credit(id, {{1, 1}}).error()),
              "invalid input: cannot credit 1 of line 1 — only 0 remaining (already credited: 3)");
}

// Two items on one line are counted as one credit of 2: floor(1·2/2) = 1 of tax is reversed, where
// two separate notes of 1 would reverse 0 and then 1.
TEST(InvoiceCreditNote, TwoItemsOnOneLineArePricedAsOneCredit) {
    // Tax 1 on a line of 2: both units credited together must reverse it.
    Shop shop;
    auto id = shop.add_invoice(InvoiceStatus::Sent, {free_line(1, "Work", 2, 100, 1)}, 201, 1);
    ASSERT_TRUE(shop.credit(id, {{1, 1}, {1, 1}}));
    EXPECT_EQ(ledger(shop.last_write().journal_lines),
              "Receivable         0   201\n"
              "Revenue          200     0\n"
              "Tax Payable        1     0\n");
    EXPECT_TRUE(shop.last_write().stock.empty()) << "a free-text line moves no stock";
}

TEST(InvoiceCreditNote, UsesTheCostCapturedWhenSent) {
    // Credit notes are accepted on Sent, Paid and Overdue invoices, and cost is taken the same way
    // on each.
    for (auto status : {InvoiceStatus::Sent, InvoiceStatus::Paid, InvoiceStatus::Overdue}) {
        SCOPED_TRACE(to_text(status));
        Shop shop;
        shop.products.rows[1].cost_cents = 999;  // today's cost plays no part
        // A fee line and two warehouse widgets captured at cost 600 each; only the widget line is
        // credited.
        auto id = shop.add_invoice(status,
                                   {free_line(1, "Fee", 1, 500),
                                    product_line(2, 1, 2, 1000, 0, 600, FulfillmentLocation::Warehouse)},
                                   2500);
        const auto lines_as_read = shop.invoices.lines[id];
        ASSERT_TRUE(shop.credit(id, {{2, 2}}));
        const auto& write = shop.last_write();
        // Cost is reversed at the captured 600 per unit, 2 × 600 = 1200; the current 999 plays no
        // part.
        EXPECT_EQ(ledger(write.journal_lines),
                  "Receivable         0  2000\n"
                  "Revenue         2000     0\n"
                  "Cost of goods      0  1200\n"
                  "Inventory       1200     0\n");
        // Stock goes back to the warehouse the line was sold from.
        EXPECT_EQ(write.stock, (std::vector<StockLine>{{1, 2, FulfillmentLocation::Warehouse}}));
        EXPECT_EQ(write.credited_cents, 2000);
        // The credit-note entry points back at the invoice as its source.
        EXPECT_EQ(write.entry->source_type, JournalSourceType::Invoice);
        EXPECT_EQ(write.entry->source_id, id);
        EXPECT_EQ(write.credit_note->reason, "damaged");
        // Storage gets the lines as read before the credit, so it can check that they did not
        // change in between.
        EXPECT_EQ(write.priced->lines, lines_as_read);
    }
}

TEST(InvoiceCreditNote, CreditingTheRestSettlesTheInvoice) {
    Shop shop;
    // A 1000 invoice: 250 paid, then 3 of the 4 units, 750, credited, which leaves nothing owed.
    auto id = shop.add_invoice(InvoiceStatus::Sent, {free_line(1, "Work", 4, 250)}, 1000);
    ASSERT_TRUE(shop.pay(id, 250));
    ASSERT_TRUE(shop.credit(id, {{1, 3}}));
    // A credit that clears the balance moves the invoice to Paid, like a final payment.
    EXPECT_EQ(shop.invoices.invoices[id].status, InvoiceStatus::Paid);
    EXPECT_EQ(error_text(shop.pay(id, 1).error()),
              "invalid input: a payment can only be recorded against a sent or overdue invoice — invoice 7 is 'paid'");
}

TEST(InvoiceCreditNote, Refusals) {
    struct Case {
        const char* name;
        InvoiceStatus status;
        std::vector<InvoiceLine> lines;
        std::vector<CreditNoteLineItemInput> items;
        std::optional<std::int64_t> tax_payable;
        std::string expected;
    };
    InvoiceLine partly_credited = free_line(1, "Work", 5, 100, 50);
    partly_credited.credited_qty = 2;
    const std::vector<InvoiceLine> lines{partly_credited, product_line(2, 1, 1, 1000, 0, 600)};
    // Items are checked in order: in "line of another invoice", item 2 is valid and item 9 is
    // still refused, so one bad item refuses the whole note.
    const Case cases[] = {
        {"draft", InvoiceStatus::Draft, lines, {{1, 1}}, kTaxPayable,
         "invalid input: a credit note can only be issued against a sent, paid, or overdue invoice"},
        {"void", InvoiceStatus::Void, lines, {{1, 1}}, kTaxPayable,
         "invalid input: a credit note can only be issued against a sent, paid, or overdue invoice"},
        {"no items", InvoiceStatus::Sent, lines, {}, kTaxPayable, "invalid input: a credit note needs at least one item"},
        {"line of another invoice", InvoiceStatus::Sent, lines, {{2, 1}, {9, 1}}, kTaxPayable,
         "invalid input: invoice item 9 does not belong to invoice 7"},
        {"invoice without lines", InvoiceStatus::Sent, {}, {{1, 1}}, kTaxPayable,
         "invalid input: invoice item 1 does not belong to invoice 7"},
        {"more than remains", InvoiceStatus::Sent, lines, {{1, 4}}, kTaxPayable,
         "invalid input: cannot credit 4 of line 1 — only 3 remaining (already credited: 2)"},
        {"two items that together exceed the line", InvoiceStatus::Sent, lines, {{1, 2}, {1, 2}}, kTaxPayable,
         "invalid input: cannot credit 2 of line 1 — only 1 remaining (already credited: 4)"},
        {"tax credited without a Tax Payable account", InvoiceStatus::Sent, lines, {{1, 3}}, std::nullopt,
         "invalid input: no Tax Payable account is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // The same 1550 total with 50 tax in every case; only status, lines, items and the tax
        // account vary.
        auto id = shop.add_invoice(c.status, c.lines, 1550, 50);
        EXPECT_EQ(error_text(shop.credit(id, c.items, c.tax_payable).error()), c.expected);
        EXPECT_TRUE(shop.invoices.writes.empty());
    }

    Shop shop;
    EXPECT_EQ(error_text(shop.credit(42, {{1, 1}}).error()), "invalid input: no invoice with id 42");
    // Exactly what remains is accepted; an untaxed line needs no Tax Payable account.
    auto id = shop.add_invoice(InvoiceStatus::Sent, lines, 1550, 50);
    // Crediting exactly the 3 that remain is accepted.
    EXPECT_TRUE(shop.credit(id, {{1, 3}}));
    // The untaxed widget line is credited with no Tax Payable account at all.
    EXPECT_TRUE(shop.credit(id, {{2, 1}}, std::nullopt));
}

// ---- Reads.

TEST(InvoiceReads, PageBounds) {
    struct Case {
        std::int64_t page, page_size;
        std::optional<std::string> expected;
    };
    // Page must be at least 1, and page_size from 1 to 200 inclusive; page 3 of size 1 with 12
    // rows is accepted.
    const Case cases[] = {
        {0, 0, "invalid input: page must be 1 or greater"},
        {1, 0, "invalid input: page_size must be between 1 and 200"},
        {1, 201, "invalid input: page_size must be between 1 and 200"},
        {1, 200, std::nullopt},
        {3, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("page {} size {}", c.page, c.page_size));
        Shop shop;
        // Total count is set on the fake, so an accepted request must return it unchanged.
        shop.invoices.page.total_count = 12;
        // Only page and page_size are set; the rest of the request keeps its defaults.
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        auto page = invoice_service::get_invoice_page(shop.invoices, request);
        if (c.expected) {
            EXPECT_EQ(error_text(page.error()), *c.expected);
            // A refused request never reaches the fake, which keeps page_request empty.
            EXPECT_FALSE(shop.invoices.page_request) << "refused before storage is asked";
        } else {
            ASSERT_TRUE(page);
            EXPECT_EQ(page->total_count, 12);
            // The request reaches storage exactly as given.
            EXPECT_EQ(shop.invoices.page_request, request);
        }
    }
}

TEST(InvoiceReads, DetailAgingAndCandidates) {
    Shop shop;
    // A missing invoice in the detail read is invalid input naming the id.
    EXPECT_EQ(error_text(invoice_service::get_invoice_detail(shop.invoices, 5).error()),
              "invalid input: invoice 5 not found");
    shop.invoices.details[5].customer_name = "Amina";
    EXPECT_EQ(invoice_service::get_invoice_detail(shop.invoices, 5)->customer_name, "Amina");

    shop.invoices.aging = {{3, "Amina", 100, 0, 0, 0, 0, 100}};
    // The aging rows come back as storage returns them, and the as-of date is passed on as given.
    EXPECT_EQ(*invoice_service::get_ar_aging(shop.invoices, "2026-04-01"), shop.invoices.aging);
    EXPECT_EQ(shop.invoices.aging_as_of, "2026-04-01");

    shop.invoices.candidates = {{1, 514, "252615000000", "2026-03-10T09:00", "k-1", std::nullopt, "2026-03-10 09:00:05",
                                 "amount"}};
    // Candidate rows are returned as is; the invoice id and amount are passed to storage as the
    // pair asked for.
    EXPECT_EQ(*invoice_service::get_invoice_payment_candidates(shop.invoices, 7, 514), shop.invoices.candidates);
    EXPECT_EQ(shop.invoices.candidates_asked, (std::pair<std::int64_t, std::int64_t>{7, 514}));

    // Once storage fails, each read returns that repository error unchanged.
    shop.invoices.fail_with = CoreError::repository("disk I/O error");
    EXPECT_EQ(invoice_service::get_invoice_detail(shop.invoices, 5).error(), CoreError::repository("disk I/O error"));
    EXPECT_EQ(invoice_service::get_ar_aging(shop.invoices, "2026-04-01").error(),
              CoreError::repository("disk I/O error"));
}

// An invoice falls overdue on the shopkeeper's day, so the aging is as of the
// local date even where the UTC date is still the day before.
TEST(InvoiceReads, AgingIsAsOfTheLocalToday) {
    using namespace std::chrono;
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        const char* zone;
        Clock::TimePoint time;
        const char* as_of;
    };
    // Times below are UTC offsets from midnight on 5 March 2024.
    const auto march_5 = sys_days{2024y / March / 5};
    // POSIX zone rules: "EAT-3" is three hours ahead of UTC and "HST10" ten hours behind, so 20:59
    // UTC is 23:59 local on the 5th, 21:01 UTC is 00:01 on the 6th, and 00:01 UTC on the 6th is
    // still 14:01 on the 5th.
    const Case cases[] = {
        {"east, before local midnight", "EAT-3", march_5 + 20h + 59min, "2024-03-05"},
        {"east, after local midnight", "EAT-3", march_5 + 21h + 1min, "2024-03-06"},
        {"west, after UTC midnight", "HST10", march_5 + 24h + 1min, "2024-03-05"},
    };
    for (const auto& c : cases) {
        // The zone is built before the Shop and lives until the end of the case.
        const testing::ScopedTimeZone zone(c.zone);
        Shop shop;
        // The clock overload works out today's date from the given instant and passes it as the
        // as-of date.
        ASSERT_TRUE(invoice_service::get_ar_aging(shop.invoices, testing::FakeClock(c.time))) << c.name;
        EXPECT_EQ(shop.invoices.aging_as_of, c.as_of) << c.name;
    }
}

TEST(InvoiceReads, RepositoryFailuresPassThroughPostings) {
    Shop shop;
    // A draft with one widget, which would send without error if storage allowed it.
    auto id = shop.add_invoice(InvoiceStatus::Draft, {product_line(1, 1, 1, 1000)}, 1000);
    // Storage refusing the write with an invalid-input error, for an invoice sent by someone else
    // since it was read.
    shop.invoices.fail_writes_with = CoreError::invalid_input(
        "this invoice is no longer a draft — it may have been sent since this page loaded");
    // The write error comes back as storage gave it.
    EXPECT_EQ(shop.send(id).error(), *shop.invoices.fail_writes_with);
    // Now the product lookup fails and the write would succeed; the lookup error comes back
    // instead.
    shop.products.fail_with = CoreError::repository("disk I/O error");
    shop.invoices.fail_writes_with.reset();
    EXPECT_EQ(shop.send(id).error(), CoreError::repository("disk I/O error"));
    // Neither failed send left a write behind.
    EXPECT_TRUE(shop.invoices.writes.empty());
}

}  // namespace
}  // namespace shop
