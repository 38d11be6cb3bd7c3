/*
 * Checks the writing side of the JSON layer. json::to_json_text turns each reply struct into
 * compact JSON whose keys follow that type's declared field order. Unset optionals become null,
 * enums become fixed words, and the full signed and unsigned 64-bit range is kept. The *_value
 * builders produce json::Value trees instead, which json::write prints with keys in byte order,
 * and json::to_ipc_reply and json::failure_reply fold an outcome into a success flag plus either
 * JSON text or the error's display text. Every expectation is a complete string, so a renamed key,
 * a reordered field or changed escaping fails a test.
 */
#include "json/reply_writers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace shop {
namespace {

// One expectation: a label for the failure message, the text produced and the text wanted.
struct Case {
    std::string name;
    std::string actual;
    std::string expected;
};

// Checks every case rather than stopping at the first mismatch, and names each one that differs.
void expect_all(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Short name for the typed writer that keeps the expected tables readable; it serves any type that
// to_json_text accepts.
template <typename T>
std::string text(const T& v) {
    return json::to_json_text(v);
}

// A walk-in sale: customer, reference number and refunds stay unset, so each is written as null.
// The line's stored id is set to 99 only to show that it is left out of the reply.
SaleDetail walk_in_sale() {
    SaleDetail sale;
    sale.id = 7;
    sale.sale_date = "2024-03-01";
    sale.cashier_id = 2;
    sale.total_cents = 1050;
    sale.currency = Currency::SOS;
    // Currency and payment method are enums, written as SOS and mobile_money.
    sale.payment_method = PaymentMethod::MobileMoney;
    sale.items = {{.product_id = 3,
                   .product_name = "Rice 5kg",
                   .qty = 2,
                   .unit_price_cents = 500,
                   .line_total_cents = 1000,
                   .cost_cents = 300,
                   .refunded_qty = 1,
                   .tax_cents = 50,
                   .id = 99}};
    sale.discount_cents = 0;
    sale.tax_cents = 50;
    // 500 basis points of the 1000 line total is 50, matching the tax on the line and on the sale.
    sale.tax_rate_bps = 500;
    return sale;
}

// Compares three sales built from the same base, so only customer, reference and refunds change
// between them.
TEST(ReplyWriters, SaleDetail) {
    SaleDetail refunded = walk_in_sale();
    refunded.customer_id = 4;
    refunded.reference_number = "MP123";
    // A refund whose reason and journal entry are unset; each is written as null inside the refund
    // object.
    refunded.refunds = std::vector<Refund>{{.id = 1,
                                            .refund_date = "2024-03-02",
                                            .reason = std::nullopt,
                                            .journal_entry_id = std::nullopt,
                                            .items = {{3, "Rice 5kg", 1}},
                                            .gross_cents = 500,
                                            .discount_cents = 0,
                                            .tax_cents = 25,
                                            .total_cents = 525}};
    // An engaged but empty refund list, which the writer treats like an unset one.
    SaleDetail empty_refunds = walk_in_sale();
    empty_refunds.refunds = std::vector<Refund>{};

    // Shared pieces of the expected text; the sale with a customer differs only in its head.
    const std::string head_walk_in =
        R"({"id":7,"sale_date":"2024-03-01","customer_id":null,"cashier_id":2,"total_cents":1050,)"
        R"("currency":"SOS","payment_method":"mobile_money","reference_number":null,)";
    // The stored line id (99) is not part of the reply.
    const std::string items =
        R"("items":[{"product_id":3,"product_name":"Rice 5kg","qty":2,"unit_price_cents":500,)"
        R"("line_total_cents":1000,"cost_cents":300,"refunded_qty":1,"tax_cents":50}],)";
    const std::string tail = R"("discount_cents":0,"tax_cents":50,"tax_rate_bps":500})";

    // The empty list and the unset list give identical text, both with refunds null, while a list
    // with one refund writes an array.
    expect_all({
        {"walk-in, never refunded", text(walk_in_sale()), head_walk_in + items + R"("refunds":null,)" + tail},
        {"an empty refund list is never written", text(empty_refunds),
         head_walk_in + items + R"("refunds":null,)" + tail},
        {"customer and one refund", text(refunded),
         R"({"id":7,"sale_date":"2024-03-01","customer_id":4,"cashier_id":2,"total_cents":1050,)"
         R"("currency":"SOS","payment_method":"mobile_money","reference_number":"MP123",)" +
             items +
             R"("refunds":[{"id":1,"refund_date":"2024-03-02","reason":null,"journal_entry_id":null,)"
             R"("items":[{"product_id":3,"product_name":"Rice 5kg","qty":1}],"gross_cents":500,)"
             R"("discount_cents":0,"tax_cents":25,"total_cents":525}],)" +
             tail},
    });
}

// An invoice writes its lists differently from a sale: empty payments and credit notes appear as
// [] rather than null.
TEST(ReplyWriters, InvoiceDetail) {
    InvoiceDetail draft;
    draft.id = 42;
    draft.customer_id = 5;
    draft.customer_name = "Amina";
    draft.invoice_date = "2024-04-01";
    draft.total_cents = 2000;
    draft.status = InvoiceStatus::Draft;
    // A free-text line has no product, so id, product_id, product_name and cost_cents are all
    // written as null while the description carries the text.
    draft.items = {{.id = std::nullopt,
                    .description = "Delivery",
                    .qty = 1,
                    .unit_price_cents = 2000,
                    .product_id = std::nullopt,
                    .product_name = std::nullopt,
                    .fulfillment_location = FulfillmentLocation::Store,
                    .cost_cents = std::nullopt,
                    .credited_qty = 0,
                    .tax_cents = 0}};

    // The copy keeps the id, customer and dates of the draft, then overrides status, amounts,
    // currency and lines.
    InvoiceDetail paid = draft;
    paid.due_date = "2024-04-30";
    paid.amount_paid_cents = 1500;
    paid.amount_credited_cents = 500;
    paid.currency = Currency::SOS;
    paid.status = InvoiceStatus::Paid;
    paid.items = {{.id = 11,
                   .description = "Sugar",
                   .qty = 4,
                   .unit_price_cents = 500,
                   .product_id = 8,
                   .product_name = "Sugar 1kg",
                   .fulfillment_location = FulfillmentLocation::Warehouse,
                   .cost_cents = 350,
                   .credited_qty = 1,
                   .tax_cents = 20}};
    // Positional initialisation follows the payment's field order: date, amount, method,
    // reference. The reference left empty is written as null.
    paid.payments = {{"2024-04-10", 1500, PaymentMethod::Cash, std::nullopt}};
    paid.discount_cents = 100;
    // A credit note line may name a product or only a description; the second line shows both
    // product fields as null.
    paid.credit_notes = {{.id = 3,
                          .credit_date = "2024-04-12",
                          .reason = "damaged",
                          .journal_entry_id = 30,
                          .items = {{8, "Sugar 1kg", "Sugar", 1}, {std::nullopt, std::nullopt, "Delivery", 1}}}};
    paid.tax_cents = 20;
    paid.tax_rate_bps = 100;

    // The draft never sets its currency, yet the text says USD, so a default-built InvoiceDetail
    // writes USD.
    expect_all({
        {"draft with a free-text line, no payments or credit notes", text(draft),
         R"({"id":42,"customer_id":5,"customer_name":"Amina","invoice_date":"2024-04-01","due_date":null,)"
         R"("total_cents":2000,"amount_paid_cents":0,"amount_credited_cents":0,"currency":"USD","status":"draft",)"
         R"("items":[{"id":null,"description":"Delivery","qty":1,"unit_price_cents":2000,"product_id":null,)"
         R"("product_name":null,"fulfillment_location":"store","cost_cents":null,"credited_qty":0,"tax_cents":0}],)"
         R"("payments":[],"discount_cents":0,"credit_notes":[],"tax_cents":0,"tax_rate_bps":0})"},
        {"paid, with a payment and a credit note", text(paid),
         R"({"id":42,"customer_id":5,"customer_name":"Amina","invoice_date":"2024-04-01","due_date":"2024-04-30",)"
         R"("total_cents":2000,"amount_paid_cents":1500,"amount_credited_cents":500,"currency":"SOS","status":"paid",)"
         R"("items":[{"id":11,"description":"Sugar","qty":4,"unit_price_cents":500,"product_id":8,)"
         R"("product_name":"Sugar 1kg","fulfillment_location":"warehouse","cost_cents":350,"credited_qty":1,"tax_cents":20}],)"
         R"("payments":[{"payment_date":"2024-04-10","amount_cents":1500,"method":"cash","reference_number":null}],)"
         R"("discount_cents":100,"credit_notes":[{"id":3,"credit_date":"2024-04-12","reason":"damaged",)"
         R"("journal_entry_id":30,"items":[{"product_id":8,"product_name":"Sugar 1kg","description":"Sugar","qty":1},)"
         R"({"product_id":null,"product_name":null,"description":"Delivery","qty":1}]}],"tax_cents":20,"tax_rate_bps":100})"},
    });
}

// Covers three nested details: an order with its lines and returns, a customer with invoices, and
// two journal entries.
TEST(ReplyWriters, PurchaseOrderCustomerAndJournalDetails) {
    PurchaseOrderDetail order{.id = 9,
                              .supplier_id = 2,
                              .supplier_name = "Hassan Traders",
                              .order_date = "2024-05-01",
                              .total_cents = 6000,
                              .currency = Currency::USD,
                              .status = PurchaseOrderStatus::Received,
                              .items = {{.id = 21,
                                         .product_id = 8,
                                         .product_name = "Sugar 1kg",
                                         .qty = 20,
                                         .unit_cost_cents = 300,
                                         .returned_qty = 2,
                                         .fulfillment_location = FulfillmentLocation::Warehouse}},
                              .returns = {{.id = 4,
                                           .return_date = "2024-05-03",
                                           .reason = std::nullopt,
                                           .journal_entry_id = 55,
                                           .items = {{8, "Sugar 1kg", 2}}}}};

    // The customer's own fields are written at the top level next to invoices, with no nested
    // customer key. The invoice row's status is plain text and is written as given.
    CustomerDetail customer{.customer = {.id = 5,
                                         .name = "Amina",
                                         .phone = "+252 61 000",
                                         .balance_cents = -250,
                                         .currency = Currency::USD,
                                         .guarantor_name = std::nullopt,
                                         .guarantor_phone = "+252 62 111"},
                            .invoices = {{.id = 42,
                                          .invoice_date = "2024-04-01",
                                          .due_date = std::nullopt,
                                          .total_cents = 2000,
                                          .amount_paid_cents = 0,
                                          .status = "overdue",
                                          .amount_credited_cents = 150}}};

    // A transfer has no source row and no related sale, so both are written as null. Each line is
    // account id, name, debit and credit in that order.
    JournalEntryDetail transfer{.id = 17,
                                .entry_date = "2024-05-04",
                                .memo = "Fund transfer",
                                .source_type = "transfer",
                                .source_id = std::nullopt,
                                .related_sale_id = std::nullopt,
                                .created_by = 1,
                                .lines = {{2, "Bank", 2500, 0}, {1, "Cash", 0, 2500}}};
    // Unlike refunds on a sale, an empty list of journal lines is written as [].
    JournalEntryDetail refund = transfer;
    refund.memo = std::nullopt;
    refund.source_type = "refund";
    refund.source_id = 3;
    refund.related_sale_id = 7;
    refund.lines = {};

    expect_all({
        {"purchase order", text(order),
         R"({"id":9,"supplier_id":2,"supplier_name":"Hassan Traders","order_date":"2024-05-01","total_cents":6000,)"
         R"("currency":"USD","status":"received","items":[{"id":21,"product_id":8,"product_name":"Sugar 1kg",)"
         R"("qty":20,"unit_cost_cents":300,"returned_qty":2,"fulfillment_location":"warehouse"}],)"
         R"("returns":[{"id":4,"return_date":"2024-05-03","reason":null,"journal_entry_id":55,)"
         R"("items":[{"product_id":8,"product_name":"Sugar 1kg","qty":2}]}]})"},
        {"customer, flat with its invoices", text(customer),
         R"({"id":5,"name":"Amina","phone":"+252 61 000","balance_cents":-250,"currency":"USD",)"
         R"("guarantor_name":null,"guarantor_phone":"+252 62 111","invoices":[{"id":42,"invoice_date":"2024-04-01",)"
         R"("due_date":null,"total_cents":2000,"amount_paid_cents":0,"status":"overdue","amount_credited_cents":150}]})"},
        {"fund transfer entry", text(transfer),
         R"({"id":17,"entry_date":"2024-05-04","memo":"Fund transfer","source_type":"transfer","source_id":null,)"
         R"("related_sale_id":null,"created_by":1,"lines":[{"account_id":2,"account_name":"Bank","debit_cents":2500,)"
         R"("credit_cents":0},{"account_id":1,"account_name":"Cash","debit_cents":0,"credit_cents":2500}]})"},
        {"refund entry names its sale", text(refund),
         R"({"id":17,"entry_date":"2024-05-04","memo":null,"source_type":"refund","source_id":3,)"
         R"("related_sale_id":7,"created_by":1,"lines":[]})"},
    });
}

// One row of each list type, checking its key order and how unset values are written. A product
// without a code writes sku null, and an unsaved account writes id null. A mobile-money source
// nests as an object of type and id. A backup size at the unsigned 64-bit maximum stays an exact
// integer.
TEST(ReplyWriters, ListRows) {
    // The debug-log entry written here keeps its declared order: seq, level, source, message. The
    // bug-report form below sorts these keys instead. A health report with no issues writes an
    // empty array.
    expect_all({
        {"product without a code",
         text(Product{.id = 3,
                      .sku = std::nullopt,
                      .name = "Rice 5kg",
                      .price_cents = 500,
                      .cost_cents = 300,
                      .currency = Currency::USD,
                      .stock_qty = 10,
                      .warehouse_qty = 0,
                      .is_active = true,
                      .is_taxable = false}),
         R"({"id":3,"sku":null,"name":"Rice 5kg","price_cents":500,"cost_cents":300,"currency":"USD",)"
         R"("stock_qty":10,"warehouse_qty":0,"is_active":true,"is_taxable":false})"},
        {"stock movement", text(StockMovement{5, -2, "sale", "2024-03-01 10:00:00"}),
         R"({"id":5,"qty_change":-2,"reason":"sale","created_at":"2024-03-01 10:00:00"})"},
        {"customer", text(Customer{6, "Omar", "0612", 0, Currency::SOS, "Ali", std::nullopt}),
         R"({"id":6,"name":"Omar","phone":"0612","balance_cents":0,"currency":"SOS","guarantor_name":"Ali",)"
         R"("guarantor_phone":null})"},
        {"supplier without a phone", text(Supplier{2, "Hassan", std::nullopt, 6000, Currency::USD}),
         R"({"id":2,"name":"Hassan","phone":null,"balance_cents":6000,"currency":"USD"})"},
        {"purchase order row",
         text(PurchaseOrder{9, 2, "2024-05-01", 6000, Currency::USD, PurchaseOrderStatus::Void}),
         R"({"id":9,"supplier_id":2,"order_date":"2024-05-01","total_cents":6000,"currency":"USD","status":"void"})"},
        {"walk-in sale found by search", text(SaleSummary{7, "2024-03-01 09:30:00", 1050, std::nullopt}),
         R"({"id":7,"entry_date":"2024-03-01 09:30:00","total_cents":1050,"customer_name":null})"},
        {"aging row", text(ArAgingRow{5, "Amina", 100, 200, 300, 400, 500, 1500}),
         R"({"customer_id":5,"customer_name":"Amina","current_cents":100,"days_1_30_cents":200,)"
         R"("days_31_60_cents":300,"days_61_90_cents":400,"days_90_plus_cents":500,"total_cents":1500})"},
        {"invoice page row",
         text(InvoiceSummary{42, 5, "2024-04-01", std::nullopt, 2000, Currency::USD, InvoiceStatus::Overdue,
                             "2024-04-01 08:00:00", "Amina", 500, 100, 300}),
         R"({"id":42,"customer_id":5,"invoice_date":"2024-04-01","due_date":null,"total_cents":2000,)"
         R"("currency":"USD","status":"overdue","created_at":"2024-04-01 08:00:00","customer_name":"Amina",)"
         R"("amount_paid_cents":500,"discount_cents":100,"amount_credited_cents":300})"},
        {"invoice list row",
         text(Invoice{42, 5, "2024-04-01", "2024-04-30", 2000, Currency::SOS, InvoiceStatus::Sent, 0, 20, 100}),
         R"({"id":42,"customer_id":5,"invoice_date":"2024-04-01","due_date":"2024-04-30","total_cents":2000,)"
         R"("currency":"SOS","status":"sent","discount_cents":0,"tax_cents":20,"tax_rate_bps":100})"},
        {"journal page row", text(JournalEntryPageItem{17, "2024-05-04", std::nullopt, "manual", 1, 900, 900, 600}),
         R"({"id":17,"entry_date":"2024-05-04","memo":null,"source_type":"manual","created_by":1,)"
         R"("total_debit_cents":900,"total_credit_cents":900,"amount_cents":600})"},
        {"journal list row",
         text(JournalEntrySummary{17, "2024-05-04", "Opening", std::nullopt, std::nullopt, 0, 0}),
         R"({"id":17,"entry_date":"2024-05-04","memo":"Opening","source_type":null,"source_id":null,)"
         R"("total_debit_cents":0,"total_credit_cents":0})"},
        {"ledger line", text(AccountLedgerLine{17, "2024-05-04", std::nullopt, 0, 2500}),
         R"({"entry_id":17,"entry_date":"2024-05-04","memo":null,"debit_cents":0,"credit_cents":2500})"},
        {"pending notification",
         text(SmsPaymentNotification{1, 1500, "+25261", "2024-05-05T10:00:00Z", "k-1", std::nullopt,
                                     "2024-05-05 10:00:02", std::nullopt}),
         R"({"id":1,"amount_cents":1500,"sender_number":"+25261","sms_timestamp":"2024-05-05T10:00:00Z",)"
         R"("idempotency_key":"k-1","matched_sale_id":null,"received_at":"2024-05-05 10:00:02","match_reason":null})"},
        {"payment candidate",
         text(SmsPaymentNotification{1, 1500, "+25261", "t", "k-1", 7, "r", "both"}),
         R"({"id":1,"amount_cents":1500,"sender_number":"+25261","sms_timestamp":"t","idempotency_key":"k-1",)"
         R"("matched_sale_id":7,"received_at":"r","match_reason":"both"})"},
        {"mobile-money invoice payment names the payment",
         text(MobileMoneyTransaction{{MobileMoneySourceKind::Payment, 12}, "2024-04-10", 2000, "MP9", true}),
         R"({"source":{"type":"payment","id":12},"date":"2024-04-10","amount_cents":2000,)"
         R"("reference_number":"MP9","is_reconciled":true})"},
        {"mobile-money sale",
         text(MobileMoneyTransaction{{MobileMoneySourceKind::Sale, 7}, "2024-03-01", 1050, std::nullopt, false}),
         R"({"source":{"type":"sale","id":7},"date":"2024-03-01","amount_cents":1050,"reference_number":null,)"
         R"("is_reconciled":false})"},
        {"trial balance row with debits only", text(TrialBalanceRow{1, 5000, 0}),
         R"({"account_id":1,"total_debits":5000,"total_credits":0})"},
        {"top-level account", text(Account{1, "Cash", AccountType::Asset, std::nullopt, true}),
         R"({"id":1,"name":"Cash","account_type":"asset","parent_id":null,"is_active":true})"},
        {"unsaved sub-account", text(Account{std::nullopt, "Petty cash", AccountType::Expense, 1, false}),
         R"({"id":null,"name":"Petty cash","account_type":"expense","parent_id":1,"is_active":false})"},
        {"bookkeeper", text(User{3, "Faadumo", UserRole::Bookkeeper, true}),
         R"({"id":3,"name":"Faadumo","role":"bookkeeper","is_active":true})"},
        {"device", text(AuthorizedDevice{4, "Till 2", "2024-01-01 00:00:00", true}),
         R"({"id":4,"device_name":"Till 2","created_at":"2024-01-01 00:00:00","revoked":true})"},
        {"empty backup", text(BackupInfo{"shop-1.sqlite", "2024-01-01T00:00:00+00:00", 0}),
         R"({"file_name":"shop-1.sqlite","created_at":"2024-01-01T00:00:00+00:00","size_bytes":0})"},
        {"backup above the signed range", text(BackupInfo{"b", "c", std::numeric_limits<std::uint64_t>::max()}),
         R"({"file_name":"b","created_at":"c","size_bytes":18446744073709551615})"},
        {"debug-log entry keeps declared order", text(DebugLogEntry{0, "warn", "network", "denied"}),
         R"({"seq":0,"level":"warn","source":"network","message":"denied"})"},
        {"pairing answer", text(PairResponse{"tok"}), R"({"token":"tok"})"},
        {"healthy books", text(HealthCheckReport{"2024-01-01T00:00:00+00:00", {}}),
         R"({"checked_at":"2024-01-01T00:00:00+00:00","issues":[]})"},
        {"books with drift",
         text(HealthCheckReport{"t",
                                {{"unbalanced_entry", "Journal entry #12 doesn't balance: debits 5000, credits 4000"},
                                 {"control_account_mismatch", "c"}}}),
         R"({"checked_at":"t","issues":[{"check":"unbalanced_entry","description":"Journal entry #12 doesn't )"
         R"(balance: debits 5000, credits 4000"},{"check":"control_account_mismatch","description":"c"}]})"},
    });
}

// A page writes its items followed by total_count, and the count is written as given rather than
// taken from the items: the page past the end has no rows yet reports 31. A plain vector writes a
// bare array with no wrapping object.
TEST(ReplyWriters, PagesAndPlainLists) {
    // One row reused so that the two-row expectation can be built from the same string.
    const Supplier hassan{2, "Hassan", std::nullopt, 0, Currency::USD};
    const std::string hassan_text = R"({"id":2,"name":"Hassan","phone":null,"balance_cents":0,"currency":"USD"})";
    expect_all({
        {"nothing matches", text(Page<Product>{}), R"({"items":[],"total_count":0})"},
        {"past the last page", text(Page<Supplier>{{}, 31}), R"({"items":[],"total_count":31})"},
        {"two rows", text(Page<Supplier>{{hassan, hassan}, 2}),
         R"({"items":[)" + hassan_text + "," + hassan_text + R"(],"total_count":2})"},
        {"empty plain list", text(std::vector<TrialBalanceRow>{}), "[]"},
        {"plain list of two", text(std::vector<TrialBalanceRow>{{1, 10, 0}, {2, 0, 10}}),
         R"([{"account_id":1,"total_debits":10,"total_credits":0},{"account_id":2,"total_debits":0,"total_credits":10}])"},
    });
}

// Financial statements with negative amounts, empty account lists and nested account rows. The
// last case writes the most negative and the most positive 64-bit integers exactly.
TEST(ReplyWriters, Statements) {
    // Each figure is set directly, and the expected text holds the same numbers, including the
    // negative current earnings.
    BalanceSheet sheet{.as_of_date = "2024-12-31",
                       .assets = {{1, "Cash", 1500}},
                       .total_assets_cents = 1500,
                       .liabilities = {},
                       .total_liabilities_cents = 0,
                       .equity_accounts = {{9, "Owner", 2000}},
                       .total_equity_cents = 2000,
                       .current_earnings_cents = -500,
                       .total_liabilities_and_equity_cents = 1500};
    // The expense list is empty and is written as [], while the revenue rows use amount_cents in
    // place of the balance sheet's balance_cents.
    IncomeStatement income{.start_date = "2024-01-01",
                           .end_date = "2024-12-31",
                           .revenue_cents = 1000,
                           .discount_cents = 100,
                           .net_revenue_cents = 900,
                           .cogs_cents = 600,
                           .gross_profit_cents = 300,
                           .operating_expenses_cents = 800,
                           .net_income_cents = -500,
                           .revenue_accounts = {{4, "Sales", 1000}},
                           .expense_accounts = {}};
    expect_all({
        {"balance sheet", text(sheet),
         R"({"as_of_date":"2024-12-31","assets":[{"account_id":1,"account_name":"Cash","balance_cents":1500}],)"
         R"("total_assets_cents":1500,"liabilities":[],"total_liabilities_cents":0,)"
         R"("equity_accounts":[{"account_id":9,"account_name":"Owner","balance_cents":2000}],"total_equity_cents":2000,)"
         R"("current_earnings_cents":-500,"total_liabilities_and_equity_cents":1500})"},
        {"income statement", text(income),
         R"({"start_date":"2024-01-01","end_date":"2024-12-31","revenue_cents":1000,"discount_cents":100,)"
         R"("net_revenue_cents":900,"cogs_cents":600,"gross_profit_cents":300,"operating_expenses_cents":800,)"
         R"("net_income_cents":-500,"revenue_accounts":[{"account_id":4,"account_name":"Sales","amount_cents":1000}],)"
         R"("expense_accounts":[]})"},
        {"equity statement", text(EquityStatement{"2024-01-01", "2024-12-31", 2000, -500, 700, 200, 2000}),
         R"({"start_date":"2024-01-01","end_date":"2024-12-31","beginning_equity_cents":2000,"net_income_cents":-500,)"
         R"("contributions_cents":700,"draws_cents":200,"ending_equity_cents":2000})"},
        {"period without cash movement", text(CashFlowStatement{"2024-01-01", "2024-01-31", 700, {}, 0, 700}),
         R"({"start_date":"2024-01-01","end_date":"2024-01-31","beginning_cash_cents":700,"by_source":[],)"
         R"("net_change_cents":0,"ending_cash_cents":700})"},
        {"cash flow by source",
         text(CashFlowStatement{"a", "b", 0, {{"sale", 1050}, {"manual", -50}}, 1000, 1000}),
         R"({"start_date":"a","end_date":"b","beginning_cash_cents":0,"by_source":[{"source_type":"sale",)"
         R"("net_cash_cents":1050},{"source_type":"manual","net_cash_cents":-50}],"net_change_cents":1000,)"
         R"("ending_cash_cents":1000})"},
        {"extreme integers", text(TrialBalanceRow{std::numeric_limits<std::int64_t>::min(), 0,
                                                  std::numeric_limits<std::int64_t>::max()}),
         R"({"account_id":-9223372036854775808,"total_debits":0,"total_credits":9223372036854775807})"},
    });
}

// Builds the expected text of a default AppSettings with only the rate slot varied. Every id, path
// and text is null, tax_rate_bps is 0 and tax_label is Tax, all in declared field order.
std::string settings_text_with_rate(const std::string& rate) {
    return R"({"default_cash_account_id":null,"default_mobile_money_account_id":null,)"
           R"("default_revenue_account_id":null,"default_ar_account_id":null,"default_usd_to_sos_rate":)" +
           rate +
           R"(,"low_stock_threshold":null,"default_ap_account_id":null,"default_inventory_account_id":null,)"
           R"("default_cogs_account_id":null,"logo_path":null,"business_name":null,"default_discount_account_id":null,)"
           R"("default_general_expense_account_id":null,"business_address":null,"business_phone":null,"tax_id":null,)"
           R"("default_opening_balance_equity_account_id":null,"device_identifier":null,"tax_rate_bps":0,)"
           R"("tax_label":"Tax","default_tax_payable_account_id":null})";
}

// The rate is an optional double. An unset rate and any non-finite value write null. Finite values
// follow the shortest-float rules, so an integer 2700 passed in still writes 2700.0 and 1e16
// switches to exponent form.
TEST(ReplyWriters, SettingsExchangeRate) {
    const struct {
        std::string name;
        std::optional<double> rate;
        std::string written;
    } rates[] = {
        {"unset", std::nullopt, "null"},
        {"whole", 8500.0, "8500.0"},
        {"from an integer", 2700, "2700.0"},
        {"zero", 0.0, "0.0"},
        {"fraction", 2700.25, "2700.25"},
        {"shortest round trip", 0.1, "0.1"},
        {"smallest plain", 0.00001, "0.00001"},
        {"plain", 12.34, "12.34"},
        {"ten to the sixteenth", 1e16, "1e+16"},
        {"large", 1.5e20, "1.5e+20"},
        {"small", 1.5e-7, "1.5e-7"},
        {"small and whole in its digits", 1e-6, "1e-6"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "null"},
        {"infinite", std::numeric_limits<double>::infinity(), "null"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& r : rates) {
        // A fresh default settings object for each case, so only the rate differs from the
        // helper's text.
        AppSettings settings;
        settings.default_usd_to_sos_rate = r.rate;
        EXPECT_EQ(text(settings), settings_text_with_rate(r.written)) << r.name;
    }
}

// Every field is set, checking that declared order holds across all twenty-one fields and that
// quotes and newlines inside texts are escaped.
TEST(ReplyWriters, SettingsAllFieldsInOrder) {
    AppSettings s{.default_cash_account_id = 1,
                  .default_mobile_money_account_id = 2,
                  .default_revenue_account_id = 3,
                  .default_ar_account_id = 4,
                  .default_usd_to_sos_rate = 27000.5,
                  .low_stock_threshold = -1,
                  .default_ap_account_id = 5,
                  .default_inventory_account_id = 6,
                  .default_cogs_account_id = 7,
                  .logo_path = "/data/business_logo.png",
                  .business_name = "Duka \"Bilan\"",
                  .default_discount_account_id = 8,
                  .default_general_expense_account_id = 9,
                  .business_address = "Main St\nHargeisa",
                  .business_phone = "+252",
                  .tax_id = "T-1",
                  .default_opening_balance_equity_account_id = 10,
                  .device_identifier = "0b9c5a1e-2f4d-4c8b-9a7e-1d2c3b4a5f60",
                  .tax_rate_bps = 500,
                  .tax_label = "VAT",
                  .default_tax_payable_account_id = 11};
    EXPECT_EQ(text(s),
              R"({"default_cash_account_id":1,"default_mobile_money_account_id":2,"default_revenue_account_id":3,)"
              R"("default_ar_account_id":4,"default_usd_to_sos_rate":27000.5,"low_stock_threshold":-1,)"
              R"("default_ap_account_id":5,"default_inventory_account_id":6,"default_cogs_account_id":7,)"
              R"("logo_path":"/data/business_logo.png","business_name":"Duka \"Bilan\"","default_discount_account_id":8,)"
              R"("default_general_expense_account_id":9,"business_address":"Main St\nHargeisa","business_phone":"+252",)"
              R"("tax_id":"T-1","default_opening_balance_equity_account_id":10,)"
              R"("device_identifier":"0b9c5a1e-2f4d-4c8b-9a7e-1d2c3b4a5f60","tax_rate_bps":500,"tax_label":"VAT",)"
              R"("default_tax_payable_account_id":11})");
}

TEST(ReplyWriters, TextsAreEscapedMinimally) {
    const struct {
        std::string name;
        std::string raw;
        std::string written;
    } texts[] = {
        {"double quote", "a\"b", R"("a\"b")"},
        {"backslash", "a\\b", R"("a\\b")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"other control characters", std::string("\x01\x1f", 2) + std::string(1, '\0'), R"("\u0001\u001f\u0000")"},
        {"slash unchanged", "a/b", R"("a/b")"},
        {"em dash and letters unchanged", "Caf\xC3\xA9 \xE2\x80\x94 ok", "\"Caf\xC3\xA9 \xE2\x80\x94 ok\""},
        {"delete unchanged", "\x7f", "\"\x7f\""},
        {"bytes that are not UTF-8 as U+FFFD", "Bad\xFF \xC0\x80 \xE2\x82",
         "\"Bad\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    // Each text is placed in a user's name, so the escaping is checked inside a full object.
    for (const auto& t : texts) {
        EXPECT_EQ(text(User{1, t.raw, UserRole::Owner, true}),
                  R"({"id":1,"name":)" + t.written + R"(,"role":"owner","is_active":true})")
            << t.name;
    }
}

// The imported count is unsigned and is written up to the 64-bit maximum. Skipped duplicates and
// errors are lists keyed by row number, and empty ones are written as [].
TEST(ReplyWriters, ImportResults) {
    expect_all({
        {"every row created", text(ImportResult{3, {}, {}}),
         R"({"imported_count":3,"skipped_duplicates":[],"errors":[]})"},
        {"duplicates and errors",
         text(ImportResult{1, {{2, "Rice"}}, {{3, "invalid input: price_cents must not be negative"}, {4, "x"}}}),
         R"({"imported_count":1,"skipped_duplicates":[{"row_number":2,"name":"Rice"}],"errors":[{"row_number":3,)"
         R"("reason":"invalid input: price_cents must not be negative"},{"row_number":4,"reason":"x"}]})"},
        {"unsigned counts", text(ImportResult{std::numeric_limits<std::uint64_t>::max(), {}, {}}),
         R"({"imported_count":18446744073709551615,"skipped_duplicates":[],"errors":[]})"},
    });
}

// The value built for a bug report is a json::Value, so json::write orders its keys by bytes
// (level, message, seq, source) rather than in the declared order that to_json_text uses. seq
// stays an unsigned integer.
TEST(ReplyValues, DebugLogEntriesForTheBugReport) {
    const std::vector<DebugLogEntry> entries{{0, "info", "network", "paired \"Till\""}, {1, "warn", "network", "m"}};
    EXPECT_EQ(json::write(debug_log_value(entries)),
              R"([{"level":"info","message":"paired \"Till\"","seq":0,"source":"network"},)"
              R"({"level":"warn","message":"m","seq":1,"source":"network"}])");
    EXPECT_TRUE(debug_log_entry_value(entries[1]).find("seq")->is_uint());
    EXPECT_EQ(json::write(debug_log_value({})), "[]");
}

// Payloads are Value objects too, hence the sorted keys; an unset stack trace or context is
// written as null.
TEST(ReplyValues, ErrorReportPayloads) {
    ErrorReport crash{.id = 12,
                      .error_type = "panic",
                      .message = "boom",
                      .stack_trace = "src/main.cpp:1:2",
                      .context = std::nullopt,
                      .app_version = "0.1.0",
                      .os_platform = "linux",
                      .occurred_at = "2024-01-01T00:00:00.5+00:00",
                      .created_at = "2024-01-01T00:00:00.5+00:00"};
    ErrorReport drift = crash;
    drift.error_type = "ledger_drift";
    drift.stack_trace = std::nullopt;
    drift.context = "unbalanced_entry";
    // Neither the id nor the creation time is sent.
    EXPECT_EQ(json::write(error_report_payloads({crash, drift})),
              R"([{"app_version":"0.1.0","context":null,"error_type":"panic","message":"boom",)"
              R"("occurred_at":"2024-01-01T00:00:00.5+00:00","os_platform":"linux","stack_trace":"src/main.cpp:1:2"},)"
              R"({"app_version":"0.1.0","context":"unbalanced_entry","error_type":"ledger_drift","message":"boom",)"
              R"("occurred_at":"2024-01-01T00:00:00.5+00:00","os_platform":"linux","stack_trace":null}])");
    EXPECT_EQ(json::write(error_report_payloads({})), "[]");
}

// Every outcome becomes a Reply made of a success flag and one text. A success carries the value's
// JSON, where an empty optional and a void result both give null. A failure carries the error's
// display text, not JSON.
TEST(ReplyFrame, OutcomesBecomeOneReply) {
    // An empty optional inside a successful result, which is distinct from a failure.
    const Result<std::optional<JournalEntryDetail>> missing = std::optional<JournalEntryDetail>{};
    const Result<std::optional<User>> found = std::optional<User>{User{1, "A", UserRole::Cashier, true}};
    const Result<InvoiceDetail> not_found = invalid_input("invoice 42 not found");
    const Result<void> done{};
    // The display text reports the two totals given here, debits first.
    const Result<void> refused = std::unexpected(CoreError::unbalanced(100, 90));
    // A plain std::expected with a string error is accepted too, and its text is used unchanged.
    const std::expected<BackupInfo, std::string> failed = std::unexpected(std::string("server rejected the report: 500"));
    const Result<std::vector<User>> none = std::vector<User>{};
    // The raw bad byte in this message must come out as U+FFFD in the reply.
    const Result<void> echoed = invalid_input("no customer named Bad\xFF");

    const struct {
        std::string name;
        json::Reply reply;
        json::Reply expected;
    } cases[] = {
        {"lookup that found nothing", json::to_ipc_reply(missing), {true, "null"}},
        {"lookup that found a record", json::to_ipc_reply(found),
         {true, R"({"id":1,"name":"A","role":"cashier","is_active":true})"}},
        {"failure carries the display text", json::to_ipc_reply(not_found),
         {false, "invalid input: invoice 42 not found"}},
        {"command without a result", json::to_ipc_reply(done), {true, "null"}},
        {"unbalanced entry", json::to_ipc_reply(refused),
         {false, "journal entry is unbalanced: debits 100 != credits 90"}},
        {"plain failure text", json::to_ipc_reply(failed), {false, "server rejected the report: 500"}},
        {"empty list", json::to_ipc_reply(none), {true, "[]"}},
        // An error text is sent as JSON and shown on the page: bytes that are
        // not UTF-8 go as U+FFFD.
        {"failure echoing bad bytes", json::to_ipc_reply(echoed),
         {false, "invalid input: no customer named Bad\xEF\xBF\xBD"}},
        {"plain failure text with bad bytes", json::failure_reply("Command \xC0\x80 not found"),
         {false, "Command \xEF\xBF\xBD\xEF\xBF\xBD not found"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reply, c.expected) << c.name;

    // failure_json writes a failure reply's text as a JSON string literal, escaping its quotes and
    // newline.
    EXPECT_EQ(json::failure_json(json::failure_reply("bad \"x\"\n")), R"("bad \"x\"\n")");
}

}  // namespace
}  // namespace shop
