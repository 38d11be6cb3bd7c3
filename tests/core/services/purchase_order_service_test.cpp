// Purchase orders from draft to receipt to returns: the journal lines they post
// side by side with the arithmetic, every refusal with its text and nothing
// stored behind it, and the changes another terminal can make in between.
#include "services/purchase_order_service.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/fake_product_repository.hpp"
#include "fakes/fake_purchase_order_repository.hpp"
#include "fakes/fake_supplier_repository.hpp"

namespace shop {
namespace {

using shop::testing::FakeProductRepository;
using shop::testing::FakePurchaseOrderRepository;
using shop::testing::FakeSupplierRepository;

// half (defined below as max_cents / 2 + 1) is the smallest value whose double no longer fits in
// an int64. So a line of half × 2, or two lines of half × 1, must overflow.
constexpr std::int64_t max_cents = std::numeric_limits<std::int64_t>::max();

// Account ids passed to every receipt and return. A receipt debits inventory and credits payable;
// a return does the reverse.
constexpr std::int64_t inventory = 1300;
constexpr std::int64_t payable = 2010;
// The user id recorded as the creator of every journal entry these tests post.
constexpr std::int64_t bookkeeper = 3;

// Two product ids and a supplier id that the Shop fixture seeds.
constexpr std::int64_t rice = 1;
constexpr std::int64_t oil = 2;
constexpr std::int64_t hodan = 7;
// An id that no order, line or product has. The tests use it for unknown-order cases and for a
// stray receive location.
constexpr std::int64_t missing = 99;

// Fields in order: product id, quantity, unit cost in cents.
PurchaseOrderLineItemInput line(std::int64_t product_id, std::int64_t qty, std::int64_t unit_cost_cents) {
    return {product_id, qty, unit_cost_cents};
}

// Every order goes to the seeded supplier on one fixed order date, under the bookkeeper. Only the
// currency and the lines vary.
NewPurchaseOrderInput order_request(std::vector<PurchaseOrderLineItemInput> items, Currency currency = Currency::USD) {
    return {hodan, "2026-03-01", currency, std::move(items), bookkeeper};
}

// The return takes its accounts in the order payable then inventory. This matches the ledger
// below, where a return debits payable and credits inventory.
NewPurchaseOrderReturnInput return_request(std::int64_t po_id, std::vector<PurchaseOrderReturnLineItemInput> items,
                                           std::string date = "2026-03-09") {
    return {po_id, std::move(items), "damaged sacks", std::move(date), payable, inventory, bookkeeper};
}

// Turns a Result into an optional error: empty on success, the error otherwise. Whole outcomes can
// then be compared with one EXPECT_EQ.
std::optional<CoreError> error_of(const auto& result) {
    if (result) return std::nullopt;
    return result.error();
}

// A shop with two products, one supplier and no orders yet.
struct Shop {
    // The order fake holds references to these two, so receipts and returns change product stock
    // and supplier balances. Because orders is declared after them, they are constructed before it
    // binds.
    FakeProductRepository products;
    FakeSupplierRepository suppliers;
    FakePurchaseOrderRepository orders{products, suppliers};

    // Rice starts with 10 in the store only. Oil starts with 4 in the store and 2 in the
    // warehouse, so a test can tell which count a receipt or return touched.
    Shop() {
        Product r;
        r.id = rice;
        r.name = "Rice 25kg";
        r.stock_qty = 10;
        products.rows[rice] = r;
        Product o;
        o.id = oil;
        o.name = "Cooking oil 5L";
        o.stock_qty = 4;
        o.warehouse_qty = 2;
        products.rows[oil] = o;
        Supplier s;
        s.id = hodan;
        s.name = "Hodan Traders";
        suppliers.rows[hodan] = s;
    }

    // With no locations given, every line is received into the store. Receipt date, accounts and
    // user are fixed for all cases.
    Result<void> receive(std::int64_t po_id, std::vector<ReceiveLineLocationInput> locations = {}) {
        return purchase_order_service::receive_purchase_order(orders, po_id, "2026-03-02", payable, inventory,
                                                              bookkeeper, locations);
    }

    // Set-up steps go through the service; their calls are then forgotten so
    // a case sees only its own.
    std::int64_t draft(std::vector<PurchaseOrderLineItemInput> items) {
        auto id = purchase_order_service::create_draft_purchase_order(orders, order_request(std::move(items)));
        EXPECT_TRUE(id) << id.error().display();
        forget_calls();
        // On failure the EXPECT above has already failed the test. The returned id 0 then only
        // lets the case run on.
        return id.value_or(0);
    }
    std::int64_t received(std::vector<PurchaseOrderLineItemInput> items,
                          std::vector<ReceiveLineLocationInput> locations = {}) {
        // The draft's calls are already cleared, and the receipt's calls are cleared after it. A
        // case then starts with empty call logs.
        const auto id = draft(std::move(items));
        auto done = receive(id, std::move(locations));
        EXPECT_TRUE(done) << done.error().display();
        forget_calls();
        return id;
    }
    void returned(std::int64_t po_id, std::vector<PurchaseOrderReturnLineItemInput> items) {
        auto done =
            purchase_order_service::record_purchase_order_return(orders, return_request(po_id, std::move(items)));
        EXPECT_TRUE(done) << done.error().display();
        forget_calls();
    }
    // Clears all five call logs. Set-up writes therefore do not count toward the write totals that
    // the refusal cases check.
    void forget_calls() {
        orders.create_calls.clear();
        orders.update_calls.clear();
        orders.delete_calls.clear();
        orders.receive_calls.clear();
        orders.return_calls.clear();
    }

    // A full copy of everything the fakes store. Comparing two snapshots shows whether a call left
    // any trace at all.
    auto stored() const {
        return std::make_tuple(orders.orders, orders.movements, orders.journal, products.rows, suppliers.rows);
    }
};

// One line per journal line: memo, account, debit, credit.
std::vector<std::string> ledger(const FakePurchaseOrderRepository& orders) {
    // Widths are 28 for the memo and 11 for the account, both left-aligned, then 7 each for debit
    // and credit, right-aligned. The expected table below lines up column for column. Any account
    // other than the two constants prints as "?".
    std::vector<std::string> out;
    for (const auto& posted : orders.journal) {
        for (const auto& l : posted.lines) {
            const char* account = l.account_id == inventory ? "inventory" : l.account_id == payable ? "payable" : "?";
            out.push_back(fmt::format("{:<28}{:<11}{:>7}{:>7}", posted.entry.memo.value_or(""), account,
                                      l.debit_cents, l.credit_cents));
        }
    }
    return out;
}

TEST(PurchaseOrderServiceTest, OrderFromDraftThroughReceiptToReturns) {
    Shop shop;

    // Draft: 10 × 12.50 + 6 × 8.00 = 173.00; the edit drops one oil: 165.00.
    auto po = purchase_order_service::create_draft_purchase_order(
        shop.orders, order_request({line(rice, 10, 1250), line(oil, 6, 800)}, Currency::SOS));
    ASSERT_TRUE(po) << po.error().display();
    // Only the create call is logged. Its total of 17300 is computed by the service from the
    // lines.
    ASSERT_EQ(shop.orders.create_calls.size(), 1u);
    EXPECT_EQ(shop.orders.create_calls[0].total_cents, 17300);
    auto edited = purchase_order_service::update_draft_purchase_order(
        shop.orders, *po, order_request({line(rice, 10, 1250), line(oil, 5, 800)}, Currency::SOS));
    ASSERT_TRUE(edited) << edited.error().display();
    EXPECT_EQ(shop.orders.update_calls.at(0).total_cents, 16500);
    // The edit gave the lines new ids: rice is line 3, oil line 4.
    constexpr std::int64_t rice_line = 3;
    constexpr std::int64_t oil_line = 4;

    // Oil goes to the warehouse; rice is named nowhere and goes to the store;
    // an entry naming no line of this order is passed on for storage to ignore.
    const std::vector<ReceiveLineLocationInput> locations{{oil_line, FulfillmentLocation::Warehouse},
                                                          {missing, FulfillmentLocation::Warehouse}};
    auto receipt = shop.receive(*po, locations);
    ASSERT_TRUE(receipt) << receipt.error().display();
    ASSERT_EQ(shop.orders.receive_calls.size(), 1u);
    const auto& receive_call = shop.orders.receive_calls[0];
    // The service passes on the order as it read it: the edited total of 16500, and still in Draft
    // status.
    EXPECT_EQ(receive_call.priced, (PurchaseOrder{*po, hodan, "2026-03-01", 16500, Currency::SOS,
                                                  PurchaseOrderStatus::Draft}));
    // The entry has no id yet. Its memo carries the order number, and its source points back to
    // this order.
    EXPECT_EQ(receive_call.entry, (JournalEntry{std::nullopt, "2026-03-02", "Purchase order #1 received",
                                                Currency::SOS, JournalSourceType::PurchaseOrder, *po, bookkeeper}));
    EXPECT_EQ(receive_call.item_locations, locations);

    // 3 × 12.50 + 2 × 8.00 = 53.50, then the 7 rice still held: 7 × 12.50 = 87.50.
    auto first = purchase_order_service::record_purchase_order_return(
        shop.orders, return_request(*po, {{rice_line, 3}, {oil_line, 2}}));
    ASSERT_TRUE(first) << first.error().display();
    const auto& return_call = shop.orders.return_calls.at(0);
    EXPECT_EQ(return_call.entry, (JournalEntry{std::nullopt, "2026-03-09", "Return against PO #1", Currency::SOS,
                                               JournalSourceType::PurchaseOrder, *po, bookkeeper}));
    // Each returned quantity comes out of the place its line was received into: rice from the
    // store, oil from the warehouse.
    EXPECT_EQ(return_call.stock_lines, (std::vector<StockLine>{{rice, 3, FulfillmentLocation::Store},
                                                               {oil, 2, FulfillmentLocation::Warehouse}}));
    auto second = purchase_order_service::record_purchase_order_return(
        shop.orders, return_request(*po, {{rice_line, 7}}, "2026-03-10"));
    ASSERT_TRUE(second) << second.error().display();

    const std::vector<std::string> expected{
        // memo                     account      debit credit
        "Purchase order #1 received  inventory    16500      0",
        "Purchase order #1 received  payable          0  16500",
        "Return against PO #1        payable       5350      0",
        "Return against PO #1        inventory        0   5350",
        "Return against PO #1        payable       8750      0",
        "Return against PO #1        inventory        0   8750",
    };
    // One receipt entry and two return entries, each posted as exactly two balanced lines.
    EXPECT_EQ(ledger(shop.orders), expected);

    // Rice: 10 + 10 − 3 − 7 in the store; oil: 2 + 5 − 2 in the warehouse.
    EXPECT_EQ(shop.products.rows[rice].stock_qty, 10);
    // Oil's store count of 4 is untouched, because all of its receipt went to the warehouse.
    EXPECT_EQ(shop.products.rows[oil].stock_qty, 4);
    EXPECT_EQ(shop.products.rows[oil].warehouse_qty, 5);
    // Still owed: the 3 oil kept, 3 × 8.00.
    EXPECT_EQ(shop.suppliers.rows[hodan].balance_cents, 2400);

    // The detail is a Result holding an optional. The outer check is for a storage error, the
    // inner one for whether the order exists.
    auto detail = purchase_order_service::get_purchase_order_details(shop.orders, *po);
    ASSERT_TRUE(detail && *detail);
    // Each line shows quantity ordered, unit cost, quantity returned so far and receiving
    // location. The returns follow, the later-dated one first.
    const PurchaseOrderDetail expected_detail{
        *po,
        hodan,
        "Hodan Traders",
        "2026-03-01",
        16500,
        Currency::SOS,
        PurchaseOrderStatus::Received,
        {{rice_line, rice, "Rice 25kg", 10, 1250, 10, FulfillmentLocation::Store},
         {oil_line, oil, "Cooking oil 5L", 5, 800, 2, FulfillmentLocation::Warehouse}},
        {{*second, "2026-03-10", "damaged sacks", 3, {{rice, "Rice 25kg", 7}}},
         {*first, "2026-03-09", "damaged sacks", 2, {{rice, "Rice 25kg", 3}, {oil, "Cooking oil 5L", 2}}}}};
    EXPECT_EQ(**detail, expected_detail);
}

TEST(PurchaseOrderServiceTest, DraftEditsAndReceiptsAtTheEdges) {
    {
        // An update may leave no lines, unlike create, which refuses an empty order.
        SCOPED_TRACE("an edit may empty a draft: no lines and a total of 0");
        Shop shop;
        const auto po = shop.draft({line(rice, 2, 1250)});
        ASSERT_TRUE(purchase_order_service::update_draft_purchase_order(shop.orders, po, order_request({})));
        EXPECT_EQ(shop.orders.update_calls.at(0).total_cents, 0);
        // The stored draft keeps no lines and stays a draft.
        EXPECT_TRUE(shop.orders.orders.at(po).items.empty());
        EXPECT_EQ(shop.orders.orders.at(po).status, PurchaseOrderStatus::Draft);
    }
    {
        SCOPED_TRACE("a draft can be deleted");
        Shop shop;
        const auto po = shop.draft({line(rice, 2, 1250)});
        ASSERT_TRUE(purchase_order_service::delete_draft_purchase_order(shop.orders, po));
        EXPECT_EQ(shop.orders.delete_calls, std::vector<std::int64_t>{po});
        EXPECT_TRUE(shop.orders.orders.empty());
    }
    {
        // A zero-cost line still moves stock: rice goes from 10 to 14.
        SCOPED_TRACE("a receipt of total 0 still posts its two lines");
        Shop shop;
        const auto po = shop.draft({line(rice, 4, 0)});
        ASSERT_TRUE(shop.receive(po));
        EXPECT_EQ(shop.orders.receive_calls.at(0).lines,
                  (std::vector<JournalLine>{{std::nullopt, inventory, 0, 0}, {std::nullopt, payable, 0, 0}}));
        EXPECT_EQ(shop.products.rows[rice].stock_qty, 14);
    }
    {
        SCOPED_TRACE("an unknown order has no detail");
        Shop shop;
        // An unknown id is not an error here: the call succeeds with an empty detail.
        auto detail = purchase_order_service::get_purchase_order_details(shop.orders, missing);
        ASSERT_TRUE(detail);
        EXPECT_FALSE(*detail);
    }
}

// The service's own refusals: each is InvalidInput and reaches no write.
TEST(PurchaseOrderServiceTest, RefusalsWriteNothing) {
    using Setup = std::function<void(Shop&)>;
    using Act = std::function<std::optional<CoreError>(Shop&)>;
    // setup builds the state, act makes the one call under test, and message is the exact
    // InvalidInput text expected.
    struct Case {
        const char* name;
        Setup setup;
        Act act;
        std::string message;
    };

    const Setup nothing = [](Shop&) {};
    const Setup a_draft = [](Shop& s) { s.draft({line(rice, 5, 1250)}); };
    const Setup a_received = [](Shop& s) { s.received({line(rice, 5, 1250)}); };
    // Sets the status on the stored row directly. Order 1 is the first order a fresh Shop creates.
    const Setup a_void = [](Shop& s) {
        s.draft({line(rice, 5, 1250)});
        s.orders.orders.at(1).status = PurchaseOrderStatus::Void;
    };
    // Line 1 of order 1 with a quantity whose value no longer fits.
    const auto a_huge_received = [](std::int64_t qty, std::int64_t unit_cost) {
        return [=](Shop& s) {
            s.draft({line(rice, 1, 1)});
            auto& order = s.orders.orders.at(1);
            order.status = PurchaseOrderStatus::Received;
            order.items.at(0).qty = qty;
            order.items.at(0).unit_cost_cents = unit_cost;
        };
    };

    // Each builder captures its arguments by value. The returned Act can therefore run on any
    // fresh Shop.
    const auto create = [](std::vector<PurchaseOrderLineItemInput> items) -> Act {
        return [=](Shop& s) {
            return error_of(purchase_order_service::create_draft_purchase_order(s.orders, order_request(items)));
        };
    };
    const auto update = [](std::int64_t po, std::vector<PurchaseOrderLineItemInput> items) -> Act {
        return [=](Shop& s) {
            return error_of(purchase_order_service::update_draft_purchase_order(s.orders, po, order_request(items)));
        };
    };
    const auto remove = [](std::int64_t po) -> Act {
        return [=](Shop& s) { return error_of(purchase_order_service::delete_draft_purchase_order(s.orders, po)); };
    };
    // Each act goes through the Shop::receive helper, so it uses the fixed date and accounts.
    const auto receive = [](std::int64_t po) -> Act { return [=](Shop& s) { return error_of(s.receive(po)); }; };
    const auto give_back = [](std::int64_t po, std::vector<PurchaseOrderReturnLineItemInput> items) -> Act {
        return [=](Shop& s) {
            return error_of(purchase_order_service::record_purchase_order_return(s.orders, return_request(po, items)));
        };
    };

    const std::string not_editable =
        "only a draft purchase order can be edited — a received one must be corrected with a return instead";
    const std::string not_deletable =
        "only a draft purchase order can be deleted — a received one must be corrected with a return instead";
    const std::string not_receivable = "only a draft purchase order can be received";
    const std::string not_returnable = "a return can only be made against a received purchase order";
    const std::string too_large = "amount is too large";
    // Two lines of half × 1 sum past max_cents even though each line alone fits.
    const std::int64_t half = max_cents / 2 + 1;

    // The first line of order 1 has id 1 in these cases. Where a case sets up two orders, the
    // second order's line is 2.
    const std::vector<Case> cases{
        {"create without lines", nothing, create({}), "a purchase order must have at least one line item"},
        {"create: a line total past 64 bits", nothing, create({line(rice, half, 2)}), too_large},
        {"create: an order total past 64 bits", nothing, create({line(rice, half, 1), line(oil, half, 1)}),
         too_large},
        // 10^14 cents is the largest amount one order may carry, line or total.
        {"create: a line just past the largest amount", nothing, create({line(rice, 1'000'000, 100'000'001)}),
         too_large},
        {"create: lines at the largest amount whose total passes it", nothing,
         create({line(rice, 1'000'000, 50'000'000), line(oil, 1'000'000, 50'000'001)}), too_large},
        {"update an unknown order", nothing, update(missing, {line(rice, 1, 1)}), "no purchase order with id 99"},
        {"update a received order", a_received, update(1, {line(rice, 1, 1)}), not_editable},
        {"update a void order", a_void, update(1, {line(rice, 1, 1)}), not_editable},
        {"update: an order total past 64 bits", a_draft, update(1, {line(rice, half, 1), line(oil, half, 1)}),
         too_large},
        {"delete an unknown order", nothing, remove(missing), "no purchase order with id 99"},
        {"delete a received order", a_received, remove(1), not_deletable},
        {"delete a void order", a_void, remove(1), not_deletable},
        {"receive an unknown order", nothing, receive(missing), "purchase order 99 not found"},
        {"receive an order twice", a_received, receive(1), not_receivable},
        {"receive a void order", a_void, receive(1), not_receivable},
        {"return against an unknown order", nothing, give_back(missing, {{1, 1}}), "no purchase order with id 99"},
        {"return against a draft", a_draft, give_back(1, {{1, 1}}), not_returnable},
        {"return against a void order", a_void, give_back(1, {{1, 1}}), not_returnable},
        {"return without items", a_received, give_back(1, {}), "a return needs at least one item"},
        {"return whose order has no detail",
         [](Shop& s) {
             // The line has 5 received, so the return itself would pass its quantity check.
             s.received({line(rice, 5, 1250)});
             s.suppliers.rows.clear();  // the detail is read joined with its supplier
         },
         give_back(1, {{1, 1}}), "purchase order detail not found"},
        {"return naming another order's line",
         [](Shop& s) {
             s.received({line(rice, 5, 1250)});
             // The second order's only line is item 2.
             s.received({line(oil, 3, 800)});
         },
         give_back(1, {{2, 1}}), "purchase order item 2 does not belong to this purchase order"},
        {"return of more than remains after an earlier return",
         [](Shop& s) {
             s.received({line(rice, 5, 1250)});
             // 5 received minus 2 returned leaves 3, so a return of 4 is refused.
             s.returned(1, {{1, 2}});
         },
         give_back(1, {{1, 4}}), "cannot return 4 of line 1 — only 3 remaining"},
        {"return of more than was received", a_received, give_back(1, {{1, 6}}),
         "cannot return 6 of line 1 — only 5 remaining"},
        {"return: a line value past 64 bits", a_huge_received(4'000'000'000'000'000'000, 3),
         give_back(1, {{1, 4'000'000'000'000'000'000}}), too_large},
        {"return: a return value past 64 bits", a_huge_received(4'000'000'000'000'000'000, 2),
         give_back(1, {{1, 3'000'000'000'000'000'000}, {1, 3'000'000'000'000'000'000}}), too_large},
    };

    // Each case gets a fresh Shop. The snapshot is taken after set-up, so only the act is checked
    // for writes and stored changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        c.setup(shop);
        const auto before = shop.stored();
        EXPECT_EQ(c.act(shop), CoreError::invalid_input(c.message));
        EXPECT_EQ(shop.orders.write_calls(), 0u);
        EXPECT_TRUE(shop.stored() == before);
    }
}

// Another terminal acts between the service's reads and its write: the
// service's checks pass, storage refuses inside its transaction, and the
// refusal comes back unchanged with nothing of the call stored.
TEST(PurchaseOrderServiceTest, ChangesMadeInBetweenAreRefusedByStorage) {
    // meanwhile runs inside storage just before its write. It stands for the other terminal's
    // change.
    struct Case {
        const char* name;
        std::function<void(Shop&)> setup;
        std::function<void(Shop&)> meanwhile;
        std::function<std::optional<CoreError>(Shop&)> act;
        std::string message;
    };
    // Every case here works on order 1.
    const auto receive = [](Shop& s) { return error_of(s.receive(1)); };
    const auto give_back = [](std::vector<PurchaseOrderReturnLineItemInput> items) {
        return [=](Shop& s) {
            return error_of(purchase_order_service::record_purchase_order_return(s.orders, return_request(1, items)));
        };
    };
    const auto a_draft = [](Shop& s) { s.draft({line(rice, 5, 1250)}); };
    const auto a_received = [](Shop& s) { s.received({line(rice, 5, 1250)}); };
    const auto mark_received = [](Shop& s) { s.orders.orders.at(1).status = PurchaseOrderStatus::Received; };
    const std::string no_longer_draft =
        "this purchase order is no longer a draft — it may have been received since this page loaded";

    const std::vector<Case> cases{
        {"received elsewhere before this receipt", a_draft, mark_received, receive, no_longer_draft},
        {"edited elsewhere before this receipt", a_draft,
         [](Shop& s) {
             // The service has already priced the order at 5 × 1250 = 6250. Storage now finds 8 ×
             // 1250 = 10000 and refuses the receipt.
             auto& order = s.orders.orders.at(1);
             order.items.at(0).qty = 8;
             order.total_cents = 8 * 1250;
         },
         receive, "this purchase order was edited since this page loaded — reload it before receiving"},
        {"received elsewhere before this edit", a_draft, mark_received,
         [](Shop& s) {
             return error_of(
                 purchase_order_service::update_draft_purchase_order(s.orders, 1, order_request({line(rice, 1, 1)})));
         },
         no_longer_draft},
        {"received elsewhere before this delete", a_draft, mark_received,
         [](Shop& s) { return error_of(purchase_order_service::delete_draft_purchase_order(s.orders, 1)); },
         no_longer_draft},
        {"two items of one line past what remains", a_received, [](Shop&) {}, give_back({{1, 3}, {1, 3}}),
         "cannot return 3 of purchase order item 1 — only 2 remaining"},
        {"returned elsewhere in between", a_received,
         [](Shop& s) { s.orders.orders.at(1).items.at(0).returned_qty = 4; }, give_back({{1, 2}}),
         "cannot return 2 of purchase order item 1 — only 1 remaining"},
        {"the goods left the store in between", a_received, [](Shop& s) { s.products.rows[rice].stock_qty = 1; },
         give_back({{1, 3}}), "insufficient stock_qty to return — have 1, need 3"},
        {"the goods left the warehouse in between",
         [](Shop& s) { s.received({line(oil, 3, 800)}, {{1, FulfillmentLocation::Warehouse}}); },
         [](Shop& s) { s.products.rows[oil].warehouse_qty = 0; }, give_back({{1, 2}}),
         "insufficient warehouse_qty to return — have 0, need 2"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        c.setup(shop);
        std::optional<decltype(shop.stored())> before;
        // The snapshot is taken after the outside change. The final comparison then proves that
        // storage undid only this call's own effects.
        shop.orders.before_write = [&] {
            c.meanwhile(shop);
            before = shop.stored();
        };
        EXPECT_EQ(c.act(shop), CoreError::invalid_input(c.message));
        // Exactly one write reaches storage, showing that the refusal came from storage and not
        // from the service.
        EXPECT_EQ(shop.orders.write_calls(), 1u);
        // A missing snapshot would mean the hook never ran, and the comparison would prove
        // nothing.
        ASSERT_TRUE(before);
        EXPECT_TRUE(shop.stored() == *before);
    }
}

TEST(PurchaseOrderServiceTest, StorageFailuresPassThroughUnchanged) {
    const auto disk = CoreError::repository("disk I/O error");
    const std::vector<std::pair<const char*, std::function<std::optional<CoreError>(Shop&)>>> operations{
        {"create",
         [](Shop& s) {
             return error_of(
                 purchase_order_service::create_draft_purchase_order(s.orders, order_request({line(rice, 1, 1)})));
         }},
        {"update",
         [](Shop& s) {
             return error_of(
                 purchase_order_service::update_draft_purchase_order(s.orders, 1, order_request({line(rice, 1, 1)})));
         }},
        {"delete", [](Shop& s) { return error_of(purchase_order_service::delete_draft_purchase_order(s.orders, 1)); }},
        {"receive", [](Shop& s) { return error_of(s.receive(1)); }},
        {"detail", [](Shop& s) { return error_of(purchase_order_service::get_purchase_order_details(s.orders, 1)); }},
        {"return",
         [](Shop& s) {
             return error_of(
                 purchase_order_service::record_purchase_order_return(s.orders, return_request(1, {{1, 1}})));
         }},
    };
    for (const auto& [name, act] : operations) {
        SCOPED_TRACE(name);
        Shop shop;
        shop.draft({line(rice, 5, 1250)});
        // The failure is set after the draft, so set-up succeeds. Every operation, including the
        // detail read, must return it unchanged.
        shop.orders.fail_with = disk;
        const auto before = shop.stored();
        EXPECT_EQ(act(shop), disk);
        EXPECT_TRUE(shop.stored() == before);
    }
}

}  // namespace
}  // namespace shop
