// The SQLite invoice repository on a fresh database per case, driven through
// the invoice services where a shop would drive it: an invoice followed from
// draft to paid with its ledger, stock and balance at every step; every
// refused or failing write leaving all tables as they were; two terminals
// racing to send one invoice; and the reads of the list, the detail, the
// aging and the payment candidates.
#include "repositories/invoice_repo.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <latch>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "repositories/product_repo.hpp"
#include "repositories/reconciliation_repo.hpp"
#include "repositories/trading_repo_test_support.hpp"
#include "services/invoice_service.hpp"

namespace shop {
namespace {

using testing::outcome_text;
using testing::owner_id;
using Rows = std::vector<std::string>;

constexpr auto kStore = FulfillmentLocation::Store;
constexpr auto kWarehouse = FulfillmentLocation::Warehouse;
// Passed wherever a tax_rate_bps is asked for: 500 basis points.
constexpr std::int64_t kTaxRate = 500;  // 5 %

// Forwards every read to the SQLite repository and holds back the one write a
// service asks for, so a test can replay it later, as a terminal whose page
// is out of date would.
class HeldWrite final : public InvoiceRepository {
public:
    // Reads go to real, so a service checks and prices against the live rows. The held write never
    // refers to real, so it can be replayed on any repository.
    explicit HeldWrite(InvoiceRepository& real) : real_(real) {}

    using Write = std::function<Result<std::int64_t>(InvoiceRepository&)>;
    // Only the last write a service asked for is kept. It stays empty until a service makes one,
    // which held() checks.
    Write write;

    Result<std::optional<Invoice>> get_invoice(std::int64_t id) override { return real_.get_invoice(id); }
    Result<std::vector<InvoiceLine>> list_invoice_items(std::int64_t id) override {
        return real_.list_invoice_items(id);
    }
    Result<InvoiceSettlement> get_invoice_settlement(std::int64_t id) override {
        return real_.get_invoice_settlement(id);
    }
    // Each write override captures its arguments by copy ([=]) into write and reports success
    // without touching the database. The 0 stands in for the new id a real write would return.
    Result<std::int64_t> create_draft_invoice(const NewInvoice& draft, const InvoiceTotals& totals) override {
        write = [=](InvoiceRepository& r) { return r.create_draft_invoice(draft, totals); };
        return 0;
    }
    Result<void> update_draft_invoice(std::int64_t id, const NewInvoice& draft, const InvoiceTotals& totals) override {
        // done turns a void result into 0, so every held write has the one Write type.
        write = [=](InvoiceRepository& r) { return done(r.update_draft_invoice(id, draft, totals)); };
        return {};
    }
    Result<void> delete_draft_invoice(std::int64_t id) override {
        write = [=](InvoiceRepository& r) { return done(r.delete_draft_invoice(id)); };
        return {};
    }
    Result<void> send_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& lines, const std::vector<StockLine>& stock) override {
        write = [=](InvoiceRepository& r) { return done(r.send_invoice(priced, entry, lines, stock)); };
        return {};
    }
    Result<void> void_invoice(const PricedInvoice& priced, const JournalEntry& entry,
                              const std::vector<JournalLine>& lines, const std::vector<StockLine>& stock) override {
        write = [=](InvoiceRepository& r) { return done(r.void_invoice(priced, entry, lines, stock)); };
        return {};
    }
    Result<std::int64_t> record_payment(const NewPayment& payment, const JournalEntry& entry,
                                        const std::vector<JournalLine>& lines,
                                        std::optional<std::int64_t> notification) override {
        // The notification id is held as well. A replay can therefore name a notification that has
        // been matched in the meantime.
        write = [=](InvoiceRepository& r) { return r.record_payment(payment, entry, lines, notification); };
        return 0;
    }
    Result<std::int64_t> record_credit_note(const NewCreditNoteInput& note, std::int64_t credited,
                                            const PricedInvoice& priced, const JournalEntry& entry,
                                            const std::vector<JournalLine>& lines,
                                            const std::vector<StockLine>& stock) override {
        write = [=](InvoiceRepository& r) { return r.record_credit_note(note, credited, priced, entry, lines, stock); };
        return 0;
    }
    Result<Page<InvoiceSummary>> get_invoice_page(const PageRequest& request) override {
        return real_.get_invoice_page(request);
    }
    Result<std::optional<InvoiceDetail>> get_invoice_detail(std::int64_t id) override {
        return real_.get_invoice_detail(id);
    }
    Result<std::vector<ArAgingRow>> get_ar_aging(std::string_view as_of) override { return real_.get_ar_aging(as_of); }
    Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(std::int64_t id,
                                                                               std::int64_t balance) override {
        return real_.get_invoice_payment_candidates(id, balance);
    }

private:
    // An error passes through unchanged; success becomes 0.
    static Result<std::int64_t> done(Result<void> result) {
        if (!result) return std::unexpected(result.error());
        return 0;
    }
    InvoiceRepository& real_;
};

// Only these five fields are set. The others keep InvoiceLine's default values, so cost, credited
// quantity and tax are left for the service or the database to fill.
InvoiceLine line_of(std::optional<std::int64_t> product_id, std::string description, std::int64_t qty,
                    std::int64_t unit_price_cents, FulfillmentLocation location = kStore) {
    InvoiceLine line;
    line.description = std::move(description);
    line.qty = qty;
    line.unit_price_cents = unit_price_cents;
    line.product_id = product_id;
    line.fulfillment_location = location;
    return line;
}

class InvoiceRepoTest : public ::testing::Test {
protected:
    // The accounts are created first, so their ids exist before the service inputs below name
    // them.
    void SetUp() override {
        ar_ = db_.add_account("Receivable", "asset");
        revenue_ = db_.add_account("Sales", "income");
        discount_ = db_.add_account("Discounts", "expense");
        tax_ = db_.add_account("Tax Payable", "liability");
        cogs_ = db_.add_account("Cost of goods", "expense");
        inventory_ = db_.add_account("Inventory", "asset");
        cash_ = db_.add_account("Cash", "asset");
        mobile_ = db_.add_account("Mobile money", "asset");
        // Widget: taxable, in the store. Gadget: untaxed, in the warehouse.
        widget_ = product("Widget", 10000, 6000, 10, 0, true);
        gadget_ = product("Gadget", 4000, 1500, 0, 5, false);
        amina_ = customer("Amina Hassan", "061-555 0101");
    }

    std::int64_t product(const std::string& name, std::int64_t price, std::int64_t cost, std::int64_t store,
                         std::int64_t warehouse, bool taxable) {
        db_.exec(
            fmt::format("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty, "
                        "is_taxable) VALUES ('{}', {}, {}, {}, {}, {})",
                        name, price, cost, store, warehouse, taxable ? 1 : 0));
        // MAX(id) is taken as the row just inserted, which holds because each case runs on its own
        // fresh database.
        return db_.int_of("SELECT MAX(id) FROM products");
    }
    // Back to the stock SetUp gave.
    void restock() {
        // Resets the store and warehouse quantities only. Movements, entries and invoices from
        // earlier steps stay.
        db_.exec(fmt::format("UPDATE products SET stock_qty = 10, warehouse_qty = 0 WHERE id = {}", widget_));
        db_.exec(fmt::format("UPDATE products SET stock_qty = 0, warehouse_qty = 5 WHERE id = {}", gadget_));
    }
    std::int64_t customer(const std::string& name, const std::string& phone, std::int64_t balance = 0) {
        // Values are pasted into the SQL as text, so a name or phone passed here must not contain
        // a single quote.
        db_.exec(fmt::format("INSERT INTO customers (name, phone, balance_cents) VALUES ('{}', '{}', {})", name, phone,
                             balance));
        return db_.int_of("SELECT MAX(id) FROM customers");
    }

    // The mixed draft: two widgets from the store, a gadget from the
    // warehouse and a free-text delivery line, 10 % off, 5 % tax.
    //   subtotal 20000 + 4000 + 1000 = 25000; discount shares 2000, 400, 100
    //   tax (20000 − 2000) × 5 % = 900, gadget untaxed, (1000 − 100) × 5 % = 45
    //   total 25000 − 2500 + 945 = 23445
    NewInvoice mixed_draft(std::int64_t customer_id) const {
        // The fields are customer, invoice date, due date, currency, a discount of 2500 (10 % of
        // 25000), and the lines. The delivery line has no product.
        return NewInvoice{customer_id,
                          "2024-03-01",
                          "2024-03-31",
                          Currency::USD,
                          2500,
                          {line_of(widget_, "Widget", 2, 10000), line_of(gadget_, "Gadget", 1, 4000, kWarehouse),
                           line_of(std::nullopt, "Delivery", 1, 1000)}};
    }

    std::int64_t draft(const NewInvoice& invoice, std::int64_t tax_rate_bps = kTaxRate) {
        // The service validates and prices the draft before the repository stores it. Any refusal
        // throws, so a failed setup stops the test rather than passing an id of an unmade invoice.
        auto id = invoice_service::create_draft_invoice(repo_, products_, invoice, tax_rate_bps);
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    SendInvoiceInput send_input(std::int64_t id) const {
        // Fixed dates (sent 2024-03-02, voided 2024-03-05) and the fixture's account ids. The tax
        // account is passed separately by send and void_.
        return {id, "2024-03-02", ar_, revenue_, cogs_, inventory_, owner_id, discount_};
    }
    VoidInvoiceInput void_input(std::int64_t id) const {
        return {id, "2024-03-05", ar_, revenue_, discount_, cogs_, inventory_, owner_id};
    }
    RecordPaymentInput payment_input(std::int64_t id, std::int64_t amount, PaymentMethod method = PaymentMethod::Cash,
                                     std::optional<std::int64_t> notification = std::nullopt) const {
        // A cash payment goes to the cash account with no reference. Any other method goes to the
        // mobile money account with the reference "MM-77".
        return {id,       "2024-03-10",
                amount,   Currency::USD,
                method,   method == PaymentMethod::Cash ? std::nullopt : std::optional<std::string>("MM-77"),
                ar_,      method == PaymentMethod::Cash ? cash_ : mobile_,
                owner_id, notification};
    }
    NewCreditNoteInput credit_input(std::int64_t id, std::vector<CreditNoteLineItemInput> items) const {
        return {id, std::move(items), "damaged", "2024-03-12", ar_, revenue_, discount_, cogs_, inventory_, owner_id};
    }

    Result<std::int64_t> send(std::int64_t id) {
        // On success it returns the invoice id, so the call has the Result<std::int64_t> shape
        // used by the step and refusal tables.
        auto sent = invoice_service::send_invoice(repo_, products_, send_input(id), tax_);
        if (!sent) return std::unexpected(sent.error());
        return id;
    }
    Result<std::int64_t> void_(std::int64_t id) {
        auto voided = invoice_service::void_invoice(repo_, products_, void_input(id), tax_);
        if (!voided) return std::unexpected(voided.error());
        return id;
    }
    Result<std::int64_t> pay(std::int64_t id, std::int64_t amount, PaymentMethod method = PaymentMethod::Cash,
                             std::optional<std::int64_t> notification = std::nullopt) {
        // Returns the new payment's id.
        return invoice_service::record_payment(repo_, payment_input(id, amount, method, notification));
    }
    Result<std::int64_t> credit(std::int64_t id, std::vector<CreditNoteLineItemInput> items) {
        return invoice_service::record_credit_note(repo_, credit_input(id, std::move(items)), tax_);
    }
    std::int64_t sent_mixed_invoice() {
        const auto id = draft(mixed_draft(amina_));
        // Throws on a refused send, so callers get a sent invoice's id directly.
        if (auto sent = send(id); !sent) throw std::runtime_error(sent.error().message);
        return id;
    }

    // The write a service would make now, to be replayed later.
    HeldWrite::Write held(const std::function<void(HeldWrite&)>& service_call) {
        // The holder stands in for repo_ only while service_call runs. The returned write holds
        // its own copies of the arguments and takes the repository to write to when it is called.
        // It can be replayed on repo_ or on another InvoiceRepo, as the two-terminal test does.
        HeldWrite holder(repo_);
        service_call(holder);
        if (!holder.write) throw std::runtime_error("the service made no write");
        return holder.write;
    }

    std::vector<std::int64_t> line_ids(std::int64_t invoice_id) {
        std::vector<std::int64_t> ids;
        for (const auto& row :
             db_.rows(fmt::format("SELECT id FROM invoice_items WHERE invoice_id = {} ORDER BY id", invoice_id))) {
            ids.push_back(std::stoll(row));
        }
        return ids;
    }
    std::string stock() {
        // One row of four numbers, "widget store|widget warehouse|gadget store|gadget warehouse",
        // for example "10|0|0|5" after SetUp.
        return db_
            .rows(fmt::format("SELECT (SELECT stock_qty || '|' || warehouse_qty FROM products WHERE id = {}) || "
                              "'|' || (SELECT stock_qty || '|' || warehouse_qty FROM products WHERE id = {})",
                              widget_, gadget_))
            .at(0);
    }
    std::int64_t balance(std::int64_t customer_id) {
        return db_.int_of(fmt::format("SELECT balance_cents FROM customers WHERE id = {}", customer_id));
    }
    std::string status(std::int64_t invoice_id) {
        return db_.rows(fmt::format("SELECT status FROM invoices WHERE id = {}", invoice_id)).at(0);
    }
    std::int64_t aging_total(std::int64_t customer_id) {
        // Aging is taken as of 2024-03-20. A customer absent from the rows counts as owing 0.
        auto rows = repo_.get_ar_aging("2024-03-20");
        if (!rows) throw std::runtime_error(rows.error().message);
        for (const auto& row : *rows) {
            if (row.customer_id == customer_id) return row.total_cents;
        }
        return 0;
    }

    // db_ is declared before repo_ and products_, so it is built first; both of them take its
    // shared connection and clock.
    testing::TradingDatabase db_;
    InvoiceRepo repo_{db_.shared, db_.clock};
    ProductRepo products_{db_.shared, db_.clock};
    std::int64_t ar_ = 0, revenue_ = 0, discount_ = 0, tax_ = 0, cogs_ = 0, inventory_ = 0, cash_ = 0, mobile_ = 0;
    std::int64_t widget_ = 0, gadget_ = 0, amina_ = 0;
};

// ---- One invoice through its life ----

// Each step: what it runs, the entry it posts ("memo|source|source id" and
// its lines "account|debit|credit"), the stock afterwards ("widget store|
// widget warehouse|gadget store|gadget warehouse"), the movements it adds,
// and the customer's balance, the invoice's status and its open amount.
struct LifeStep {
    std::string name{};
    // run returns the step's id or its error. An empty entry means the step must post nothing, and
    // empty movements means it must move no stock.
    std::function<Result<std::int64_t>()> run{};
    std::string entry{};
    Rows lines{};
    std::string stock{};
    Rows movements{};
    std::int64_t balance = 0;
    std::string status{};
    std::int64_t open_cents = 0;
};

TEST_F(InvoiceRepoTest, AnInvoiceFromDraftToPaidKeepsLedgerStockAndBalanceInStep) {
    // The first invoice on a fresh database gets id 1, so every step can name it before it exists.
    const std::int64_t id = 1;
    // Filled in after the draft step runs. The credit step's lambda captures it by reference, so
    // it reads the value at run time, not when steps is built.
    std::int64_t widget_line = 0;
    // Sending: debits 23445 + 2500 + 13500 and credits 25000 + 945 + 13500 both come to 39445.
    // Cost of goods is 2 × 6000 + 1500 from the products' costs. Stock drops by two store widgets
    // and one warehouse gadget. The payment leaves 23445 − 10000 = 13445 open, and the credit note
    // leaves 13445 − 9450 = 3995.
    const std::vector<LifeStep> steps = {
        {.name = "draft",
         .run = [&] { return Result<std::int64_t>(draft(mixed_draft(amina_))); },
         .stock = "10|0|0|5",
         .status = "draft"},
        {.name = "send",
         .run = [&] { return send(id); },
         .entry = "Invoice #1 sent|invoice|1",
         .lines = {"Receivable|23445|0", "Sales|0|25000", "Tax Payable|0|945", "Discounts|2500|0",
                   "Cost of goods|13500|0", "Inventory|0|13500"},
         .stock = "8|0|0|4",
         .movements = {"Widget|-2|invoice|store|invoice|1", "Gadget|-1|invoice|warehouse|invoice|1"},
         .balance = 23445,
         .status = "sent",
         .open_cents = 23445},
        {.name = "part payment in cash",
         .run = [&] { return pay(id, 10000); },
         .entry = "Payment for invoice #1|payment|1",
         .lines = {"Cash|10000|0", "Receivable|0|10000"},
         .stock = "8|0|0|4",
         .balance = 13445,
         .status = "sent",
         .open_cents = 13445},
        // One of the two widgets: gross 10000, half its 2000 discount share,
        // half its 900 tax, its captured cost 6000: 10000 − 1000 + 450 = 9450.
        {.name = "credit note for one widget",
         .run = [&] { return credit(id, {{widget_line, 1}}); },
         .entry = "Credit note against invoice #1|invoice|1",
         .lines = {"Receivable|0|9450", "Sales|10000|0", "Tax Payable|450|0", "Discounts|0|1000",
                   "Cost of goods|0|6000", "Inventory|6000|0"},
         .stock = "9|0|0|4",
         .movements = {"Widget|1|correction|store|invoice|1"},
         .balance = 3995,
         .status = "sent",
         .open_cents = 3995},
        // 10000 + 3995 paid and 9450 credited reach the total of 23445.
        {.name = "final payment by mobile money",
         .run = [&] { return pay(id, 3995, PaymentMethod::MobileMoney); },
         .entry = "Payment for invoice #1|payment|2",
         .lines = {"Mobile money|3995|0", "Receivable|0|3995"},
         .stock = "9|0|0|4",
         .balance = 0,
         .status = "paid",
         .open_cents = 0},
    };

    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Both ids are read before the step, so only rows the step adds are compared. COALESCE
        // gives 0 on an empty table.
        const auto last_entry = db_.int_of("SELECT COALESCE(MAX(id), 0) FROM journal_entries");
        const auto last_movement = db_.int_of("SELECT COALESCE(MAX(id), 0) FROM stock_movements");

        auto ran = step.run();
        ASSERT_TRUE(ran) << ran.error().display();
        // After the draft step, the invoice's first line is the widget line that the credit step
        // credits.
        if (step.name == "draft") widget_line = line_ids(id).at(0);

        const auto entries = db_.rows(fmt::format(
            "SELECT memo || '|' || source_type || '|' || source_id FROM journal_entries WHERE id > {}", last_entry));
        if (step.entry.empty()) {
            EXPECT_TRUE(entries.empty());
        } else {
            EXPECT_EQ(entries, Rows{step.entry});
            // The lines of every entry after last_entry, in insertion order, as
            // "account|debit|credit".
            EXPECT_EQ(db_.rows(fmt::format("SELECT a.name, jl.debit_cents, jl.credit_cents FROM journal_lines jl "
                                           "JOIN accounts a ON a.id = jl.account_id WHERE jl.entry_id > {} "
                                           "ORDER BY jl.id",
                                           last_entry)),
                      step.lines);
        }
        EXPECT_EQ(stock(), step.stock);
        EXPECT_EQ(db_.rows(fmt::format("SELECT p.name, m.qty_change, m.reason, m.location, m.reference_type, "
                                       "m.reference_id FROM stock_movements m JOIN products p ON p.id = m.product_id "
                                       "WHERE m.id > {} ORDER BY m.id",
                                       last_movement)),
                  step.movements);
        EXPECT_EQ(balance(amina_), step.balance);
        EXPECT_EQ(status(id), step.status);
        // The aging total must follow the same open amount as the balance and the detail.
        EXPECT_EQ(aging_total(amina_), step.open_cents);
        // Once posted, the detail and the list row ask for what the
        // receivable still holds: the total less paid less credited.
        if (step.status != "draft") {
            auto detail = repo_.get_invoice_detail(id);
            ASSERT_TRUE(detail && *detail);
            const auto& d = **detail;
            EXPECT_EQ(d.total_cents - d.amount_paid_cents - d.amount_credited_cents, step.open_cents);
            // Page 1 of 20, with no search, filters, sort or dates.
            auto page = repo_.get_invoice_page(PageRequest{1, 20, {}, {}, {}, {}, {}, {}});
            ASSERT_TRUE(page && page->items.size() == 1);
            const auto& row = page->items[0];
            EXPECT_EQ(row.total_cents - row.amount_paid_cents - row.amount_credited_cents, step.open_cents);
        }
    }

    // What the screens read back at the end.
    EXPECT_EQ(db_.rows("SELECT description, cost_cents, credited_qty, tax_cents FROM invoice_items ORDER BY id"),
              (Rows{"Widget|6000|1|900", "Gadget|1500|0|0", "Delivery|NULL|0|45"}));
    // The invoice keeps entry 1, the one posted when it was sent.
    EXPECT_EQ(db_.rows("SELECT journal_entry_id FROM invoices"), Rows{"1"});
    // The payments link to entries 2 and 4; entry 3 belongs to the credit note between them.
    EXPECT_EQ(db_.rows("SELECT id, journal_entry_id, is_reconciled FROM payments ORDER BY id"),
              (Rows{"1|2|0", "2|4|0"}));
    auto detail = repo_.get_invoice_detail(id);
    ASSERT_TRUE(detail && *detail);
    EXPECT_EQ((*detail)->amount_paid_cents, 13995);
    EXPECT_EQ((*detail)->amount_credited_cents, 9450);
    EXPECT_EQ((*detail)->status, InvoiceStatus::Paid);
    ASSERT_EQ((*detail)->credit_notes.size(), 1u);
    EXPECT_EQ((*detail)->credit_notes[0].journal_entry_id, 3);
    EXPECT_EQ((*detail)->credit_notes[0].items, (std::vector<CreditNoteItem>{{widget_, "Widget", "Widget", 1}}));
    // The settlement's first two fields are the paid and credited totals, 13995 and 9450.
    auto settled = repo_.get_invoice_settlement(id);
    ASSERT_TRUE(settled);
    EXPECT_EQ(*settled, (InvoiceSettlement{13995, 9450, 2, 1}));
}

TEST_F(InvoiceRepoTest, VoidingASentInvoicePutsEverythingBack) {
    const auto id = sent_mixed_invoice();
    // Read now so the void can be shown to leave the invoice linked to its sending entry.
    const auto sending_entry = db_.int_of("SELECT journal_entry_id FROM invoices");

    ASSERT_EQ(outcome_text(void_(id)), "ok");

    EXPECT_EQ(stock(), "10|0|0|5");
    // Each quantity sent comes back as a correction to the place it left: 2 widgets to the store
    // and 1 gadget to the warehouse.
    EXPECT_EQ(db_.rows("SELECT product_id, qty_change, reason, location, reference_type, reference_id FROM "
                       "stock_movements WHERE reason = 'correction' ORDER BY id"),
              (Rows{fmt::format("{}|2|correction|store|invoice|{}", widget_, id),
                    fmt::format("{}|1|correction|warehouse|invoice|{}", gadget_, id)}));
    EXPECT_EQ(db_.rows("SELECT memo, source_type, source_id FROM journal_entries ORDER BY id DESC LIMIT 1"),
              Rows{"Void invoice #1|invoice|1"});
    // The void posts the sending entry's lines with debit and credit swapped, in the same account
    // order.
    EXPECT_EQ(db_.rows("SELECT a.name, jl.debit_cents, jl.credit_cents FROM journal_lines jl JOIN accounts a ON "
                       "a.id = jl.account_id WHERE jl.entry_id = (SELECT MAX(id) FROM journal_entries) ORDER BY jl.id"),
              (Rows{"Receivable|0|23445", "Sales|25000|0", "Tax Payable|945|0", "Discounts|0|2500",
                    "Cost of goods|0|13500", "Inventory|13500|0"}));
    EXPECT_EQ(status(id), "void");
    EXPECT_EQ(balance(amina_), 0);
    // The invoice still points at its sending entry, not at the void's entry.
    EXPECT_EQ(db_.int_of("SELECT journal_entry_id FROM invoices"), sending_entry);
}

TEST_F(InvoiceRepoTest, SendingWithoutProductLinesPostsTheEntryAndMovesNoStock) {
    // 3 × 2000 = 6000 and 5 % tax of 300 make a total of 6300. With no product and no discount, no
    // cost, inventory or discount lines are posted.
    const auto id = draft(NewInvoice{
        amina_, "2024-03-01", std::nullopt, Currency::USD, 0, {line_of(std::nullopt, "Consulting", 3, 2000)}});
    ASSERT_EQ(outcome_text(send(id)), "ok");
    EXPECT_EQ(stock(), "10|0|0|5");
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM stock_movements"), 0);
    EXPECT_EQ(db_.rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"),
              (Rows{fmt::format("{}|6300|0", ar_), fmt::format("{}|0|6000", revenue_), fmt::format("{}|0|300", tax_)}));
    EXPECT_EQ(status(id), "sent");
    EXPECT_EQ(balance(amina_), 6300);
}

TEST_F(InvoiceRepoTest, PaymentsSettleTheInvoiceOnceTheyReachItsTotal) {
    struct Case {
        std::string name;
        std::vector<std::int64_t> payments;
        std::string status;
        std::int64_t balance;
    };
    // The invoice: one free-text line of 10000, no tax.
    const std::vector<Case> cases = {
        {"40 then 60", {4000, 6000}, "paid", 0},
        {"40 only", {4000}, "sent", 6000},
        {"overpaid by 20", {12000}, "paid", -2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new customer per case keeps each balance separate. The draft is priced at a tax rate
        // of 0 and sent with no tax account.
        const auto who = customer("Payer " + c.name, "0700");
        const auto id = draft(
            NewInvoice{who, "2024-03-01", std::nullopt, Currency::USD, 0, {line_of(std::nullopt, "Service", 1, 10000)}},
            0);
        ASSERT_EQ(outcome_text(invoice_service::send_invoice(repo_, products_, send_input(id), std::nullopt)), "ok");
        for (auto amount : c.payments) ASSERT_EQ(outcome_text(pay(id, amount)), "ok");
        // The invoice is paid once its payments reach 10000. A payment of 12000 also settles it,
        // and leaves the customer 2000 in credit, stored as a negative balance.
        EXPECT_EQ(status(id), c.status);
        EXPECT_EQ(balance(who), c.balance);
    }
}

TEST_F(InvoiceRepoTest, APaymentMatchedToANotificationReconcilesAndMarksIt) {
    const auto id = sent_mixed_invoice();
    db_.exec(
        "INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, idempotency_key) "
        "VALUES (5000, '0615550101', '2024-03-10 09:00', 'key-1')");
    const auto notification = db_.int_of("SELECT MAX(id) FROM sms_payment_notifications");

    // Naming the notification makes this one write also reconcile the payment and record the
    // match.
    auto payment = pay(id, 5000, PaymentMethod::Cash, notification);
    ASSERT_TRUE(payment) << payment.error().display();

    // The payment is reconciled and linked to entry 2, the first entry after the sending entry.
    EXPECT_EQ(db_.rows(fmt::format("SELECT is_reconciled, journal_entry_id FROM payments WHERE id = {}", *payment)),
              Rows{"1|2"});
    EXPECT_EQ(db_.rows("SELECT source_type, source_id FROM journal_entries WHERE id = 2"),
              Rows{fmt::format("payment|{}", *payment)});
    // The notification now points at the payment as an invoice payment, with no sale.
    EXPECT_EQ(db_.rows(fmt::format("SELECT matched_type, matched_id, matched_sale_id FROM sms_payment_notifications "
                                   "WHERE id = {}",
                                   notification)),
              Rows{fmt::format("invoice_payment|{}|NULL", *payment)});
}

TEST_F(InvoiceRepoTest, CreditNotesOnOneLineAddUpToItsQuantity) {
    // Five widgets; credited 2, then 4 is refused, then 3 takes the rest.
    const auto id = draft(NewInvoice{amina_,
                                     "2024-03-01",
                                     std::nullopt,
                                     Currency::USD,
                                     0,
                                     {line_of(widget_, "Widget", 5, 10000), line_of(std::nullopt, "Fitting", 1, 500)}});
    ASSERT_EQ(outcome_text(send(id)), "ok");
    const auto widget_line = line_ids(id).at(0);
    const auto fitting_line = line_ids(id).at(1);

    ASSERT_EQ(outcome_text(credit(id, {{widget_line, 2}})), "ok");
    EXPECT_EQ(db_.int_of(fmt::format("SELECT credited_qty FROM invoice_items WHERE id = {}", widget_line)), 2);

    // Priced as the service would now; the repository's own count refuses it.
    const auto before = db_.snapshot();
    // Priced from the repository as it stands now, with 2 widgets already credited.
    const auto priced = PricedInvoice{**repo_.get_invoice(id), *repo_.list_invoice_items(id)};
    auto entry = JournalEntry{
        std::nullopt, "2024-03-12", "Credit note against invoice #1", Currency::USD, JournalSourceType::Invoice,
        id,           owner_id};
    // The amounts passed are made up for this call: 42000 credited to the receivable and debited
    // to sales, and 4 widgets back to the store. The refusal comes from the repository's own count
    // of credited quantity, 5 − 2 = 3 remaining.
    auto too_many =
        repo_.record_credit_note(credit_input(id, {{widget_line, 4}}), 42000, priced, entry,
                                 {credit_line(ar_, 42000), debit_line(revenue_, 42000)}, {{widget_, 4, kStore}});
    EXPECT_EQ(outcome_text(too_many),
              fmt::format("invalid input: cannot credit 4 of invoice item {} — only 3 remaining", widget_line));
    // The refused note changed no table.
    EXPECT_EQ(db_.snapshot(), before);

    ASSERT_EQ(outcome_text(credit(id, {{widget_line, 3}})), "ok");
    // 2 + 3 = 5, the whole line.
    EXPECT_EQ(db_.int_of(fmt::format("SELECT credited_qty FROM invoice_items WHERE id = {}", widget_line)), 5);

    // A free-text line is credited without moving stock.
    const auto movements = db_.int_of("SELECT COUNT(*) FROM stock_movements");
    ASSERT_EQ(outcome_text(credit(id, {{fitting_line, 1}})), "ok");
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM stock_movements"), movements);
    // One credit-note item per note: 2 widgets, 3 widgets and 1 fitting.
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM credit_note_items"), 3);
    // All five widgets are back in the store: 10 − 5 + 2 + 3 = 10.
    EXPECT_EQ(stock(), "10|0|0|5");
    // 50500 + 2525 tax sent, all of it credited back: nothing owed, and the
    // credited amounts settled the invoice.
    EXPECT_EQ(balance(amina_), 0);
    EXPECT_EQ(status(id), "paid");
}

// ---- Refusals and failures leave every table as it was ----

// Each case brings the database to its state and returns the call that must
// be refused; the outcome may name {invoice}, {line} (the invoice's first
// line), {notification} and {widget}.
struct Refusal {
    std::string name;
    // arrange runs first, builds the state and returns the call to refuse. The loop takes its
    // snapshot between the two, so only the refused call is judged.
    std::function<std::function<Result<std::int64_t>()>()> arrange;
    std::string outcome;
};

TEST_F(InvoiceRepoTest, EveryRefusedOrFailingWriteChangesNothing) {
    using Call = std::function<Result<std::int64_t>()>;
    // Set by fresh_draft and fresh_sent. The loop reads it to fill {invoice} and {line}.
    std::int64_t invoice_id = 0;
    // Set only by the matched-notification case; it stays 0 otherwise.
    std::int64_t notification = 0;
    const auto fresh_draft = [&] { return invoice_id = draft(mixed_draft(amina_)); };
    const auto fresh_sent = [&] { return invoice_id = sent_mixed_invoice(); };
    // Wraps a held write as a Call that writes to repo_.
    const auto replay = [this](HeldWrite::Write write) { return Call([this, write] { return write(repo_); }); };
    // The invoice and its lines as stored now, as a service would price them. The invoice must
    // exist.
    const auto priced_now = [this](std::int64_t id) {
        return PricedInvoice{**repo_.get_invoice(id), *repo_.list_invoice_items(id)};
    };
    // A payment entry for direct repository calls, with a source id of 0.
    const auto payment_entry = [](std::int64_t id) {
        return JournalEntry{std::nullopt,
                            "2024-03-10",
                            fmt::format("Payment for invoice #{}", id),
                            Currency::USD,
                            JournalSourceType::Payment,
                            0,
                            owner_id};
    };
    // The service's own result is dropped; only the write it asked for matters.
    const auto held_send = [&](std::int64_t id) {
        return held([&](HeldWrite& h) { (void)invoice_service::send_invoice(h, products_, send_input(id), tax_); });
    };
    const auto held_void = [&](std::int64_t id) {
        return held([&](HeldWrite& h) { (void)invoice_service::void_invoice(h, products_, void_input(id), tax_); });
    };
    // Always a mobile money payment of 1000, optionally naming a notification.
    const auto held_payment = [&](std::int64_t id, std::optional<std::int64_t> notified = std::nullopt) {
        return held([&](HeldWrite& h) {
            (void)invoice_service::record_payment(h, payment_input(id, 1000, PaymentMethod::MobileMoney, notified));
        });
    };
    // Credits one unit of the invoice's first line, which is the widget line on the mixed draft.
    const auto held_credit = [&](std::int64_t id) {
        return held([&](HeldWrite& h) {
            (void)invoice_service::record_credit_note(h, credit_input(id, {{line_ids(id).at(0), 1}}), tax_);
        });
    };
    const std::string not_a_draft =
        "invalid input: this invoice is no longer a draft — it may have been sent since this page loaded";
    const std::string not_sent =
        "invalid input: this invoice is no longer sent — it may have already been paid or voided since this page "
        "loaded";
    const std::string settled =
        "invalid input: invoice {invoice} has had a payment or a credit note recorded since this page loaded";
    const auto not_payable = [](const std::string& stored) {
        return fmt::format(
            "invalid input: invoice is no longer open for payment (currently '{}') — it may have "
            "changed since this page loaded",
            stored);
    };

    const std::vector<Refusal> cases = {
        {"a second send",
         [&] {
             // The send is held before the real send, so the replay still expects a draft the
             // invoice no longer is.
             auto stale = held_send(fresh_draft());
             (void)send(invoice_id);
             return replay(stale);
         },
         not_a_draft},
        {"a send priced before the draft was edited",
         [&] {
             // The draft is edited to three widgets after the send was priced, so the held amounts
             // no longer match the stored lines.
             auto stale = held_send(fresh_draft());
             auto edited = mixed_draft(amina_);
             edited.lines[0].qty = 3;
             (void)invoice_service::update_draft_invoice(repo_, products_, invoice_id, edited, kTaxRate);
             return replay(stale);
         },
         "invalid input: this invoice's lines or amounts have changed since this page loaded"},
        {"two store lines of one product beyond its stock",
         [&] {
             // 6 + 6 = 12 widgets from a store holding 10, though each line alone would fit.
             invoice_id =
                 draft(NewInvoice{amina_,
                                  "2024-03-01",
                                  std::nullopt,
                                  Currency::USD,
                                  0,
                                  {line_of(widget_, "Widget", 6, 10000), line_of(widget_, "Widget", 6, 10000)}});
             return Call([&] { return send(invoice_id); });
         },
         "invalid input: insufficient stock_qty for product {widget}"},
        {"a send whose stock lines are not the invoice's",
         [&] {
             fresh_draft();
             return Call([&]() -> Result<std::int64_t> {
                 // A direct call with one store widget, where the draft needs two store widgets
                 // and one warehouse gadget.
                 auto done = repo_.send_invoice(priced_now(invoice_id), JournalEntry{}, two_lines(ar_, revenue_, 23445),
                                                {{widget_, 1, kStore}});
                 if (!done) return std::unexpected(done.error());
                 return 0;
             });
         },
         "invalid input: the stock changes do not match the invoice's lines"},
        {"a void after a part payment",
         [&] {
             auto stale = held_void(fresh_sent());
             (void)pay(invoice_id, 1000);
             return replay(stale);
         },
         settled},
        {"a void after a credit note",
         [&] {
             auto stale = held_void(fresh_sent());
             (void)credit(invoice_id, {{line_ids(invoice_id).at(2), 1}});
             return replay(stale);
         },
         settled},
        {"a void after the invoice was paid",
         [&] {
             // Paying the whole 23445 makes the invoice paid, so the void is refused as no longer
             // sent rather than as settled.
             auto stale = held_void(fresh_sent());
             (void)pay(invoice_id, 23445);
             return replay(stale);
         },
         not_sent},
        {"a second void",
         [&] {
             auto stale = held_void(fresh_sent());
             (void)void_(invoice_id);
             return replay(stale);
         },
         not_sent},
        {"a payment against a draft",
         [&] {
             fresh_draft();
             return Call([&] {
                 // Called on the repository directly, so the draft status is refused by the
                 // repository itself rather than by the service.
                 return repo_.record_payment(
                     NewPayment{invoice_id, "2024-03-10", 1000, Currency::USD, PaymentMethod::Cash, {}},
                     payment_entry(invoice_id), two_lines(cash_, ar_, 1000), std::nullopt);
             });
         },
         not_payable("draft")},
        {"a payment after the invoice was voided",
         [&] {
             auto stale = held_payment(fresh_sent());
             (void)void_(invoice_id);
             return replay(stale);
         },
         not_payable("void")},
        {"a payment after the invoice was paid",
         [&] {
             auto stale = held_payment(fresh_sent());
             (void)pay(invoice_id, 23445);
             return replay(stale);
         },
         not_payable("paid")},
        {"a payment in another currency",
         [&] {
             fresh_sent();
             return Call([&] {
                 // An SOS payment against a USD invoice.
                 return repo_.record_payment(
                     NewPayment{invoice_id, "2024-03-10", 1000, Currency::SOS, PaymentMethod::Cash, {}},
                     payment_entry(invoice_id), two_lines(cash_, ar_, 1000), std::nullopt);
             });
         },
         "currency mismatch between amounts"},
        {"a payment naming a notification matched meanwhile",
         [&] {
             fresh_sent();
             // The key adds the count of existing notifications, so each case inserts a key no
             // earlier case used.
             db_.exec(
                 "INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, "
                 "idempotency_key) VALUES (1000, '0615550101', 't', 'key-' || (SELECT COUNT(*) FROM "
                 "sms_payment_notifications))");
             notification = db_.int_of("SELECT MAX(id) FROM sms_payment_notifications");
             auto stale = held_payment(invoice_id, notification);
             // Matched to a sale after the payment was priced, which is what the replay must
             // detect.
             db_.exec(
                 fmt::format("UPDATE sms_payment_notifications SET matched_type = 'sale', matched_id = 7 "
                             "WHERE id = {}",
                             notification));
             return replay(stale);
         },
         "invalid input: notification {notification} has already been matched to something"},
        {"a payment naming no notification", [&] { return replay(held_payment(fresh_sent(), 99999)); },
         "repository: Query returned no rows"},
        {"a credit note after the invoice was voided",
         [&] {
             auto stale = held_credit(fresh_sent());
             (void)void_(invoice_id);
             return replay(stale);
         },
         "invalid input: invoice is no longer in a creditable state (currently 'void') — it may have changed since "
         "this page loaded"},
        {"a credit note priced before the line was credited",
         [&] {
             // One widget of two is still uncredited, yet the replay is refused because the line's
             // credited quantity changed after pricing.
             auto stale = held_credit(fresh_sent());
             (void)credit(invoice_id, {{line_ids(invoice_id).at(0), 1}});
             return replay(stale);
         },
         "invalid input: invoice item {line} has been credited since this page loaded"},
        {"a credit note whose entry does not open with the receivable",
         [&] {
             fresh_sent();
             return Call([&] {
                 // The entry's lines are in the wrong order: the debit to sales comes before the
                 // credit to the receivable.
                 return repo_.record_credit_note(credit_input(invoice_id, {{line_ids(invoice_id).at(2), 1}}), 945,
                                                 priced_now(invoice_id), JournalEntry{},
                                                 {debit_line(revenue_, 945), credit_line(ar_, 945)}, {});
             });
         },
         "invalid input: a credit note's entry must open with its credit to the receivable account"},
        {"an edit of a sent invoice",
         [&] {
             fresh_sent();
             return Call([&]() -> Result<std::int64_t> {
                 // validate_draft only checks and prices; it writes nothing, so the update below
                 // is the only write.
                 auto totals = invoice_service::validate_draft(products_, mixed_draft(amina_), kTaxRate);
                 auto done = repo_.update_draft_invoice(invoice_id, mixed_draft(amina_), *totals);
                 if (!done) return std::unexpected(done.error());
                 return 0;
             });
         },
         not_a_draft},
        {"the customer's balance failing half-way through a send",
         [&] {
             fresh_draft();
             // fail_on makes that statement fail part way through the send. The snapshot then
             // shows that the send's earlier writes were undone with it.
             db_.fail_on("UPDATE ON customers");
             return Call([&] { return send(invoice_id); });
         },
         "repository: injected failure"},
        {"the paid status failing half-way through the last payment",
         [&] {
             fresh_sent();
             // Only the payment that settles the invoice changes its status. The failure therefore
             // strikes after that payment's own rows are written.
             db_.fail_on("UPDATE OF status ON invoices");
             return Call([&] { return pay(invoice_id, 23445); });
         },
         "repository: injected failure"},
        {"the entry failing half-way through a credit note",
         [&] {
             fresh_sent();
             // Only the line on the inventory account fails, and it is the last line of the credit
             // note's entry.
             db_.fail_on("INSERT ON journal_lines", "NEW.account_id = " + std::to_string(inventory_));
             return Call([&] { return credit(invoice_id, {{line_ids(invoice_id).at(0), 1}}); });
         },
         "repository: injected failure"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restocked so that stock used by an earlier case does not change this case's outcome.
        restock();
        const auto refused = c.arrange();
        const auto before = db_.snapshot();
        // fmt::runtime is needed because outcome is not a compile-time format string; named
        // arguments a case leaves unused are ignored. {line} is looked up only when an invoice was
        // made, since line_ids(...).at(0) would throw when there are no lines.
        const auto expected = fmt::format(fmt::runtime(c.outcome), fmt::arg("invoice", invoice_id),
                                          fmt::arg("notification", notification), fmt::arg("widget", widget_),
                                          fmt::arg("line", invoice_id ? line_ids(invoice_id).at(0) : 0));
        EXPECT_EQ(outcome_text(refused()), expected);
        EXPECT_EQ(db_.snapshot(), before);
        // Clears any injected failure so it does not carry over into the next case.
        db_.clear_failure();
    }
}

// ---- Two terminals ----

TEST_F(InvoiceRepoTest, TwoTerminalsSendingOneInvoiceSendItOnce) {
    // Ten rounds give the race several chances to interleave.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const auto id = draft(mixed_draft(amina_));
        // Both terminals priced the draft before either sent it.
        const auto write =
            held([&](HeldWrite& h) { (void)invoice_service::send_invoice(h, products_, send_input(id), tax_); });
        // Restocked after the hold, so both replays start from full stock.
        restock();
        const auto balance_before = balance(amina_);
        const auto entries_before = db_.int_of("SELECT COUNT(*) FROM journal_entries");

        // Each slot starts as a success of 0 and is overwritten only by its own thread.
        std::vector<Result<std::int64_t>> results(2, Result<std::int64_t>(0));
        // Both threads must arrive before either writes, so the two sends start together.
        std::latch start(2);
        std::vector<std::thread> terminals;
        for (std::size_t i = 0; i < 2; ++i) {
            terminals.emplace_back([&, i] {
                // Each terminal has its own repository over the same shared database and clock.
                InvoiceRepo own(db_.shared, db_.clock);
                start.arrive_and_wait();
                results[i] = write(own);
            });
        }
        for (auto& terminal : terminals) terminal.join();

        // Exactly one of the two sends succeeds.
        ASSERT_EQ(static_cast<int>(results[0].has_value()) + static_cast<int>(results[1].has_value()), 1);
        const auto& refused = results[0] ? results[1] : results[0];
        EXPECT_EQ(outcome_text(refused),
                  "invalid input: this invoice is no longer a draft — it may have been sent since this page loaded");
        // Only one send's effects show: 2 widgets and 1 gadget out, one new entry, one 23445 added
        // to the balance and two movements.
        EXPECT_EQ(stock(), "8|0|0|4");
        EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM journal_entries"), entries_before + 1);
        EXPECT_EQ(balance(amina_), balance_before + 23445);
        EXPECT_EQ(db_.int_of(fmt::format("SELECT COUNT(*) FROM stock_movements WHERE reference_id = {}", id)), 2);
    }
}

// ---- Drafts ----

TEST_F(InvoiceRepoTest, ADraftStoresTheServicesFiguresAndPostsNothing) {
    const auto id = draft(mixed_draft(amina_));
    // The stored figures are the service's: total 23445, discount 2500, tax 945 and rate 500.
    // There is no entry yet.
    EXPECT_EQ(db_.rows("SELECT customer_id, invoice_date, due_date, total_cents, discount_cents, tax_cents, "
                       "tax_rate_bps, currency, status, journal_entry_id FROM invoices"),
              Rows{fmt::format("{}|2024-03-01|2024-03-31|23445|2500|945|500|USD|draft|NULL", amina_)});
    // The discount stays on the header; each line keeps its gross amount.
    EXPECT_EQ(db_.rows("SELECT invoice_id, product_id, description, qty, unit_price_cents, line_total_cents, "
                       "fulfillment_location, cost_cents, credited_qty, tax_cents FROM invoice_items ORDER BY id"),
              (Rows{fmt::format("{}|{}|Widget|2|10000|20000|store|NULL|0|900", id, widget_),
                    fmt::format("{}|{}|Gadget|1|4000|4000|warehouse|NULL|0|0", id, gadget_),
                    fmt::format("{}|NULL|Delivery|1|1000|1000|store|NULL|0|45", id)}));
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM journal_entries"), 0);
    EXPECT_EQ(db_.int_of("SELECT COUNT(*) FROM stock_movements"), 0);
    EXPECT_EQ(balance(amina_), 0);

    // The total is stored as passed, and no due date is NULL.
    auto other = repo_.create_draft_invoice(
        NewInvoice{amina_, "2024-03-02", std::nullopt, Currency::SOS, 0, {line_of(std::nullopt, "Odd", 1, 100)}},
        InvoiceTotals{777, {0}, 0, 0});
    ASSERT_TRUE(other);
    EXPECT_EQ(db_.rows(fmt::format("SELECT total_cents, due_date, currency FROM invoices WHERE id = {}", *other)),
              Rows{"777|NULL|SOS"});
}

TEST_F(InvoiceRepoTest, RefusedDraftWritesLeaveNoRowBehind) {
    struct Case {
        std::string name;
        NewInvoice draft;
        InvoiceTotals totals;
        std::string outcome;
    };
    const auto good = line_of(std::nullopt, "Good", 1, 100);
    // When the second line fails, the first line's insert and the header are undone too. In the
    // last case, 3 × (max / 2) exceeds 2^63 − 1, so the line total cannot be formed.
    const std::vector<Case> cases = {
        {"second line of quantity 0",
         {amina_, "2024-03-01", std::nullopt, Currency::USD, 0, {good, line_of(std::nullopt, "Zero", 0, 100)}},
         {200, {0, 0}, 0, 0},
         "repository: CHECK constraint failed: qty > 0"},
        {"negative total",
         {amina_, "2024-03-01", std::nullopt, Currency::USD, 0, {good}},
         {-1, {0}, 0, 0},
         "repository: CHECK constraint failed: total_cents >= 0"},
        {"unknown customer",
         {9999, "2024-03-01", std::nullopt, Currency::USD, 0, {good}},
         {100, {0}, 0, 0},
         "repository: FOREIGN KEY constraint failed"},
        {"unknown product",
         {amina_, "2024-03-01", std::nullopt, Currency::USD, 0, {line_of(9999, "Ghost", 1, 100)}},
         {100, {0}, 0, 0},
         "repository: FOREIGN KEY constraint failed"},
        {"fewer tax amounts than lines",
         {amina_, "2024-03-01", std::nullopt, Currency::USD, 0, {good, good}},
         {200, {0}, 0, 0},
         "invalid input: the tax breakdown has fewer amounts than the invoice has lines"},
        {"line total beyond 64 bits",
         {amina_,
          "2024-03-01",
          std::nullopt,
          Currency::USD,
          0,
          {line_of(std::nullopt, "Huge", 3, std::numeric_limits<std::int64_t>::max() / 2)}},
         {0, {0}, 0, 0},
         "invalid input: amount is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = db_.snapshot();
        // Called on the repository directly, so its own constraints and checks are what the test
        // judges.
        EXPECT_EQ(outcome_text(repo_.create_draft_invoice(c.draft, c.totals)), c.outcome);
        EXPECT_EQ(db_.snapshot(), before);
    }
}

TEST_F(InvoiceRepoTest, UpdatingADraftReplacesItsLines) {
    const auto id = draft(mixed_draft(amina_));
    const auto old_ids = line_ids(id);
    const auto bashir = customer("Bashir Ali", "0612223334");
    const NewInvoice edited{
        bashir, "2024-03-05", std::nullopt, Currency::USD, 0, {line_of(widget_, "Widget", 1, 9000)}};

    // The whole draft is rewritten: customer, dates, totals and lines.
    ASSERT_EQ(outcome_text(repo_.update_draft_invoice(id, edited, InvoiceTotals{9450, {450}, 500, 450})), "ok");

    EXPECT_EQ(db_.rows(fmt::format("SELECT id, customer_id, invoice_date, due_date, total_cents, discount_cents, "
                                   "tax_cents, status FROM invoices")),
              Rows{fmt::format("{}|{}|2024-03-05|NULL|9450|0|450|draft", id, bashir)});
    const auto new_ids = line_ids(id);
    ASSERT_EQ(new_ids.size(), 1u);
    // The new line has a higher id than any old one, so the old lines were replaced rather than
    // edited in place.
    EXPECT_GT(new_ids[0], old_ids.back());
    EXPECT_EQ(db_.rows("SELECT description, qty, line_total_cents, tax_cents FROM invoice_items"),
              Rows{"Widget|1|9000|450"});
}

TEST_F(InvoiceRepoTest, OnlyADraftIsEditedOrDeleted) {
    // The status is set by hand for each non-draft status, overdue included.
    for (const std::string stored : {"sent", "paid", "overdue", "void"}) {
        SCOPED_TRACE(stored);
        const auto id = draft(mixed_draft(amina_));
        db_.exec(fmt::format("UPDATE invoices SET status = '{}' WHERE id = {}", stored, id));
        const auto totals = *invoice_service::validate_draft(products_, mixed_draft(amina_), kTaxRate);
        const auto before = db_.snapshot();
        const std::string refused =
            "invalid input: this invoice is no longer a draft — it may have been sent since this page loaded";
        // Edit and delete give the same refusal and touch nothing.
        EXPECT_EQ(outcome_text(repo_.update_draft_invoice(id, mixed_draft(amina_), totals)), refused);
        EXPECT_EQ(outcome_text(repo_.delete_draft_invoice(id)), refused);
        EXPECT_EQ(db_.snapshot(), before);
    }
    const auto totals = *invoice_service::validate_draft(products_, mixed_draft(amina_), kTaxRate);
    // An absent id fails as a missing row, not with the refusal for an invoice that is no longer a
    // draft.
    EXPECT_EQ(outcome_text(repo_.update_draft_invoice(9999, mixed_draft(amina_), totals)),
              "repository: Query returned no rows");
    EXPECT_EQ(outcome_text(repo_.delete_draft_invoice(9999)), "repository: Query returned no rows");
}

TEST_F(InvoiceRepoTest, DeletingADraftRemovesItWithItsLines) {
    const auto keep = draft(mixed_draft(amina_));
    const auto gone = draft(mixed_draft(amina_));
    // Deleting one draft leaves the other draft and its 3 lines.
    ASSERT_EQ(outcome_text(repo_.delete_draft_invoice(gone)), "ok");
    EXPECT_EQ(db_.rows("SELECT id FROM invoices"), Rows{std::to_string(keep)});
    EXPECT_EQ(db_.int_of(fmt::format("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = {}", gone)), 0);
    EXPECT_EQ(db_.int_of(fmt::format("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = {}", keep)), 3);
}

// ---- Lists, pages and the detail ----

class InvoiceReadsTest : public InvoiceRepoTest {
protected:
    // Invoices inserted by hand: (customer, date, status, total).
    std::int64_t invoice(std::int64_t customer_id, const std::string& date, const std::string& status,
                         std::int64_t total = 1000, const std::string& due = "NULL") {
        // Hand-written rows bypass the services: no lines, and every column not named takes the
        // table's default (USD, as the page row below shows). due is an SQL literal, so a date
        // must be quoted and NULL passed bare.
        db_.exec(
            fmt::format("INSERT INTO invoices (customer_id, invoice_date, due_date, total_cents, status) "
                        "VALUES ({}, '{}', {}, {}, '{}')",
                        customer_id, date, due, total, status));
        return db_.int_of("SELECT MAX(id) FROM invoices");
    }
    void payment(std::int64_t invoice_id, std::int64_t amount, const std::string& date = "2024-04-01",
                 const std::string& method = "cash") {
        // These payments have no journal entry; they feed only the paid totals the reads add up.
        db_.exec(
            fmt::format("INSERT INTO payments (payment_date, amount_cents, method, invoice_id) VALUES ('{}', {}, "
                        "'{}', {})",
                        date, amount, method, invoice_id));
    }
};

TEST_F(InvoiceReadsTest, ThePageFiltersSearchesAndCutsAsAsked) {
    const auto bashir = customer("Bashir Ali", "0612223334");
    const auto carol = customer("Carol 100%", "0699");
    std::vector<std::int64_t> amina_sent;  // newest first
    // 45 sent invoices for Amina dated "2024-01-DD HH:00". Days d and d + 28 share a date but
    // differ by four hours, so no two datetimes tie.
    for (int day = 45; day >= 1; --day) {
        amina_sent.insert(
            amina_sent.begin(),
            invoice(amina_, fmt::format("2024-01-{:02}", day % 28 + 1) + fmt::format(" {:02}:00", day % 24), "sent"));
    }
    const auto amina_paid = invoice(amina_, "2023-12-01", "paid");
    const auto bashir_sent = invoice(bashir, "2024-02-01", "sent");
    const auto carol_draft = invoice(carol, "2024-02-02", "draft");
    // 48 invoices in all: Amina's 45 sent and 1 paid, Bashir's and Carol's.
    const auto all = db_.int_of("SELECT COUNT(*) FROM invoices");

    // Works out the expected order with a query of its own, newest invoice date first.
    const auto ids_by_date = [&](const std::string& where) {
        std::vector<std::int64_t> ids;
        for (const auto& row : db_.rows("SELECT iv.id FROM invoices iv JOIN customers c ON c.id = iv.customer_id " +
                                        where + " ORDER BY iv.invoice_date DESC")) {
            ids.push_back(std::stoll(row));
        }
        return ids;
    };
    const auto amina_sent_by_date = ids_by_date("WHERE iv.status = 'sent' AND c.name LIKE '%amina%'");

    struct Case {
        std::string name;
        PageRequest request;
        std::vector<std::int64_t> ids;  // empty with total -1: refused
        std::int64_t total;
        std::string refusal;
    };
    const auto filters = [](std::vector<FilterPair> pairs) { return std::optional<std::vector<FilterPair>>(pairs); };
    // The third page of 20 holds items 41 to 45 of Amina's sent invoices. "555 01" matches Amina's
    // "061-555 0101", giving her 45 sent plus the paid one. "%" and "_" keep their LIKE meaning. A
    // page past the last is empty but still reports the full count. An offset of (max − 1) × 200
    // does not fit in 64 bits.
    const std::vector<Case> cases = {
        {"status and search, third page of 20",
         {3, 20, "amina", {}, {}, filters({{"status", "sent"}}), {}, {}},
         {amina_sent_by_date.begin() + 40, amina_sent_by_date.end()},
         45,
         ""},
        {"search on the phone with its own blanks", {1, 5, "555 01", {}, {}, {}, {}, {}}, {}, 46, ""},
        {"two statuses match nothing",
         {1, 50, {}, {}, {}, filters({{"status", "sent"}, {"status", "paid"}}), {}, {}},
         {},
         0,
         ""},
        {"a percent sign matches every invoice", {1, 1, "%", {}, {}, {}, {}, {}}, {ids_by_date("").front()}, all, ""},
        {"an underscore matches one character", {1, 50, "B_shir", {}, {}, {}, {}, {}}, {bashir_sent}, 1, ""},
        {"a literal percent in a name", {1, 50, "100%", {}, {}, {}, {}, {}}, {carol_draft}, 1, ""},
        {"sort fields and dates change nothing",
         {1, 2, {}, "total_cents", "asc", filters({{"status", "paid"}}), "2000-01-01", "2000-01-02"},
         {amina_paid},
         1,
         ""},
        {"a filter value is bound, never run",
         {1, 50, {}, {}, {}, filters({{"status", "sent' OR '1'='1"}}), {}, {}},
         {},
         0,
         ""},
        {"a page past the last", {9, 20, {}, {}, {}, {}, {}, {}}, {}, all, ""},
        {"another filter field",
         {1, 50, {}, {}, {}, filters({{"customer_id", "1"}}), {}, {}},
         {},
         -1,
         "invalid input: unknown filter field: customer_id"},
        {"page 0", {0, 50, {}, {}, {}, {}, {}, {}}, {}, -1, "invalid input: page must be 1 or greater"},
        {"page size 0", {1, 0, {}, {}, {}, {}, {}, {}}, {}, -1, "invalid input: page_size must be between 1 and 200"},
        {"page size 201",
         {1, 201, {}, {}, {}, {}, {}, {}},
         {},
         -1,
         "invalid input: page_size must be between 1 and 200"},
        {"an offset beyond 64 bits",
         {std::numeric_limits<std::int64_t>::max(), 200, {}, {}, {}, {}, {}, {}},
         {},
         -1,
         "invalid input: amount is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = repo_.get_invoice_page(c.request);
        // Refused cases check only the error text.
        if (!c.refusal.empty()) {
            EXPECT_EQ(outcome_text(page), c.refusal);
            continue;
        }
        ASSERT_TRUE(page) << page.error().display();
        EXPECT_EQ(page->total_count, c.total);
        // That search has no expected ids, so only its count and a full page of 5 are checked.
        if (c.name == "search on the phone with its own blanks") {
            EXPECT_EQ(page->items.size(), 5u);
            continue;
        }
        std::vector<std::int64_t> ids;
        for (const auto& item : page->items) ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids);
    }
}

// Invoices of one date come newest id first on every page, so paging through
// them shows each once, whatever the page size.
TEST_F(InvoiceReadsTest, PagesCutOneOrderThroughInvoicesOfOneDate) {
    // Eight invoices: one a month earlier, six on 2024-03-01 and one a month later. Each newer id
    // is put at the front, where the expected order places it.
    std::vector<std::int64_t> newest_first;
    newest_first.push_back(invoice(amina_, "2024-02-01", "sent"));
    for (int n = 0; n < 6; ++n) newest_first.insert(newest_first.begin(), invoice(amina_, "2024-03-01", "sent"));
    newest_first.insert(newest_first.begin(), invoice(amina_, "2024-04-01", "sent"));
    for (const std::int64_t size : {1, 2, 3, 5}) {
        SCOPED_TRACE(size);
        std::vector<std::int64_t> paged;
        // Eight pages are enough even at size 1; at larger sizes the later pages come back empty.
        for (std::int64_t number = 1; number <= 8; ++number) {
            auto page = repo_.get_invoice_page(PageRequest{number, size, {}, {}, {}, {}, {}, {}});
            ASSERT_TRUE(page) << page.error().display();
            for (const auto& item : page->items) paged.push_back(item.id);
        }
        EXPECT_EQ(paged, newest_first);
    }
}

TEST_F(InvoiceReadsTest, PageRowsCarryTheCustomerAndThePaidTotal) {
    const auto unpaid = invoice(amina_, "2024-03-03", "sent", 9000, "'2024-04-01'");
    const auto twice = invoice(amina_, "2024-03-02", "sent", 9000);
    payment(twice, 2000);
    payment(twice, 3000);
    // A credit note with no entry, which credits nothing.
    db_.exec(fmt::format("INSERT INTO credit_notes (invoice_id, credit_date, created_by) VALUES ({}, '2024-03-05', 1)",
                         twice));

    auto page = repo_.get_invoice_page(PageRequest{1, 10, {}, {}, {}, {}, {}, {}});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 2u);
    // created_at is set by the database, so it is read back for the comparison.
    const auto created = db_.rows(fmt::format("SELECT created_at FROM invoices WHERE id = {}", unpaid)).at(0);
    // The unpaid row carries its due date as stored, the customer's name, 0 paid and 0 credited.
    EXPECT_EQ(page->items[0], (InvoiceSummary{unpaid, amina_, "2024-03-03", "2024-04-01", 9000, Currency::USD,
                                              InvoiceStatus::Sent, created, "Amina Hassan", 0, 0}));
    // 2000 + 3000 on the second row.
    EXPECT_EQ(page->items[1].amount_paid_cents, 5000);
}

TEST_F(InvoiceReadsTest, TheDetailGathersLinesPaymentsAndCreditNotesInOrder) {
    const auto id = sent_mixed_invoice();
    // Two payments share 2024-03-09, and the 300 is inserted before the 200.
    payment(id, 300, "2024-03-09", "mobile_money");
    payment(id, 200, "2024-03-09");
    payment(id, 100, "2024-03-08");
    const auto lines = line_ids(id);
    // Notes without entries, each crediting one unit of a line, inserted as delivery, widget,
    // gadget.
    for (const auto& [date, line] : std::vector<std::pair<std::string, std::int64_t>>{
             {"2024-03-11", lines[2]}, {"2024-03-11", lines[0]}, {"2024-03-10", lines[1]}}) {
        db_.exec(fmt::format("INSERT INTO credit_notes (invoice_id, credit_date, created_by) VALUES ({}, '{}', 1)", id,
                             date));
        db_.exec(
            fmt::format("INSERT INTO credit_note_items (credit_note_id, invoice_item_id, qty) VALUES ((SELECT "
                        "MAX(id) FROM credit_notes), {}, 1)",
                        line));
    }

    auto detail = repo_.get_invoice_detail(id);
    ASSERT_TRUE(detail && *detail);
    const auto& d = **detail;
    EXPECT_EQ(d.customer_name, "Amina Hassan");
    EXPECT_EQ(d.total_cents, 23445);
    // 300 + 200 + 100 = 600; the hand-written notes credit nothing.
    EXPECT_EQ(d.amount_paid_cents, 600);
    EXPECT_EQ(d.discount_cents, 2500);
    EXPECT_EQ(d.tax_cents, 945);
    EXPECT_EQ(d.tax_rate_bps, 500);
    EXPECT_EQ(d.status, InvoiceStatus::Sent);
    ASSERT_EQ(d.items.size(), 3u);
    // A line carries its product's name and the cost captured at sending. The delivery line has
    // neither.
    EXPECT_EQ(d.items[0], (InvoiceLine{lines[0], "Widget", 2, 10000, widget_, "Widget", kStore, 6000, 0, 900}));
    EXPECT_EQ(d.items[2],
              (InvoiceLine{lines[2], "Delivery", 1, 1000, std::nullopt, std::nullopt, kStore, std::nullopt, 0, 45}));
    // Payments come oldest date first and, within a date, in insertion order.
    EXPECT_EQ(d.payments, (std::vector<Payment>{{"2024-03-08", 100, PaymentMethod::Cash, std::nullopt},
                                                {"2024-03-09", 300, PaymentMethod::MobileMoney, std::nullopt},
                                                {"2024-03-09", 200, PaymentMethod::Cash, std::nullopt}}));
    // Notes come newest date first and, within a date, later id first: widget, then delivery (both
    // 2024-03-11), then gadget.
    ASSERT_EQ(d.credit_notes.size(), 3u);
    EXPECT_EQ(d.credit_notes[0].items, (std::vector<CreditNoteItem>{{widget_, "Widget", "Widget", 1}}));
    EXPECT_EQ(d.credit_notes[1].items, (std::vector<CreditNoteItem>{{std::nullopt, std::nullopt, "Delivery", 1}}));
    EXPECT_EQ(d.credit_notes[2].items, (std::vector<CreditNoteItem>{{gadget_, "Gadget", "Gadget", 1}}));
    EXPECT_GT(d.credit_notes[0].id, d.credit_notes[1].id);

    // An absent id reads as success with an empty optional, and its list of items is empty.
    EXPECT_EQ(outcome_text(repo_.get_invoice_detail(9999)), "ok");
    EXPECT_FALSE(*repo_.get_invoice_detail(9999));
    EXPECT_FALSE(*repo_.get_invoice(9999));
    EXPECT_TRUE(repo_.list_invoice_items(9999)->empty());
}

TEST_F(InvoiceReadsTest, AStoredTextOutsideItsSetFailsTheWholeRead) {
    invoice(amina_, "2024-03-01", "sent");
    // One readable invoice alongside the damaged one, so the list and the page fail even though a
    // good row exists.
    const auto damaged = invoice(amina_, "2024-03-02", "sent");
    struct Case {
        std::string name;
        std::string damage;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"status", "UPDATE invoices SET status = 'bogus' WHERE id = {}", "repository: unknown invoice status: bogus"},
        {"currency", "UPDATE invoices SET currency = 'EUR' WHERE id = {}", "repository: unknown currency: EUR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the out-of-set text directly. Every read of that invoice, and every list that
        // includes it, must then fail with the same message.
        db_.exec_unchecked(fmt::format(fmt::runtime(c.damage), damaged));
        EXPECT_EQ(outcome_text(repo_.get_invoice(damaged)), c.outcome);
        EXPECT_EQ(outcome_text(repo_.list_invoices()), c.outcome);
        EXPECT_EQ(outcome_text(repo_.get_invoice_page(PageRequest{})), c.outcome);
        EXPECT_EQ(outcome_text(repo_.get_invoice_detail(damaged)), c.outcome);
        // The row is mended before the next case.
        db_.exec(fmt::format("UPDATE invoices SET status = 'sent', currency = 'USD' WHERE id = {}", damaged));
    }
    const auto id = draft(mixed_draft(amina_));
    // One damaged line fails both the line list and the detail.
    db_.exec_unchecked(
        fmt::format("UPDATE invoice_items SET fulfillment_location = 'attic' WHERE invoice_id = {}", id));
    EXPECT_EQ(outcome_text(repo_.list_invoice_items(id)), "repository: unknown fulfillment location: attic");
    EXPECT_EQ(outcome_text(repo_.get_invoice_detail(id)), "repository: unknown fulfillment location: attic");
}

TEST_F(InvoiceReadsTest, ListInvoicesReturnsEveryInvoiceNewestFirst) {
    const auto older = invoice(amina_, "2024-01-01", "draft");
    const auto newer = invoice(amina_, "2024-02-01", "void");
    // Two of one date, entered around another date's: the later id first.
    const auto first_of_day = invoice(amina_, "2024-01-15", "sent");
    const auto newest = invoice(amina_, "2024-03-01", "sent");
    const auto second_of_day = invoice(amina_, "2024-01-15", "draft");
    auto listed = repo_.list_invoices();
    ASSERT_TRUE(listed);
    std::vector<std::int64_t> ids;
    for (const auto& listed_invoice : *listed) ids.push_back(listed_invoice.id);
    // Newest date first; the two invoices of 2024-01-15 come later id first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{newest, newer, second_of_day, first_of_day, older}));
    EXPECT_EQ((*listed)[1].status, InvoiceStatus::Void);
}

// ---- Receivables aging ----

TEST_F(InvoiceReadsTest, AgingPutsEachOpenAmountInExactlyOneRange) {
    // A sent invoice of 10000 with 2500 paid, as of 2024-03-31.
    struct Case {
        std::string name;
        std::string due;                     // SQL literal
        std::array<std::int64_t, 5> ranges;  // current, 1-30, 31-60, 61-90, over 90
    };
    // Days late count from the due date to 2024-03-31. Any part of a day late moves the amount out
    // of current, so 30 and a half days late already falls in 31–60. A missing or unreadable due
    // date counts as current.
    const std::vector<Case> cases = {
        {"due today", "'2024-03-31'", {7500, 0, 0, 0, 0}},
        {"due in a week", "'2024-04-07'", {7500, 0, 0, 0, 0}},
        {"a day late", "'2024-03-30'", {0, 7500, 0, 0, 0}},
        {"30 days late", "'2024-03-01'", {0, 7500, 0, 0, 0}},
        {"31 days late", "'2024-02-29'", {0, 0, 7500, 0, 0}},
        {"60 days late", "'2024-01-31'", {0, 0, 7500, 0, 0}},
        {"61 days late", "'2024-01-30'", {0, 0, 0, 7500, 0}},
        {"90 days late", "'2024-01-01'", {0, 0, 0, 7500, 0}},
        {"91 days late", "'2023-12-31'", {0, 0, 0, 0, 7500}},
        {"no due date", "NULL", {7500, 0, 0, 0, 0}},
        {"half a day late", "'2024-03-30 12:00:00'", {0, 7500, 0, 0, 0}},
        {"30 and a half days late", "'2024-02-29 12:00:00'", {0, 0, 7500, 0, 0}},
        {"an unreadable due date", "'soon'", {7500, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no invoices and no payments.
        db_.exec("DELETE FROM payments; DELETE FROM invoices");
        const auto id = invoice(amina_, "2023-12-01", "sent", 10000, c.due);
        // The open amount is 10000 − 2500 = 7500.
        payment(id, 2500);
        auto rows = repo_.get_ar_aging("2024-03-31");
        ASSERT_TRUE(rows) << rows.error().display();
        ASSERT_EQ(rows->size(), 1u);
        const auto& row = rows->front();
        EXPECT_EQ(row.customer_name, "Amina Hassan");
        EXPECT_EQ((std::array<std::int64_t, 5>{row.current_cents, row.days_1_30_cents, row.days_31_60_cents,
                                               row.days_61_90_cents, row.days_90_plus_cents}),
                  c.ranges);
        EXPECT_EQ(row.total_cents, 7500);
    }
}

TEST_F(InvoiceReadsTest, AgingCountsOnlyOpenInvoicesAndTheUnexplainedBalance) {
    struct Case {
        std::string name;
        std::int64_t balance;
        std::vector<std::pair<std::string, std::int64_t>> invoices;  // status, total; due in the future
        std::optional<std::pair<std::int64_t, std::int64_t>> row;    // current, total; none when not listed
    };
    // In each listed case, the row's total is the larger of the customer's balance and what the
    // open invoices leave, and all of it is current because every invoice is due in the future.
    // Draft, paid and void invoices add nothing, overdue ones count, and a negative balance with
    // nothing open gives no row.
    const std::vector<Case> cases = {
        {"a balance without invoices", 5000, {}, std::pair{5000, 5000}},
        {"a balance above its open invoices", 5000, {{"sent", 3000}}, std::pair{5000, 5000}},
        {"a balance below its open invoices", 5000, {{"sent", 6000}}, std::pair{6000, 6000}},
        {"drafts, paid and void count for nothing", 0, {{"draft", 100}, {"paid", 200}, {"void", 300}}, std::nullopt},
        {"overdue counts", 0, {{"overdue", 400}}, std::pair{400, 400}},
        {"a negative total is left out", -500, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Customers are cleared too, so only the Debtor can be listed.
        db_.exec("DELETE FROM invoices; DELETE FROM customers");
        const auto who = customer("Debtor", "0700", c.balance);
        for (const auto& [stored, total] : c.invoices) invoice(who, "2024-03-01", stored, total, "'2024-12-31'");
        auto rows = repo_.get_ar_aging("2024-03-31");
        ASSERT_TRUE(rows) << rows.error().display();
        if (!c.row) {
            EXPECT_TRUE(rows->empty());
            continue;
        }
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((std::pair{rows->front().current_cents, rows->front().total_cents}), *c.row);
    }
}

TEST_F(InvoiceReadsTest, AgingTakesCreditNotesOffAndListsTheLargestFirst) {
    const auto credited = sent_mixed_invoice();  // 23445, then one widget credited: 9450 off
    ASSERT_EQ(outcome_text(credit(credited, {{line_ids(credited).at(0), 1}})), "ok");
    const auto bashir = customer("Bashir Ali", "0612223334");
    // Bashir owes 20000 due 2024-03-25, six days late as of 2024-03-31.
    invoice(bashir, "2024-03-01", "sent", 20000, "'2024-03-25'");
    db_.exec(fmt::format("UPDATE customers SET balance_cents = 20000 WHERE id = {}", bashir));

    auto rows = repo_.get_ar_aging("2024-03-31");
    ASSERT_TRUE(rows);
    // Bashir's larger amount is listed first. Amina's 23445 − 9450 = 13995 is current and matches
    // her balance.
    EXPECT_EQ(*rows, (std::vector<ArAgingRow>{{bashir, "Bashir Ali", 0, 20000, 0, 0, 0, 20000},
                                              {amina_, "Amina Hassan", 13995, 0, 0, 0, 0, 13995}}));
    EXPECT_EQ(balance(amina_), 13995);
}

// ---- Amounts near 2^63 ----
//
// Rows written behind the services (an older program, a restored backup):
// payments and open amounts that sum past 64 bits are added exactly, and a
// figure that still does not fit is refused by the invoice or the customer it
// belongs to, never as an overflow.

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();  // 2^63 - 1
// 2^62. Two of them make 2^63, one past kLargest.
constexpr std::int64_t kHalfRange = std::int64_t{1} << 62;

TEST_F(InvoiceReadsTest, AgingAddsAmountsPastSixtyFourBitsExactly) {
    // This local Invoice hides shop::Invoice inside this test only.
    struct Invoice {
        std::int64_t total;
        std::vector<std::int64_t> payments;
    };
    struct Case {
        std::string name;
        std::int64_t balance;
        std::vector<Invoice> invoices;  // sent, due in the future
        std::string expected;           // "current total", the refusal, or "" when not listed
    };
    const std::string largest = std::to_string(kLargest);
    // A balance of 2^63 − 1 with nothing open is shown as that balance. Owing 2 × (2^63 − 1)
    // cannot be shown and is refused naming the customer. In the last case the open amount is
    // (2^63 − 2) + 1 = 2^63 − 1, equal to the balance.
    const std::vector<Case> cases = {
        // 2^63 paid on the first leaves it 1 in credit: 5000 - 1 open.
        {"payments past 64 bits on one invoice", 4999, {{kLargest, {kHalfRange, kHalfRange}}, {5000, {}}},
         "4999 4999"},
        // (2^63 - 1) twice, less a payment of as much on a third.
        {"open amounts past 64 bits that an overpayment brings back", kLargest,
         {{kLargest, {}}, {kLargest, {}}, {0, {kLargest}}}, largest + " " + largest},
        {"a balance of 2^63 - 1 and nothing open", kLargest, {}, largest + " " + largest},
        {"owed past 64 bits", kLargest, {{kLargest, {}}, {kLargest, {}}},
         "invalid input: the amount owed by customer 'Debtor' is too large to show"},
        {"a balance past what the invoices leave open", kLargest, {{kLargest, {1}}, {1, {}}}, largest + " " + largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db_.exec("DELETE FROM payments; DELETE FROM invoices; DELETE FROM customers");
        const auto who = customer("Debtor", "0700", c.balance);
        for (const auto& [total, payments] : c.invoices) {
            const auto id = invoice(who, "2024-03-01", "sent", total, "'2024-12-31'");
            for (const auto amount : payments) payment(id, amount);
        }
        auto rows = repo_.get_ar_aging("2024-03-31");
        // Successful rows are joined as "current total", so a case with no row gives "".
        std::string shown = rows ? "" : rows.error().display();
        if (rows) {
            for (const auto& row : *rows) shown += fmt::format("{} {}", row.current_cents, row.total_cents);
        }
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(InvoiceReadsTest, PaidAndCreditedTotalsPastSixtyFourBitsAreRefusedByInvoice) {
    // The invoice total is 2^63 − 1, so only the paid and credited sums are pushed past range.
    const auto id = invoice(amina_, "2024-03-01", "sent", kLargest);
    const std::string paid_refusal =
        fmt::format("invalid input: the amount paid on invoice {} is too large to show", id);
    struct Case {
        std::string name;
        std::vector<std::int64_t> payments;
        std::vector<std::int64_t> credits;  // each a credit note whose entry opens with this credit
        std::string totals;                 // paid and credited, as the page, the detail and the settlement show them
    };
    const std::string credited_refusal =
        fmt::format("invalid input: the amount credited on invoice {} is too large to show", id);
    const std::vector<Case> cases = {
        {"paid up to 2^63 - 1", {kHalfRange, kHalfRange - 1}, {}, std::to_string(kLargest) + " 0"},
        {"paid past it", {kHalfRange, kHalfRange}, {}, paid_refusal},
        {"credited up to 2^63 - 1", {}, {kHalfRange, kHalfRange - 1}, "0 " + std::to_string(kLargest)},
        {"credited past it", {}, {kHalfRange, kHalfRange}, credited_refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Payments, notes, lines and entries are cleared each round.
        db_.exec("DELETE FROM payments; DELETE FROM credit_notes; DELETE FROM journal_lines; "
                 "DELETE FROM journal_entries");
        for (const auto amount : c.payments) payment(id, amount);
        for (const auto amount : c.credits) {
            // Each credit gets a manual entry whose first line credits the receivable by the
            // amount, balanced by a debit to sales. The note then links to that entry.
            db_.exec("INSERT INTO journal_entries (entry_date, source_type) VALUES ('2024-03-05', 'manual')");
            const auto entry = db_.int_of("SELECT MAX(id) FROM journal_entries");
            db_.exec(fmt::format("INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES "
                                 "({0}, {1}, 0, {3}), ({0}, {2}, {3}, 0)",
                                 entry, ar_, revenue_, amount));
            db_.exec(fmt::format("INSERT INTO credit_notes (invoice_id, credit_date, created_by, journal_entry_id) "
                                 "VALUES ({}, '2024-03-05', 1, {})",
                                 id, entry));
        }
        const auto totals = [](std::int64_t paid, std::int64_t credited) { return fmt::format("{} {}", paid, credited); };
        // The page, the detail and the settlement each add up the totals on their own, and all
        // three must agree.
        auto page = repo_.get_invoice_page(PageRequest{});
        EXPECT_EQ(page ? totals(page->items.at(0).amount_paid_cents, page->items.at(0).amount_credited_cents)
                       : page.error().display(),
                  c.totals);
        auto detail = repo_.get_invoice_detail(id);
        EXPECT_EQ(detail ? totals((*detail)->amount_paid_cents, (*detail)->amount_credited_cents)
                         : detail.error().display(),
                  c.totals);
        auto settled = repo_.get_invoice_settlement(id);
        EXPECT_EQ(settled ? totals(settled->amount_paid_cents, settled->amount_credited_cents)
                          : settled.error().display(),
                  c.totals);
    }
}

// ---- Payment candidates ----

TEST_F(InvoiceReadsTest, CandidatesMatchByAmountOrByRecentPhone) {
    // An invoice open for 3995, the balance passed as the amount to match.
    const auto id = invoice(amina_, "2024-03-01", "sent", 3995);
    struct Notification {
        std::string key;
        std::int64_t amount;
        std::string sender;
        std::string age;  // datetime modifier from the clock's time
        bool matched;
    };
    // A notification is listed for its amount, for the customer's phone within 48 hours, or for
    // both. Notifications already matched are left out. amount-and-phone at 200 hours is still
    // listed, as "both", because its amount matches. phone-too-old at 49 hours is not listed, nor
    // is the sender written with hyphens.
    const std::vector<Notification> notifications = {
        {"amount-old-stranger", 3995, "0699999999", "-300 hours", false},
        {"amount-and-phone", 3995, "0615550101", "-200 hours", false},
        {"phone-recent", 1234, "0615550101", "-47 hours", false},
        {"phone-too-old", 1234, "0615550101", "-49 hours", false},
        {"phone-with-hyphens", 1234, "061-555-0101", "-1 hours", false},
        {"amount-but-matched", 3995, "0615550101", "-2 hours", true},
        {"nothing-in-common", 1, "0699999999", "-1 hours", false},
    };
    for (const auto& n : notifications) {
        // received_at is the fixture clock's current time shifted by the age modifier. Matched
        // notifications get matched_type 'sale'.
        db_.exec(
            fmt::format("INSERT INTO sms_payment_notifications (amount_cents, sender_number, sms_timestamp, "
                        "idempotency_key, received_at, matched_type) VALUES ({}, '{}', '2024-03-10', '{}', "
                        "datetime('{}', '{}'), {})",
                        n.amount, n.sender, n.key, db_.clock->now_utc_datetime(), n.age,
                        n.matched ? "'sale'" : "NULL"));
    }

    auto found = repo_.get_invoice_payment_candidates(id, 3995);
    ASSERT_TRUE(found) << found.error().display();
    std::vector<std::string> got;
    for (const auto& c : *found) got.push_back(c.idempotency_key + ":" + c.match_reason.value_or("?"));
    // Newest received first: 47 hours, then 200, then 300.
    EXPECT_EQ(got,
              (std::vector<std::string>{"phone-recent:phone", "amount-and-phone:both", "amount-old-stranger:amount"}));
    ASSERT_FALSE(found->empty());
    EXPECT_EQ(found->front().amount_cents, 1234);
    EXPECT_EQ(found->front().sender_number, "0615550101");
    EXPECT_FALSE(found->front().matched_sale_id);

    // An absent invoice gives an empty list rather than an error.
    auto none = repo_.get_invoice_payment_candidates(9999, 3995);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// A notification from the customer's phone is a candidate for 48 hours after
// it was recorded, both ends taken from the clock: the time recorded and the
// time the list is asked for.
TEST_F(InvoiceReadsTest, ThePhoneWindowClosesFortyEightHoursAfterTheClockRecordedIt) {
    using namespace std::chrono_literals;
    const auto id = invoice(amina_, "2024-03-01", "sent", 3995);
    struct Case {
        const char* key;
        std::chrono::seconds age;  // at the time of asking
        bool listed;
    };
    const Case cases[] = {
        {"just now", 0s, true},
        {"a second short of 48 hours", 48h - 1s, true},
        {"exactly 48 hours", 48h, true},
        {"a second past 48 hours", 48h + 1s, false},
        {"a day past", 72h, false},
    };
    // Asked just before midnight UTC, so the window also crosses two dates.
    const Clock::TimePoint asked = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + 23h + 59min + 30s;
    // Notifications recorded through ReconciliationRepo take their received time from the shared
    // clock.
    ReconciliationRepo notifications{db_.shared, db_.clock};
    for (const auto& c : cases) {
        // The clock is set back by each case's age before recording, and set to the asking time
        // once all are recorded.
        db_.clock->set(asked - c.age);
        auto recorded = notifications.record_sms_payment({1234, "0615550101", "2024-03-01T09:00", c.key});
        ASSERT_TRUE(recorded) << c.key << ": " << recorded.error().display();
    }
    db_.clock->set(asked);

    auto found = repo_.get_invoice_payment_candidates(id, 3995);
    ASSERT_TRUE(found) << found.error().display();
    std::set<std::string> listed;
    for (const auto& candidate : *found) listed.insert(candidate.idempotency_key);
    // Exactly 48 hours is still inside the window; one second more is outside.
    for (const auto& c : cases) EXPECT_EQ(listed.contains(c.key), c.listed) << c.key;
}

}  // namespace
}  // namespace shop
