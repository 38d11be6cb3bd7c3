// The SQLite purchase-order repository on a fresh database per case: one order
// followed from draft to received to returned with the ledger, stock and
// supplier balance after every step, every refusal leaving all tables as they
// were, the draft edits and reads, and two terminals racing for one receipt.
#include "repositories/purchase_order_repo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "repositories/trading_repo_test_support.hpp"
#include "services/purchase_order_service.hpp"

namespace shop {
namespace {

using testing::outcome_text;
using testing::owner_id;
using testing::TradingDatabase;
using Picture = std::vector<std::string>;

constexpr auto kStore = FulfillmentLocation::Store;
constexpr auto kWarehouse = FulfillmentLocation::Warehouse;

const std::string kNoLongerDraft =
    "invalid input: this purchase order is no longer a draft — it may have been received since this page loaded";
const std::string kNoLongerReceived =
    "invalid input: this purchase order is no longer received — it may have changed since this page loaded";
const std::string kEdited =
    "invalid input: this purchase order was edited since this page loaded — reload it before receiving";
const std::string kNoRows = "repository: Query returned no rows";

// A fresh database with two accounts, a supplier, widgets in the store and
// gadgets in the warehouse, and the steps an order goes through.
class PurchaseOrderBook {
public:
    PurchaseOrderBook() {
        inventory_ = db_.add_account("Inventory", "asset");
        payable_ = db_.add_account("Accounts Payable", "liability");
        db_.exec("INSERT INTO suppliers (name) VALUES ('Hamar Traders')");
        supplier_ = db_.int_of("SELECT MAX(id) FROM suppliers");
        widget_ = product("Widget", 10, 0);
        gadget_ = product("Gadget", 0, 5);
    }

    std::int64_t product(const std::string& name, std::int64_t store, std::int64_t warehouse) {
        db_.exec(
            fmt::format("INSERT INTO products (name, price_cents, stock_qty, warehouse_qty) VALUES ('{}', 0, {}, {})",
                        name, store, warehouse));
        return db_.int_of("SELECT MAX(id) FROM products");
    }

    NewPurchaseOrderInput order(std::vector<PurchaseOrderLineItemInput> items, std::string date = "2024-06-01") {
        return NewPurchaseOrderInput{supplier_, std::move(date), Currency::USD, std::move(items), owner_id};
    }

    // 4 widgets at 2.50 and 3 gadgets at 12.00: 46.00 in all.
    NewPurchaseOrderInput standard_order() { return order({{widget_, 4, 250}, {gadget_, 3, 1200}}); }

    std::int64_t create(const NewPurchaseOrderInput& input) {
        auto id = purchase_order_service::create_draft_purchase_order(repo_, input);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    std::int64_t line_of(std::int64_t po_id, std::int64_t product_id) {
        return db_.int_of(fmt::format(
            "SELECT id FROM purchase_order_items WHERE purchase_order_id = {} AND product_id = {}", po_id, product_id));
    }

    Result<void> receive(std::int64_t po_id, std::vector<ReceiveLineLocationInput> locations = {},
                         std::int64_t ap_account = 0) {
        return purchase_order_service::receive_purchase_order(
            repo_, po_id, "2024-06-02", ap_account ? ap_account : payable_, inventory_, owner_id, locations);
    }

    // The standard order, received with its gadgets in the warehouse.
    std::int64_t received_order() {
        const auto po_id = create(standard_order());
        auto done = receive(po_id, {{line_of(po_id, gadget_), kWarehouse}});
        if (!done) throw std::runtime_error(done.error().message);
        return po_id;
    }

    NewPurchaseOrderReturnInput return_of(std::int64_t po_id, std::vector<PurchaseOrderReturnLineItemInput> items,
                                          std::optional<std::string> reason = std::nullopt,
                                          std::string date = "2024-06-03") {
        return NewPurchaseOrderReturnInput{po_id,    std::move(items), std::move(reason), std::move(date),
                                           payable_, inventory_,       owner_id};
    }

    Result<std::int64_t> send_back(const NewPurchaseOrderReturnInput& input) {
        return purchase_order_service::record_purchase_order_return(repo_, input);
    }

    // What the service would hand over for a return, priced from the stored
    // lines; lets a case reach the repository where the service refuses first.
    Result<std::int64_t> send_back_directly(const NewPurchaseOrderReturnInput& input) {
        std::int64_t value = 0;
        std::vector<StockLine> stock;
        for (const auto& item : input.items) {
            const auto line = fmt::format("FROM purchase_order_items WHERE id = {}", item.purchase_order_item_id);
            const auto product_id = db_.int_of("SELECT product_id " + line);
            value += db_.int_of("SELECT unit_cost_cents " + line) * item.qty;
            const bool warehouse = db_.int_of("SELECT fulfillment_location = 'warehouse' " + line) != 0;
            stock.push_back({product_id, item.qty, warehouse ? kWarehouse : kStore});
        }
        JournalEntry entry;
        entry.entry_date = input.entry_date;
        entry.memo = fmt::format("Return against PO #{}", input.purchase_order_id);
        entry.created_by = input.created_by;
        entry = journal_entry_with_source(entry, JournalSourceType::PurchaseOrder, input.purchase_order_id);
        return repo_.record_purchase_order_return(input, entry, two_lines(payable_, inventory_, value), stock);
    }

    // A receipt as the service builds it from an order read earlier.
    Result<void> receive_as_priced(const PurchaseOrder& priced, std::vector<ReceiveLineLocationInput> locations = {}) {
        JournalEntry entry;
        entry.entry_date = "2024-06-02";
        entry.memo = fmt::format("Purchase order #{} received", priced.id);
        entry.created_by = owner_id;
        entry = journal_entry_with_source(entry, JournalSourceType::PurchaseOrder, priced.id);
        return repo_.receive_purchase_order(priced, entry, two_lines(inventory_, payable_, priced.total_cents),
                                            locations);
    }

    PurchaseOrder stored_order(std::int64_t po_id) {
        auto found = repo_.get_purchase_order(po_id);
        if (!found || !*found) throw std::runtime_error("order not found");
        return **found;
    }

    // Everything a purchase order touches, named so the arithmetic can be read by eye.
    Picture picture() {
        Picture all;
        auto add = [&](const std::string& sql) {
            for (auto& row : db_.rows(sql)) all.push_back(std::move(row));
        };
        add("SELECT 'order ' || id || ': ' || status || '|entry ' || ifnull(journal_entry_id, 'none') || '|total ' || "
            "total_cents FROM purchase_orders ORDER BY id");
        add("SELECT 'item ' || p.name || ': qty ' || i.qty || '|returned ' || i.returned_qty || '|' || "
            "i.fulfillment_location FROM purchase_order_items i JOIN products p ON p.id = i.product_id ORDER BY i.id");
        add("SELECT 'stock ' || name || ': store ' || stock_qty || '|warehouse ' || warehouse_qty FROM products "
            "ORDER BY id");
        add("SELECT 'move ' || p.name || ': ' || printf('%+d', m.qty_change) || ' ' || m.reason || ' ' || m.location "
            "|| ' ' || m.reference_type || ' ' || m.reference_id || ' by ' || ifnull(m.created_by, 'none') "
            "FROM stock_movements m JOIN products p ON p.id = m.product_id ORDER BY m.id");
        add("SELECT text FROM ("
            "SELECT id AS entry, 0 AS line, 'entry ' || id || ': ' || entry_date || '|' || memo || '|' || currency || "
            "'|' || source_type || '|' || source_id || '|' || created_by AS text FROM journal_entries "
            "UNION ALL SELECT l.entry_id, l.id, '  ' || a.name || ': debit ' || l.debit_cents || ' credit ' || "
            "l.credit_cents FROM journal_lines l JOIN accounts a ON a.id = l.account_id) ORDER BY entry, line");
        add("SELECT 'supplier ' || name || ': owed ' || balance_cents FROM suppliers ORDER BY id");
        add("SELECT 'return ' || id || ': ' || return_date || '|' || ifnull(reason, 'none') || '|entry ' || "
            "ifnull(journal_entry_id, 'none') || '|by ' || created_by FROM purchase_order_returns ORDER BY id");
        add("SELECT 'returned ' || r.return_id || ' ' || p.name || ': ' || r.qty FROM purchase_order_return_items r "
            "JOIN purchase_order_items i ON i.id = r.purchase_order_item_id JOIN products p ON p.id = i.product_id "
            "ORDER BY r.id");
        return all;
    }

    TradingDatabase db_;
    PurchaseOrderRepo repo_{db_.shared};
    PurchaseOrder earlier_;  // an order as one terminal read it before another changed it
    std::int64_t inventory_ = 0;
    std::int64_t payable_ = 0;
    std::int64_t supplier_ = 0;
    std::int64_t widget_ = 0;
    std::int64_t gadget_ = 0;
};

class PurchaseOrderRepoTest : public ::testing::Test, protected PurchaseOrderBook {};

// ---- One order through its whole life ----

TEST_F(PurchaseOrderRepoTest, FollowsAnOrderFromDraftThroughReceiptAndReturns) {
    std::int64_t po = 0;
    std::int64_t widget_line = 0;
    std::int64_t gadget_line = 0;
    std::optional<PurchaseOrder> priced_as_draft;

    struct Step {
        const char* label;
        std::function<std::string()> run;
        std::string outcome;
        std::optional<Picture> after;  // none: refused, every table as before
    };
    const std::vector<Step> steps = {
        {"draft of 4 widgets at 2.50 and 3 gadgets at 12.00",
         [&] {
             po = create(standard_order());
             widget_line = line_of(po, widget_);
             gadget_line = line_of(po, gadget_);
             priced_as_draft = stored_order(po);
             return std::string("ok");
         },
         "ok",
         Picture{
             "order 1: draft|entry none|total 4600",
             "item Widget: qty 4|returned 0|store",
             "item Gadget: qty 3|returned 0|store",
             "stock Widget: store 10|warehouse 0",
             "stock Gadget: store 0|warehouse 5",
             "supplier Hamar Traders: owed 0",
         }},
        {"return against the draft, through the service",
         [&] {
             return outcome_text(send_back(return_of(po, {{widget_line, 1}})));
         },
         "invalid input: a return can only be made against a received purchase order", std::nullopt},
        {"return against the draft, straight to storage",
         [&] {
             return outcome_text(send_back_directly(return_of(po, {{widget_line, 1}})));
         },
         kNoLongerReceived, std::nullopt},
        {"receipt with the gadgets in the warehouse; a repeated entry and one of no line ignored",
         [&] {
             return outcome_text(receive(po, {{gadget_line, kWarehouse}, {gadget_line, kStore}, {9999, kWarehouse}}));
         },
         "ok",
         Picture{
             "order 1: received|entry 1|total 4600",
             "item Widget: qty 4|returned 0|store",
             "item Gadget: qty 3|returned 0|warehouse",
             "stock Widget: store 14|warehouse 0",
             "stock Gadget: store 0|warehouse 8",
             "move Widget: +4 purchase store purchase_order 1 by none",
             "move Gadget: +3 purchase warehouse purchase_order 1 by none",
             "entry 1: 2024-06-02|Purchase order #1 received|USD|purchase_order|1|1",
             "  Inventory: debit 4600 credit 0",
             "  Accounts Payable: debit 0 credit 4600",
             "supplier Hamar Traders: owed 4600",
         }},
        {"second receipt, through the service", [&] { return outcome_text(receive(po)); },
         "invalid input: only a draft purchase order can be received", std::nullopt},
        {"second receipt, priced while it was still a draft",
         [&] { return outcome_text(receive_as_priced(*priced_as_draft)); }, kNoLongerDraft, std::nullopt},
        {"edit after receipt",
         [&] { return outcome_text(repo_.update_draft_purchase_order(po, standard_order(), 4600)); }, kNoLongerDraft,
         std::nullopt},
        {"delete after receipt", [&] { return outcome_text(repo_.delete_draft_purchase_order(po)); }, kNoLongerDraft,
         std::nullopt},
        {"return of 2 widgets and 1 gadget: 2 x 2.50 + 12.00",
         [&] {
             return outcome_text(send_back(return_of(po, {{widget_line, 2}, {gadget_line, 1}}, "damaged")));
         },
         "ok",
         Picture{
             "order 1: received|entry 1|total 4600",
             "item Widget: qty 4|returned 2|store",
             "item Gadget: qty 3|returned 1|warehouse",
             "stock Widget: store 12|warehouse 0",
             "stock Gadget: store 0|warehouse 7",
             "move Widget: +4 purchase store purchase_order 1 by none",
             "move Gadget: +3 purchase warehouse purchase_order 1 by none",
             "move Widget: -2 correction store purchase_order 1 by none",
             "move Gadget: -1 correction warehouse purchase_order 1 by none",
             "entry 1: 2024-06-02|Purchase order #1 received|USD|purchase_order|1|1",
             "  Inventory: debit 4600 credit 0",
             "  Accounts Payable: debit 0 credit 4600",
             "entry 2: 2024-06-03|Return against PO #1|USD|purchase_order|1|1",
             "  Accounts Payable: debit 1700 credit 0",
             "  Inventory: debit 0 credit 1700",
             "supplier Hamar Traders: owed 2900",
             "return 1: 2024-06-03|damaged|entry 2|by 1",
             "returned 1 Widget: 2",
             "returned 1 Gadget: 1",
         }},
        {"1 and then 2 more widgets of one line, 2 remaining: each passes alone, their sum does not",
         [&] {
             return outcome_text(send_back(return_of(po, {{widget_line, 1}, {widget_line, 2}})));
         },
         "invalid input: cannot return 2 of purchase order item 1 — only 1 remaining", std::nullopt},
        {"3 widgets with 2 remaining, through the service",
         [&] {
             return outcome_text(send_back(return_of(po, {{widget_line, 3}})));
         },
         "invalid input: cannot return 3 of line 1 — only 2 remaining", std::nullopt},
        {"3 widgets with 2 remaining, straight to storage",
         [&] {
             return outcome_text(send_back_directly(return_of(po, {{widget_line, 3}})));
         },
         "invalid input: cannot return 3 of purchase order item 1 — only 2 remaining", std::nullopt},
        {"the last 2 widgets, no reason",
         [&] {
             return outcome_text(send_back(return_of(po, {{widget_line, 2}}, std::nullopt, "2024-06-04")));
         },
         "ok",
         Picture{
             "order 1: received|entry 1|total 4600",
             "item Widget: qty 4|returned 4|store",
             "item Gadget: qty 3|returned 1|warehouse",
             "stock Widget: store 10|warehouse 0",
             "stock Gadget: store 0|warehouse 7",
             "move Widget: +4 purchase store purchase_order 1 by none",
             "move Gadget: +3 purchase warehouse purchase_order 1 by none",
             "move Widget: -2 correction store purchase_order 1 by none",
             "move Gadget: -1 correction warehouse purchase_order 1 by none",
             "move Widget: -2 correction store purchase_order 1 by none",
             "entry 1: 2024-06-02|Purchase order #1 received|USD|purchase_order|1|1",
             "  Inventory: debit 4600 credit 0",
             "  Accounts Payable: debit 0 credit 4600",
             "entry 2: 2024-06-03|Return against PO #1|USD|purchase_order|1|1",
             "  Accounts Payable: debit 1700 credit 0",
             "  Inventory: debit 0 credit 1700",
             "entry 3: 2024-06-04|Return against PO #1|USD|purchase_order|1|1",
             "  Accounts Payable: debit 500 credit 0",
             "  Inventory: debit 0 credit 500",
             "supplier Hamar Traders: owed 2400",
             "return 1: 2024-06-03|damaged|entry 2|by 1",
             "return 2: 2024-06-04|none|entry 3|by 1",
             "returned 1 Widget: 2",
             "returned 1 Gadget: 1",
             "returned 2 Widget: 2",
         }},
        {"one more widget of the fully returned line",
         [&] {
             return outcome_text(send_back_directly(return_of(po, {{widget_line, 1}})));
         },
         "invalid input: cannot return 1 of purchase order item 1 — only 0 remaining", std::nullopt},
    };

    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        const auto before = db_.snapshot();
        EXPECT_EQ(step.run(), step.outcome);
        if (step.after) {
            EXPECT_EQ(picture(), *step.after);
        } else {
            EXPECT_EQ(db_.snapshot(), before);
        }
    }
    ASSERT_EQ(widget_line, 1);
    ASSERT_EQ(gadget_line, 2);
}

// ---- Refused or failing receipts and returns store nothing ----

TEST_F(PurchaseOrderRepoTest, RefusedOrFailingReceiptsAndReturnsLeaveEveryTableAsItWas) {
    struct Case {
        const char* label;
        bool received_first;
        std::function<void(PurchaseOrderBook&, std::int64_t po)> arrange;
        std::function<std::string(PurchaseOrderBook&, std::int64_t po)> act;
        std::string outcome;
    };
    const auto nothing = [](PurchaseOrderBook&, std::int64_t) {};
    const std::vector<Case> cases = {
        {"receipt of an order edited after it was priced", false,
         [](PurchaseOrderBook& t, std::int64_t po) {
             t.earlier_ = t.stored_order(po);
             ASSERT_EQ(outcome_text(t.repo_.update_draft_purchase_order(po, t.order({{t.widget_, 5, 250}}), 1250)),
                       "ok");
         },
         [](PurchaseOrderBook& t, std::int64_t) { return outcome_text(t.receive_as_priced(t.earlier_)); }, kEdited},
        {"receipt priced with an earlier order date", false, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) {
             auto priced = t.stored_order(po);
             priced.order_date = "2024-05-31";
             return outcome_text(t.receive_as_priced(priced));
         },
         kEdited},
        {"receipt of an order that does not exist", false, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) {
             auto priced = t.stored_order(po);
             priced.id = 9999;
             return outcome_text(t.receive_as_priced(priced));
         },
         kNoRows},
        {"receipt posting to an account that does not exist", false, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) { return outcome_text(t.receive(po, {}, 9999)); },
         "repository: FOREIGN KEY constraint failed"},
        {"receipt failing at its last statement", false,
         [](PurchaseOrderBook& t, std::int64_t) { t.db_.fail_on("UPDATE ON suppliers"); },
         [](PurchaseOrderBook& t, std::int64_t po) { return outcome_text(t.receive(po)); },
         "repository: injected failure"},
        {"receipt that would overflow the store's stock", false,
         [](PurchaseOrderBook& t, std::int64_t) {
             t.db_.exec(fmt::format("UPDATE products SET stock_qty = 9223372036854775805 WHERE id = {}", t.widget_));
         },
         [](PurchaseOrderBook& t, std::int64_t po) { return outcome_text(t.receive(po)); },
         "invalid input: amount is too large"},
        {"receipt that would overflow what the supplier is owed", false,
         [](PurchaseOrderBook& t, std::int64_t) {
             t.db_.exec("UPDATE suppliers SET balance_cents = 9223372036854775000");
         },
         [](PurchaseOrderBook& t, std::int64_t po) { return outcome_text(t.receive(po)); },
         "invalid input: amount is too large"},
        {"return of more gadgets than the warehouse holds", true,
         [](PurchaseOrderBook& t, std::int64_t) { t.db_.exec("UPDATE products SET warehouse_qty = 1"); },
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(
                 t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), 1}, {t.line_of(po, t.gadget_), 2}})));
         },
         "invalid input: insufficient warehouse_qty to return — have 1, need 2"},
        {"return of widgets the store has sold meanwhile", true,
         [](PurchaseOrderBook& t, std::int64_t) { t.db_.exec("UPDATE products SET stock_qty = 0"); },
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), 1}})));
         },
         "invalid input: insufficient stock_qty to return — have 0, need 1"},
        {"return naming a line of another order", true,
         [](PurchaseOrderBook& t, std::int64_t) {
             t.create(t.order({{t.widget_, 1, 100}}));
         },
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back_directly(t.return_of(po, {{t.line_of(po + 1, t.widget_), 1}})));
         },
         kNoRows},
        {"return of no units", true, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), 0}})));
         },
         "repository: CHECK constraint failed: qty > 0"},
        {"return of a negative quantity", true, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), -3}})));
         },
         "repository: CHECK constraint failed: qty > 0"},
        {"return recorded by a user who does not exist", true, nothing,
         [](PurchaseOrderBook& t, std::int64_t po) {
             auto input = t.return_of(po, {{t.line_of(po, t.widget_), 1}});
             input.created_by = 9999;
             return outcome_text(t.send_back(input));
         },
         "repository: FOREIGN KEY constraint failed"},
        {"return failing while its entry is stored", true,
         [](PurchaseOrderBook& t, std::int64_t) { t.db_.fail_on("INSERT ON journal_lines"); },
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), 1}})));
         },
         "repository: injected failure"},
        {"return failing at its last statement", true,
         [](PurchaseOrderBook& t, std::int64_t) { t.db_.fail_on("UPDATE ON suppliers"); },
         [](PurchaseOrderBook& t, std::int64_t po) {
             return outcome_text(t.send_back(t.return_of(po, {{t.line_of(po, t.widget_), 1}})));
         },
         "repository: injected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PurchaseOrderBook t;
        const auto po = c.received_first ? t.received_order() : t.create(t.standard_order());
        c.arrange(t, po);
        const auto before = t.db_.snapshot();
        EXPECT_EQ(c.act(t, po), c.outcome);
        EXPECT_EQ(t.db_.snapshot(), before);
    }
}

// ---- Two terminals at once ----

// Each thread has its own repository object over the one connection, as two
// terminals' commands would, and both priced the order while it was a draft.
TEST_F(PurchaseOrderRepoTest, OfTwoRacingReceiptsOfOneOrderExactlyOneIsStored) {
    const auto po = create(standard_order());
    const auto priced = stored_order(po);
    std::vector<std::string> outcomes(2);
    std::latch start(2);
    auto terminal = [&](int index) {
        PurchaseOrderRepo own{db_.shared};
        JournalEntry entry;
        entry.entry_date = "2024-06-02";
        entry.memo = fmt::format("Purchase order #{} received", po);
        entry.created_by = owner_id;
        entry = journal_entry_with_source(entry, JournalSourceType::PurchaseOrder, po);
        const auto lines = two_lines(inventory_, payable_, priced.total_cents);
        start.arrive_and_wait();
        outcomes[static_cast<std::size_t>(index)] = outcome_text(own.receive_purchase_order(priced, entry, lines, {}));
    };
    std::thread first(terminal, 0);
    std::thread second(terminal, 1);
    first.join();
    second.join();

    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{kNoLongerDraft, "ok"}));
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM journal_entries"), 1);
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM stock_movements"), 2);
    EXPECT_EQ(db_.int_of("SELECT stock_qty FROM products WHERE name = 'Widget'"), 14);
    EXPECT_EQ(db_.int_of("SELECT warehouse_qty FROM products WHERE name = 'Gadget'"), 5);
    EXPECT_EQ(db_.int_of("SELECT stock_qty FROM products WHERE name = 'Gadget'"), 3);
    EXPECT_EQ(db_.int_of("SELECT balance_cents FROM suppliers"), 4600);
}

TEST_F(PurchaseOrderRepoTest, OfTwoRacingReturnsOfTheLastUnitsExactlyOneIsStored) {
    const auto po = received_order();
    const auto widget_line = line_of(po, widget_);
    std::vector<std::string> outcomes(2);
    std::latch start(2);
    auto terminal = [&](int index) {
        PurchaseOrderRepo own{db_.shared};
        start.arrive_and_wait();
        outcomes[static_cast<std::size_t>(index)] =
            outcome_text(purchase_order_service::record_purchase_order_return(own, return_of(po, {{widget_line, 3}})));
    };
    std::thread first(terminal, 0);
    std::thread second(terminal, 1);
    first.join();
    second.join();

    std::sort(outcomes.begin(), outcomes.end());
    ASSERT_EQ(outcomes[1], "ok");
    // Refused by the service when it read after the winner, by storage when before.
    EXPECT_TRUE(
        outcomes[0] == fmt::format("invalid input: cannot return 3 of line {} — only 1 remaining", widget_line) ||
        outcomes[0] ==
            fmt::format("invalid input: cannot return 3 of purchase order item {} — only 1 remaining", widget_line))
        << outcomes[0];
    EXPECT_EQ(db_.int_of("SELECT returned_qty FROM purchase_order_items WHERE id = 1"), 3);
    EXPECT_EQ(db_.int_of("SELECT stock_qty FROM products WHERE name = 'Widget'"), 11);
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM purchase_order_returns"), 1);
    EXPECT_EQ(db_.int_of("SELECT balance_cents FROM suppliers"), 4600 - 750);
}

// ---- Drafts ----

TEST_F(PurchaseOrderRepoTest, CreatesADraftWithTheGivenTotalAndEachLinesTotal) {
    // The total is stored as given, even when it is not the lines' sum.
    auto id = repo_.create_draft_purchase_order(order({{widget_, 4, 250}, {gadget_, 3, 1200}}, "2024-06-01"), 999);
    ASSERT_EQ(outcome_text(id), "ok");
    EXPECT_EQ(db_.rows(fmt::format("SELECT supplier_id, order_date, total_cents, currency, status, journal_entry_id "
                                   "FROM purchase_orders WHERE id = {}",
                                   *id)),
              Picture{fmt::format("{}|2024-06-01|999|USD|draft|NULL", supplier_)});
    EXPECT_EQ(db_.rows("SELECT p.name, i.qty, i.unit_cost_cents, i.line_total_cents, i.returned_qty, "
                       "i.fulfillment_location FROM purchase_order_items i JOIN products p ON p.id = i.product_id "
                       "ORDER BY i.id"),
              (Picture{"Widget|4|250|1000|0|store", "Gadget|3|1200|3600|0|store"}));

    auto sos = repo_.create_draft_purchase_order(
        NewPurchaseOrderInput{supplier_, "2024-06-02", Currency::SOS, {{widget_, 1, 5}}, owner_id}, 5);
    ASSERT_EQ(outcome_text(sos), "ok");
    EXPECT_EQ(db_.rows(fmt::format("SELECT currency FROM purchase_orders WHERE id = {}", *sos)), Picture{"SOS"});
}

TEST_F(PurchaseOrderRepoTest, RefusedDraftWritesLeaveEveryTableAsItWas) {
    const auto received = received_order();
    const auto draft = create(standard_order());
    struct Case {
        const char* label;
        std::function<Result<void>()> act;
        std::string outcome;
    };
    auto created = [&](NewPurchaseOrderInput input, std::int64_t total) {
        return [this, input, total]() -> Result<void> {
            auto id = repo_.create_draft_purchase_order(input, total);
            if (!id) return std::unexpected(id.error());
            return {};
        };
    };
    const std::vector<Case> cases = {
        {"create whose second line has no units", created(order({{widget_, 1, 100}, {gadget_, 0, 100}}), 100),
         "repository: CHECK constraint failed: qty > 0"},
        {"create with a negative unit cost", created(order({{widget_, 1, -100}}), 0),
         "repository: CHECK constraint failed: unit_cost_cents >= 0"},
        {"create for a product that does not exist", created(order({{widget_, 1, 100}, {9999, 1, 100}}), 200),
         "repository: FOREIGN KEY constraint failed"},
        {"create for a supplier that does not exist",
         created(NewPurchaseOrderInput{9999, "2024-06-01", Currency::USD, {{widget_, 1, 100}}, owner_id}, 100),
         "repository: FOREIGN KEY constraint failed"},
        {"create with a negative total", created(order({{widget_, 1, 100}}), -1),
         "repository: CHECK constraint failed: total_cents >= 0"},
        {"update of a received order",
         [&] { return repo_.update_draft_purchase_order(received, standard_order(), 4600); }, kNoLongerDraft},
        {"delete of a received order", [&] { return repo_.delete_draft_purchase_order(received); }, kNoLongerDraft},
        {"update of an order that does not exist",
         [&] { return repo_.update_draft_purchase_order(9999, standard_order(), 4600); }, kNoRows},
        {"delete of an order that does not exist", [&] { return repo_.delete_draft_purchase_order(9999); }, kNoRows},
        {"update whose new line has no units",
         [&] {
             return repo_.update_draft_purchase_order(draft, order({{widget_, 2, 100}, {gadget_, 0, 5}}), 200);
         },
         "repository: CHECK constraint failed: qty > 0"},
        {"update to a supplier that does not exist",
         [&] {
             return repo_.update_draft_purchase_order(
                 draft, NewPurchaseOrderInput{9999, "2024-06-01", Currency::USD, {{widget_, 1, 100}}, owner_id}, 100);
         },
         "repository: FOREIGN KEY constraint failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = db_.snapshot();
        EXPECT_EQ(outcome_text(c.act()), c.outcome);
        EXPECT_EQ(db_.snapshot(), before);
    }
}

TEST_F(PurchaseOrderRepoTest, UpdateReplacesTheHeaderAndGivesTheLinesNewIds) {
    const auto po = create(standard_order());
    db_.exec("INSERT INTO suppliers (name) VALUES ('Berbera Supply')");
    const auto other_supplier = db_.int_of("SELECT MAX(id) FROM suppliers");

    ASSERT_EQ(outcome_text(repo_.update_draft_purchase_order(po, standard_order(), 4600)), "ok");
    EXPECT_EQ(db_.rows("SELECT id, product_id, line_total_cents FROM purchase_order_items ORDER BY id"),
              (Picture{fmt::format("3|{}|1000", widget_), fmt::format("4|{}|3600", gadget_)}));

    ASSERT_EQ(outcome_text(repo_.update_draft_purchase_order(
                  po, NewPurchaseOrderInput{other_supplier, "2024-07-09", Currency::SOS, {{gadget_, 2, 700}}, owner_id},
                  1400)),
              "ok");
    EXPECT_EQ(stored_order(po),
              (PurchaseOrder{po, other_supplier, "2024-07-09", 1400, Currency::SOS, PurchaseOrderStatus::Draft}));
    EXPECT_EQ(db_.rows("SELECT id, product_id, qty, line_total_cents FROM purchase_order_items ORDER BY id"),
              Picture{fmt::format("5|{}|2|1400", gadget_)});

    // A draft may be emptied; it keeps its header.
    ASSERT_EQ(outcome_text(repo_.update_draft_purchase_order(po, order({}), 0)), "ok");
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM purchase_order_items"), 0);
    EXPECT_EQ(db_.int_of("SELECT total_cents FROM purchase_orders"), 0);
}

TEST_F(PurchaseOrderRepoTest, DeleteRemovesTheDraftAndAllItsLinesOnly) {
    const auto kept = create(standard_order());
    const auto gone = create(order({{widget_, 1, 100}, {gadget_, 2, 100}}));
    ASSERT_EQ(outcome_text(repo_.delete_draft_purchase_order(gone)), "ok");
    EXPECT_EQ(db_.rows("SELECT id FROM purchase_orders"), Picture{std::to_string(kept)});
    EXPECT_EQ(db_.rows("SELECT DISTINCT purchase_order_id FROM purchase_order_items"), Picture{std::to_string(kept)});
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM purchase_order_items"), 2);
}

// ---- Reads ----

TEST_F(PurchaseOrderRepoTest, ListsEveryOrderNewestOrderDateFirst) {
    const auto older = create(order({{widget_, 1, 100}}, "2024-06-01"));
    const auto newer = create(order({{widget_, 2, 100}}, "2024-06-02"));
    const auto oldest = create(order({{widget_, 3, 100}}, "2024-05-31"));
    ASSERT_EQ(outcome_text(receive(older)), "ok");

    auto listed = repo_.list_purchase_orders();
    ASSERT_EQ(outcome_text(listed), "ok");
    EXPECT_EQ(*listed, (std::vector<PurchaseOrder>{
                           {newer, supplier_, "2024-06-02", 200, Currency::USD, PurchaseOrderStatus::Draft},
                           {older, supplier_, "2024-06-01", 100, Currency::USD, PurchaseOrderStatus::Received},
                           {oldest, supplier_, "2024-05-31", 300, Currency::USD, PurchaseOrderStatus::Draft},
                       }));
    EXPECT_EQ(stored_order(older).status, PurchaseOrderStatus::Received);
}

TEST_F(PurchaseOrderRepoTest, DetailHasTheLinesAndTheReturnsNewestFirst) {
    const auto draft = create(order({{widget_, 4, 250}}));
    auto draft_detail = repo_.get_purchase_order_details(draft);
    ASSERT_EQ(outcome_text(draft_detail), "ok");
    ASSERT_TRUE(draft_detail->has_value());
    EXPECT_EQ(**draft_detail, (PurchaseOrderDetail{draft,
                                                   supplier_,
                                                   "Hamar Traders",
                                                   "2024-06-01",
                                                   1000,
                                                   Currency::USD,
                                                   PurchaseOrderStatus::Draft,
                                                   {{line_of(draft, widget_), widget_, "Widget", 4, 250, 0, kStore}},
                                                   {}}));

    const auto po = received_order();
    const auto widget_line = line_of(po, widget_);
    const auto gadget_line = line_of(po, gadget_);
    ASSERT_EQ(outcome_text(send_back(return_of(po, {{widget_line, 1}}, "first", "2024-06-03"))), "ok");
    ASSERT_EQ(outcome_text(send_back(return_of(po, {{widget_line, 1}, {gadget_line, 2}}, std::nullopt, "2024-06-05"))),
              "ok");
    ASSERT_EQ(outcome_text(send_back(return_of(po, {{gadget_line, 1}}, "third", "2024-06-05"))), "ok");
    // The products' current names are shown.
    db_.exec(fmt::format("UPDATE products SET name = 'Gadget Pro' WHERE id = {}", gadget_));

    auto detail = repo_.get_purchase_order_details(po);
    ASSERT_EQ(outcome_text(detail), "ok");
    ASSERT_TRUE(detail->has_value());
    const std::int64_t first_entry = 2;  // entry 1 is the receipt
    EXPECT_EQ(
        **detail,
        (PurchaseOrderDetail{
            po,
            supplier_,
            "Hamar Traders",
            "2024-06-01",
            4600,
            Currency::USD,
            PurchaseOrderStatus::Received,
            {{widget_line, widget_, "Widget", 4, 250, 2, kStore},
             {gadget_line, gadget_, "Gadget Pro", 3, 1200, 3, kWarehouse}},
            {{3, "2024-06-05", "third", first_entry + 2, {{gadget_, "Gadget Pro", 1}}},
             {2, "2024-06-05", std::nullopt, first_entry + 1, {{widget_, "Widget", 1}, {gadget_, "Gadget Pro", 2}}},
             {1, "2024-06-03", "first", first_entry, {{widget_, "Widget", 1}}}},
        }));
}

TEST_F(PurchaseOrderRepoTest, UnknownIdsReadAsNone) {
    create(standard_order());
    auto order_found = repo_.get_purchase_order(9999);
    ASSERT_EQ(outcome_text(order_found), "ok");
    EXPECT_FALSE(order_found->has_value());
    auto detail = repo_.get_purchase_order_details(9999);
    ASSERT_EQ(outcome_text(detail), "ok");
    EXPECT_FALSE(detail->has_value());
}

TEST_F(PurchaseOrderRepoTest, StoredTextsOutsideTheirSetsFailTheWholeRead) {
    struct Case {
        const char* label;
        std::string damage;
        std::string list, get, detail;
    };
    const std::vector<Case> cases = {
        {"currency", "UPDATE purchase_orders SET currency = 'EUR' WHERE id = 2", "repository: unknown currency: EUR",
         "repository: unknown currency: EUR", "repository: unknown currency: EUR"},
        {"status", "UPDATE purchase_orders SET status = 'lost' WHERE id = 2", "repository: unknown PO status: lost",
         "repository: unknown PO status: lost", "repository: unknown PO status: lost"},
        {"location", "UPDATE purchase_order_items SET fulfillment_location = 'attic' WHERE purchase_order_id = 2", "ok",
         "ok", "repository: unknown fulfillment location: attic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PurchaseOrderBook t;
        t.create(t.standard_order());
        const auto damaged = t.create(t.standard_order());
        ASSERT_EQ(damaged, 2);
        t.db_.exec_unchecked(c.damage);
        EXPECT_EQ(outcome_text(t.repo_.list_purchase_orders()), c.list);
        EXPECT_EQ(outcome_text(t.repo_.get_purchase_order(damaged)), c.get);
        EXPECT_EQ(outcome_text(t.repo_.get_purchase_order_details(damaged)), c.detail);
    }
}

}  // namespace
}  // namespace shop
