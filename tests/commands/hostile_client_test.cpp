// A hostile client on the window's command channel. Every command that takes a
// text, an amount, a quantity or a date gets each kind of bad value in each
// such argument, as JSON text through the same parse and dispatch the channel
// uses; an argument that takes a text or a date also gets text that is not
// UTF-8. Each must be refused with a short, clean text and leave every table as
// it was, and the same request with its good value must then go through, so
// the refusal came from the bad value. Afterwards the shop still signs in,
// lists, reports and passes its ledger health check.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "domain/text.hpp"

namespace shop::commands {
namespace {

// What an argument holds, and so which bad values it is sent.
enum class Kind {
    Name,             // a name, SKU, phone, reference or label: at most 200 characters
    Memo,             // a memo, reason, description or address: at most 2,000
    Amount,           // 0 … 10^14 cents
    PositiveAmount,   // 1 … 10^14 cents
    Quantity,         // 1 … 10^9
    OpeningQuantity,  // 0 … 10^9
    // Zero is refused here, and the limit applies in both directions, so both 1000000001 and
    // -1000000001 are sent.
    SignedQuantity,   // a stock change: never 0, at most 10^9 either way
    Count,            // 0 … 10^9
    Date,             // YYYY-MM-DD
    // DateBound and Moment are sent the same bad dates as Date.
    DateBound,        // a search bound: a date or a moment
    Moment,           // an RFC 3339 moment
};

// One bad value. The name only labels the trace. The json text is spliced raw into the request
// text, so it can hold bytes and numbers that a json::Value built in code could not.
struct BadValue {
    std::string name;
    std::string json;  // the value as JSON text, sent as it is
};

// A JSON string of that many 'x' characters, quotes added. For example, text_of(201) is 203 bytes
// long.
std::string text_of(std::size_t characters) { return json::quote(std::string(characters, 'x')); }

std::vector<BadValue> bad_values(Kind kind) {
    // 1 << 20 characters, a megabyte. It is the oversize case sent to every text and date
    // argument.
    const BadValue megabyte{"a megabyte", text_of(std::size_t{1} << 20)};
    // Dates wrong in every way: empty, not a date at all, fields out of range, a day the month
    // lacks, a year too long, and oversize.
    const std::vector<BadValue> dates{{"an empty date", R"("")"},
                                      {"words", R"("not-a-date")"},
                                      {"month 13, day 45", R"("2024-13-45")"},
                                      {"February 30th", R"("2024-02-30")"},
                                      {"a year of eight digits", R"("99999999-01-01")"},
                                      megabyte};
    // Text that is not UTF-8, raw or escaped: the channel's parse refuses it
    // before any reader sees it, so no such bytes are stored or echoed.
    const std::vector<BadValue> not_utf8{{"a raw 0xFF byte", "\"a\xFF" "b\""},
                                         {"an overlong NUL", "\"a\xC0\x80" "b\""},
                                         {"an encoded surrogate", "\"a\xED\xA0\x80" "b\""},
                                         {"a truncated sequence", "\"a\xE2\x82\""},
                                         {"a code point past U+10FFFF", "\"a\xF4\x90\x80\x80" "b\""},
                                         {"a lone surrogate escape", R"("a\ud800b")"}};
    // Appends the non-UTF-8 set to a text kind's own values. It takes the vector by value, so each
    // call returns a fresh list.
    const auto texts = [&not_utf8](std::vector<BadValue> values) {
        values.insert(values.end(), not_utf8.begin(), not_utf8.end());
        return values;
    };
    // The int64 extremes test the number reading at its edges, not just one step past a limit.
    const BadValue lowest{"the lowest integer", "-9223372036854775808"};
    const BadValue highest{"the highest integer", "9223372036854775807"};
    // Each case sends values just outside the kind's range. Amount allows 0 to 10^14, so -1 and
    // 100000000000001 sit one step outside each end. Quantity also gets 0 because it must be at
    // least 1.
    switch (kind) {
        case Kind::Name: return texts({{"201 characters", text_of(201)}, megabyte});
        case Kind::Memo: return texts({{"2,001 characters", text_of(2001)}, megabyte});
        case Kind::Amount:
            return {{"a negative amount", "-1"}, {"one cent past 10^14", "100000000000001"}, lowest, highest};
        case Kind::PositiveAmount:
            return {{"zero", "0"}, {"a negative amount", "-1"}, {"one cent past 10^14", "100000000000001"}, lowest,
                    highest};
        case Kind::Quantity:
            return {{"zero", "0"}, {"a negative quantity", "-1"}, {"one past 10^9", "1000000001"}, lowest, highest};
        case Kind::OpeningQuantity:
            return {{"a negative quantity", "-1"}, {"one past 10^9", "1000000001"}, lowest, highest};
        case Kind::SignedQuantity:
            return {{"zero", "0"}, {"one past 10^9", "1000000001"}, {"one below -10^9", "-1000000001"}, lowest,
                    highest};
        // Count is sent only one step past each end of its range, not the int64 extremes.
        case Kind::Count: return {{"a negative count", "-1"}, {"one past 10^9", "1000000001"}};
        case Kind::Date:
        case Kind::DateBound:
        // Date, DateBound and Moment all get the date set plus the non-UTF-8 set.
        case Kind::Moment: return texts(dates);
    }
    // Reached only for a value no case names; an empty list means that target is not attacked.
    return {};
}

struct Target {
    // For example, "input.items.0.qty" steps into the object input, then its items array at index
    // 0, then the key qty.
    std::string path;  // key, or key.index.key into lists and records
    Kind kind;
};

struct Attack {
    std::string command;
    // It must succeed against the shop as it stands when its turn comes, since attack sends it
    // last to show that each refusal came from the bad value.
    std::string arguments;  // a request that goes through
    std::vector<Target> targets;
};

// Walks a dotted path. While the current value is an array, the part is read as an index
// (std::stoul) and checked with at. Otherwise the part is used as an object key. An empty path
// returns the root itself.
json::Value& at_path(json::Value& root, std::string_view path) {
    json::Value* here = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const std::string part(path.substr(0, dot));
        // When no dot is left, the rest is the last part, and the loop ends after it.
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (here->is_array()) here = &here->as_array().at(std::stoul(part));
        else here = &here->as_object()[part];
    }
    return *here;
}

// Every check here compares full snapshots, so a refusal must change no table at all.
class HostileClientTest : public testing::AreaCommandTest {
protected:
    // The channel's own path: the page's JSON text is parsed, then dispatched.
    json::Reply post(std::string_view command, std::string_view text) {
        json::ParseError error;
        auto value = json::parse(text, &error);
        // A parse failure comes back as a failure reply, just like a refusal. Text the parse
        // cannot read, such as bytes that are not UTF-8, never reaches a command and still counts
        // as refused.
        if (!value) return json::failure_reply("unreadable JSON: " + error.message);
        auto answer = dispatcher_.dispatch(command, state_.get(), Caller::window(), *value);
        // A missing command fails the test instead of passing as a refusal.
        EXPECT_TRUE(answer.found) << command;
        return answer.reply;
    }

    // Runs a command that must succeed and reads its reply text as the new row's id. On failure it
    // records the error and returns 0, so the rest of setup still runs.
    std::int64_t ok_id(std::string_view command, const std::string& text) {
        const auto reply = post(command, text);
        if (!reply.ok) {
            ADD_FAILURE() << command << ": " << reply.text;
            return 0;
        }
        return std::stoll(reply.text);
    }

    void expect_ok(std::string_view command, const std::string& text) {
        const auto reply = post(command, text);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.text;
    }

    // For each target and each bad value of its kind: copy the good request, put a marker at the
    // target, write the JSON, and swap the quoted marker for the raw bad text. The reply must be a
    // failure, under 300 characters and valid UTF-8, and the snapshot must equal the one taken
    // before. Finally the untouched good request must succeed.
    void attack(const Attack& attack) {
        SCOPED_TRACE(attack.command);
        const json::Value base = testing::arguments(attack.arguments);
        const auto before = snapshot();
        for (const auto& target : attack.targets) {
            for (const auto& bad : bad_values(target.kind)) {
                SCOPED_TRACE(target.path + " = " + bad.name);
                json::Value changed = base;
                // A marker is stored first because invalid UTF-8 and out-of-range numbers cannot
                // be held in the value itself, only spliced in as text.
                at_path(changed, target.path) = "@@bad@@";
                std::string text = json::write(changed);
                // The quoted marker is 9 characters with both quotes, so the quotes are replaced
                // too and the bad JSON stands alone.
                text.replace(text.find("\"@@bad@@\""), 9, bad.json);

                const auto reply = post(attack.command, text);
                EXPECT_FALSE(reply.ok);
                // A megabyte sent in must not come back; a refusal may quote a short prefix at
                // most.
                EXPECT_LT(reply.text.size(), 300u) << "a refusal echoes a short prefix at most";
                EXPECT_FALSE(first_invalid_utf8(reply.text).has_value()) << reply.text;
                // The snapshot is taken once, before any bad value, so a write by any earlier
                // refusal also shows up here.
                EXPECT_EQ(snapshot(), before);
            }
        }
        // Sent after all the bad values, so the good request changes the shop just once. The
        // attacks that follow build on what it leaves.
        const auto reply = post(attack.command, attack.arguments);
        EXPECT_TRUE(reply.ok) << "the good request: " << reply.text;
    }

    // The shop every attack runs against, built through the commands so its
    // books are consistent: accounts, two products with opening stock, a
    // customer and a supplier, a sale, invoices in draft and sent, purchase
    // orders in draft and received, and a payment notification.
    void open_shop() {
        // The account ids are kept because the later requests name them.
        cash_ = add_account("Cash", "asset");
        mobile_ = add_account("Mobile money", "asset");
        ar_ = add_account("Accounts receivable", "asset");
        inventory_ = add_account("Inventory", "asset");
        ap_ = add_account("Accounts payable", "liability");
        equity_ = add_account("Opening balance equity", "equity");
        sales_ = add_account("Sales", "income");
        cogs_ = add_account("Cost of goods sold", "expense");
        discounts_ = add_account("Discounts", "expense");

        // Tea opens with 100 in stock, offset against the equity account, so the sale, refund,
        // returns and stock moves have stock to take.
        tea_ = ok_id("create_product",
                     fmt::format(R"({{"input":{{"sku":"TEA","name":"Tea","price_cents":500,"cost_cents":200,)"
                                 R"("currency":"USD","stock_qty":100,"opening_stock_offset_account_id":{},)"
                                 R"("inventory_account_id":{},"created_by":1}}}})",
                                 equity_, inventory_));
        dalia_ = ok_id("create_customer", R"({"input":{"name":"Dalia","phone":"061","currency":"USD",)"
                                          R"("guarantor_name":null,"guarantor_phone":null,"created_by":1}})");
        acme_ = ok_id("create_supplier", R"({"input":{"name":"Acme","phone":"062","currency":"USD","created_by":1}})");
        // The one sale, which the record_refund attack refers to through sale_.
        sale_ = ok_id("record_sale", sale());

        // Three drafts are made from one invoice body. One stays a draft for the update and send
        // attacks, one is sent to take a payment and a credit note, and one is sent to be voided.
        draft_invoice_ = ok_id("create_draft_invoice", fmt::format(R"({{"input":{}}})", invoice()));
        paid_invoice_ = ok_id("create_draft_invoice", fmt::format(R"({{"input":{}}})", invoice()));
        voided_invoice_ = ok_id("create_draft_invoice", fmt::format(R"({{"input":{}}})", invoice()));
        expect_ok("send_invoice", posting(paid_invoice_));
        expect_ok("send_invoice", posting(voided_invoice_));
        // A credit note names an invoice line, so the paid invoice's first line id is read
        // straight from the table.
        paid_invoice_item_ =
            int_of(fmt::format("SELECT MIN(id) FROM invoice_items WHERE invoice_id = {}", paid_invoice_));

        // One order stays a draft for the update and receive attacks. The other is received so its
        // first line can be returned.
        draft_order_ = ok_id("create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order()));
        received_order_ = ok_id("create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order()));
        expect_ok("receive_purchase_order", receipt(received_order_));
        received_order_item_ = int_of(
            fmt::format("SELECT MIN(id) FROM purchase_order_items WHERE purchase_order_id = {}", received_order_));
        // The key k-1 is already stored here, so the record_sms_payment attack uses k-2.
        expect_ok("record_sms_payment", R"({"notification":{"amount_cents":700,"sender_number":"061555",)"
                                        R"("sms_timestamp":"2024-05-05T10:00:00Z","idempotency_key":"k-1"}})");
    }

    // Sells 2 Tea for cash with no discount. Doubled braces are fmt's escape for literal braces in
    // the JSON.
    std::string sale() const {
        return fmt::format(
            R"({{"input":{{"entry_date":"2024-05-01","cashier_id":1,"customer_id":null,)"
            R"("items":[{{"product_id":{},"qty":2,"fulfillment_location":"store"}}],"payment_method":"cash",)"
            R"("payment_account_id":{},"revenue_account_id":{},"currency":"USD","reference_number":"R-1",)"
            R"("cogs_account_id":{},"inventory_account_id":{},"discount_account_id":{},"discount_cents":0}}}})",
            tea_, cash_, sales_, cogs_, inventory_, discounts_);
    }

    // The invoice body without its input wrapper, so one text serves both create and update: one
    // Delivery line of qty 2 at 500 cents each.
    std::string invoice() const {
        return fmt::format(
            R"({{"customer_id":{},"invoice_date":"2024-05-01","due_date":"2024-05-31","currency":"USD",)"
            R"("discount_cents":0,"items":[{{"description":"Delivery","qty":2,"unit_price_cents":500,)"
            R"("product_name":null}}]}})",
            dalia_);
    }

    // The send request for one invoice. It posts on 2024-05-02 against the receivable, sales,
    // cost, inventory and discount accounts.
    std::string posting(std::int64_t invoice_id) const {
        return fmt::format(
            R"({{"input":{{"invoice_id":{},"entry_date":"2024-05-02","ar_account_id":{},"revenue_account_id":{},)"
            R"("cogs_account_id":{},"inventory_account_id":{},"created_by":1,"discount_account_id":{}}}}})",
            invoice_id, ar_, sales_, cogs_, inventory_, discounts_);
    }

    std::string order() const {
        return fmt::format(R"({{"supplier_id":{},"order_date":"2024-05-01","currency":"USD",)"
                           R"("items":[{{"product_id":{},"qty":5,"unit_cost_cents":200}}],"created_by":1}})",
                           acme_, tea_);
    }

    // Receives one order on 2024-05-02 against the payable and inventory accounts.
    std::string receipt(std::int64_t order_id) const {
        return fmt::format(R"({{"input":{{"po_id":{},"entry_date":"2024-05-02","ap_account_id":{},)"
                           R"("inventory_account_id":{},"created_by":1}}}})",
                           order_id, ap_, inventory_);
    }

    // One request serves every paged list. Its search, sort_by and two dates are the attacked
    // fields.
    static std::string page_request() {
        return R"({"request":{"page":1,"page_size":50,"search":"a","sort_by":null,"sort_order":null,)"
               R"("filters":null,"start_date":"2024-01-01","end_date":"2024-12-31"}})";
    }

    // Every command that takes a text, an amount, a quantity or a date, in an
    // order where each good request leaves the next one valid.
    std::vector<Attack> attacks() const {
        using enum Kind;
        // sort_by is null in the good request but is still attacked as a name.
        const std::vector<Target> page_targets{{"request.search", Name},
                                               {"request.sort_by", Name},
                                               {"request.start_date", Date},
                                               {"request.end_date", Date}};
        const std::vector<Target> draft_targets{{"input.invoice_date", Date},
                                                {"input.due_date", Date},
                                                {"input.discount_cents", Amount},
                                                {"input.items.0.description", Memo},
                                                {"input.items.0.qty", Quantity},
                                                {"input.items.0.unit_price_cents", Amount},
                                                {"input.items.0.product_name", Name}};
        const std::vector<Target> order_targets{
            {"input.order_date", Date}, {"input.items.0.qty", Quantity}, {"input.items.0.unit_cost_cents", Amount}};
        // Some targets are keys the good request leaves out, such as input.opening_balance_cents
        // or settings.logo_path, so optional arguments are attacked as well. The order matters.
        // update_draft_invoice runs before send_invoice posts the same draft, and
        // update_draft_purchase_order runs before receive_purchase_order on the same order.
        return {
            {"create_user", R"({"input":{"name":"Bashir","pin":"333333","role":"cashier"}})", {{"input.name", Name}}},
            {"create_account", R"({"input":{"name":"Petty cash","account_type":"asset","parent_id":null}})",
             {{"input.name", Name}}},
            {"create_journal_entry",
             fmt::format(R"({{"input":{{"entry_date":"2024-05-03","memo":"Float","currency":"USD","lines":[)"
                         R"({{"account_id":{},"debit_cents":100,"credit_cents":0}},)"
                         R"({{"account_id":{},"debit_cents":0,"credit_cents":100}}],"created_by":1}}}})",
                         cash_, equity_),
             {{"input.entry_date", Date},
              {"input.memo", Memo},
              {"input.lines.0.debit_cents", Amount},
              {"input.lines.1.credit_cents", Amount}}},
            {"record_fund_transfer",
             fmt::format(R"({{"input":{{"from_account_id":{},"to_account_id":{},"amount_cents":50,)"
                         R"("entry_date":"2024-05-03","memo":"To the till","created_by":1}}}})",
                         cash_, mobile_),
             {{"input.amount_cents", PositiveAmount}, {"input.entry_date", Date}, {"input.memo", Memo}}},
            {"create_product",
             R"({"input":{"sku":"SUGAR","name":"Sugar","price_cents":300,"cost_cents":100,"currency":"USD",)"
             R"("stock_qty":0,"created_by":1}})",
             {{"input.sku", Name},
              {"input.name", Name},
              {"input.price_cents", Amount},
              {"input.cost_cents", Amount},
              {"input.stock_qty", OpeningQuantity}}},
            {"update_product",
             fmt::format(R"({{"product":{{"id":{},"sku":"TEA","name":"Tea","price_cents":500,"cost_cents":200}}}})",
                         tea_),
             {{"product.sku", Name}, {"product.name", Name}, {"product.price_cents", Amount},
              {"product.cost_cents", Amount}}},
            {"adjust_stock",
             fmt::format(R"({{"input":{{"product_id":{},"qty_change":1,"reason":"correction",)"
                         R"("offset_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
                         tea_, equity_, inventory_),
             {{"input.qty_change", SignedQuantity}}},
            {"transfer_stock",
             fmt::format(R"({{"input":{{"product_id":{},"qty":1,"direction":"to_warehouse","created_by":1}}}})", tea_),
             {{"input.qty", Quantity}}},
            {"create_customer",
             R"({"input":{"name":"Hodan","phone":"0612","currency":"USD","guarantor_name":"Ali",)"
             R"("guarantor_phone":"0613","created_by":1}})",
             {{"input.name", Name},
              {"input.phone", Name},
              {"input.guarantor_name", Name},
              {"input.guarantor_phone", Name},
              {"input.opening_balance_cents", Amount}}},
            {"update_customer",
             fmt::format(R"({{"customer":{{"id":{},"name":"Dalia","phone":"061","guarantor_name":"Ali",)"
                         R"("guarantor_phone":"0613"}}}})",
                         dalia_),
             {{"customer.name", Name},
              {"customer.phone", Name},
              {"customer.guarantor_name", Name},
              {"customer.guarantor_phone", Name}}},
            {"create_supplier", R"({"input":{"name":"Bolt","phone":"063","currency":"USD","created_by":1}})",
             {{"input.name", Name}, {"input.phone", Name}, {"input.opening_balance_cents", Amount}}},
            {"record_sale", sale(),
             {{"input.entry_date", Date},
              {"input.reference_number", Name},
              {"input.discount_cents", Amount},
              {"input.fulfillment_location", Name},
              {"input.items.0.qty", Quantity}}},
            {"record_refund",
             fmt::format(R"({{"input":{{"sale_id":{},"items":[{{"product_id":{},"qty":1}}],"reason":"Torn bag",)"
                         R"("entry_date":"2024-05-02","payment_account_id":{},"revenue_account_id":{},)"
                         R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},)"
                         R"("created_by":1}}}})",
                         sale_, tea_, cash_, sales_, discounts_, cogs_, inventory_),
             {{"input.reason", Memo}, {"input.entry_date", Date}, {"input.items.0.qty", Quantity}}},
            {"create_draft_invoice", fmt::format(R"({{"input":{}}})", invoice()), draft_targets},
            {"update_draft_invoice", fmt::format(R"({{"invoice_id":{},"input":{}}})", draft_invoice_, invoice()),
             draft_targets},
            {"send_invoice", posting(draft_invoice_), {{"input.entry_date", Date}}},
            {"record_payment",
             fmt::format(R"({{"input":{{"invoice_id":{},"payment_date":"2024-05-03","amount_cents":100,)"
                         R"("currency":"USD","method":"cash","reference_number":"P-1","ar_account_id":{},)"
                         R"("payment_account_id":{},"created_by":1,"matched_notification_id":null}}}})",
                         paid_invoice_, ar_, cash_),
             {{"input.payment_date", Date}, {"input.amount_cents", PositiveAmount}, {"input.reference_number", Name}}},
            {"record_credit_note",
             fmt::format(R"({{"input":{{"invoice_id":{},"items":[{{"invoice_item_id":{},"qty":1}}],)"
                         R"("reason":"Late","entry_date":"2024-05-04","ar_account_id":{},"revenue_account_id":{},)"
                         R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},)"
                         R"("created_by":1}}}})",
                         paid_invoice_, paid_invoice_item_, ar_, sales_, discounts_, cogs_, inventory_),
             {{"input.reason", Memo}, {"input.entry_date", Date}, {"input.items.0.qty", Quantity}}},
            {"void_invoice",
             fmt::format(R"({{"input":{{"invoice_id":{},"entry_date":"2024-05-03","ar_account_id":{},)"
                         R"("revenue_account_id":{},"discount_account_id":{},"cogs_account_id":{},)"
                         R"("inventory_account_id":{},"created_by":1}}}})",
                         voided_invoice_, ar_, sales_, discounts_, cogs_, inventory_),
             {{"input.entry_date", Date}}},
            {"create_draft_purchase_order", fmt::format(R"({{"input":{}}})", order()), order_targets},
            {"update_draft_purchase_order", fmt::format(R"({{"po_id":{},"input":{}}})", draft_order_, order()),
             order_targets},
            {"receive_purchase_order", receipt(draft_order_), {{"input.entry_date", Date}}},
            {"record_purchase_order_return",
             fmt::format(R"({{"input":{{"purchase_order_id":{},"items":[{{"purchase_order_item_id":{},"qty":1}}],)"
                         R"("reason":"Damp","entry_date":"2024-05-04","ap_account_id":{},)"
                         R"("inventory_account_id":{},"created_by":1}}}})",
                         received_order_, received_order_item_, ap_, inventory_),
             {{"input.reason", Memo}, {"input.entry_date", Date}, {"input.items.0.qty", Quantity}}},
            {"record_sms_payment",
             R"({"notification":{"amount_cents":900,"sender_number":"061556",)"
             R"("sms_timestamp":"2024-05-06T09:30:00+03:00","idempotency_key":"k-2"}})",
             {{"notification.amount_cents", PositiveAmount},
              {"notification.sender_number", Name},
              {"notification.sms_timestamp", Moment},
              {"notification.idempotency_key", Name}}},
            {"update_settings",
             R"({"settings":{"business_name":"Harbek","business_address":"Main Street","business_phone":"061",)"
             R"("tax_id":"T-1","low_stock_threshold":5,"tax_label":"VAT"}})",
             {{"settings.business_name", Name},
              {"settings.business_address", Memo},
              {"settings.business_phone", Name},
              {"settings.tax_id", Name},
              {"settings.tax_label", Name},
              {"settings.low_stock_threshold", Count},
              {"settings.logo_path", Memo},
              {"settings.device_identifier", Name}}},
            // The lists and reports store nothing, but their texts, dates and
            // amounts are outside input all the same.
            {"search_sales", R"({"total_cents":null,"start_date":"2024-01-01","end_date":"2024-12-31T23:59:59Z"})",
             {{"total_cents", Amount}, {"start_date", DateBound}, {"end_date", DateBound}}},
            {"get_invoice_payment_candidates", fmt::format(R"({{"invoice_id":{},"balance_cents":900}})", paid_invoice_),
             {{"balance_cents", Amount}}},
            {"get_invoice_page", page_request(), page_targets},
            {"get_journal_entries_page", page_request(), page_targets},
            {"get_product_page", page_request(), page_targets},
            {"get_customer_page", page_request(), page_targets},
            {"get_pending_sms_payments_page", page_request(), page_targets},
            {"get_mobile_money_transactions_page", page_request(), page_targets},
            {"get_balance_sheet", R"({"input":{"as_of_date":"2024-12-31"}})", {{"input.as_of_date", Date}}},
            {"get_income_statement",
             fmt::format(R"({{"input":{{"start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":{}}}}})",
                         cogs_),
             {{"input.start_date", Date}, {"input.end_date", Date}}},
            {"get_cash_flow",
             fmt::format(R"({{"input":{{"start_date":"2024-01-01","end_date":"2024-12-31","cash_account_id":{},)"
                         R"("mobile_money_account_id":{}}}}})",
                         cash_, mobile_),
             {{"input.start_date", Date}, {"input.end_date", Date}}},
            {"get_equity_statement", R"({"input":{"start_date":"2024-01-01","end_date":"2024-12-31"}})",
             {{"input.start_date", Date}, {"input.end_date", Date}}},
        };
    }

    // Row ids filled by open_shop, 0 before it. The request builders and attacks() read them.
    std::int64_t cash_ = 0, mobile_ = 0, ar_ = 0, inventory_ = 0, ap_ = 0, equity_ = 0, sales_ = 0, cogs_ = 0,
                 discounts_ = 0;
    std::int64_t tea_ = 0, dalia_ = 0, acme_ = 0, sale_ = 0;
    std::int64_t draft_invoice_ = 0, paid_invoice_ = 0, voided_invoice_ = 0, paid_invoice_item_ = 0;
    std::int64_t draft_order_ = 0, received_order_ = 0, received_order_item_ = 0;
};

// create_first_user is attacked before anything exists. Its good request then makes Amina the
// owner with PIN 123456, the PIN the login below uses.
TEST_F(HostileClientTest, EveryBadValueIsRefusedAndTheShopStillWorks) {
    // The very first command of a new shop is attacked before anything exists.
    attack({"create_first_user", R"({"input":{"name":"Amina","pin":"123456"}})", {{"input.name", Kind::Name}}});
    open_shop();
    // attacks() is built only after open_shop, so its formatted requests carry real ids.
    for (const auto& one : attacks()) attack(one);

    // Sign out and back in with the owner's PIN.
    expect_ok("logout", "{}");
    expect_ok("login", R"({"pin":"123456"})");
    // Every list and the receivables aging report must still answer after all the attacks.
    for (const std::string_view list : {"list_users", "list_accounts", "list_products", "list_customers",
                                        "list_suppliers", "list_invoices", "list_journal_entries",
                                        "list_purchase_orders", "list_pending_sms_payments",
                                        "list_mobile_money_transactions", "get_ar_aging"}) {
        SCOPED_TRACE(list);
        expect_ok(list, "{}");
    }
    const auto trial_balance = post("get_trial_balance", "{}");
    ASSERT_TRUE(trial_balance.ok) << trial_balance.text;
    const auto sheet = post("get_balance_sheet", R"({"input":{"as_of_date":"2024-12-31"}})");
    ASSERT_TRUE(sheet.ok) << sheet.text;
    const auto sheet_value = json::parse(sheet.text);
    ASSERT_TRUE(sheet_value);
    // The balance sheet must still balance: total assets equal total liabilities plus equity.
    EXPECT_EQ(*sheet_value->find("total_assets_cents"), *sheet_value->find("total_liabilities_and_equity_cents"));

    const auto health = post("run_ledger_health_check", "{}");
    ASSERT_TRUE(health.ok) << health.text;
    const auto report = json::parse(health.text);
    ASSERT_TRUE(report);
    // The health check must find nothing wrong, an empty issues array.
    EXPECT_EQ(*report->find("issues"), json::Value(json::Array{})) << health.text;
}

}  // namespace
}  // namespace shop::commands
