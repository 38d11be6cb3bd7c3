// The index from each local network command to the body it reads: the shape
// each family takes, the commands that never look at their body, and the
// pairing body.
#include "json/lan/commands.hpp"

#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace shop {
namespace {

// The text outcome gives when the entry has no refusal, so a table row can expect a read with this
// one word.
constexpr const char* read = "read";

// Folds the three possible results into one string so a single table can hold reads, refusals and
// unknown names. A null lookup gives "not in the index", an engaged refusal gives its own text,
// and an empty refusal gives read.
std::string outcome(std::string_view command, std::string_view body) {
    // The lookup matches names exactly: the last rows show that a capitalised name, a trailing
    // space and an empty name all come back null.
    const auto* entry = json::find_lan_command_body(command);
    if (!entry) return "not in the index";
    // The refusal is an optional string. It stays empty when the body reads and otherwise holds
    // the message with its line and column.
    auto refusal = entry->refusal(body);
    return refusal ? *refusal : read;
}

// The pairing test reuses this with an empty command, since that table needs only the body and the
// expected text.
struct IndexCase {
    const char* command;
    std::string body;
    std::string expected;  // "read" or the refusal with its position
};

TEST(LanCommandBodies, EachCommandReadsTheShapeOfItsFamily) {
    // A missing field is reported at the closing brace of the object it is absent from. In
    // {"entryId":5} that brace is character 13, hence column 13, and in {"input":{}} the inner
    // brace is column 11. A duplicate is reported at the end of its second key, column 32 for the
    // repeated input. The get_account_ledger rows show that its bare, enveloped and array forms
    // all read, and that a bare accountId beside the envelope is still read, so its string value
    // is refused.
    const IndexCase cases[] = {
        // ---- Under {"input"}.
        {"get_sale_detail", R"({"input":{"entryId":5}})", read},
        {"get_journal_entry_detail", R"({"input":{"entryId":5}})", read},
        {"get_sale_detail", R"({"entryId":5})", "missing field `input` at line 1 column 13"},
        {"record_sms_payment", R"({"notification":{}})", "missing field `input` at line 1 column 19"},
        {"get_customer_detail", R"({"customerId":4})", "missing field `input` at line 1 column 16"},
        {"import_products_bytes", R"({"fileBase64":"","created_by":3})", "missing field `input` at line 1 column 32"},
        // ---- Under envelopes of their own.
        {"update_settings", R"({"settings":{}})", read},
        {"update_settings", R"({"input":{}})", "missing field `settings` at line 1 column 12"},
        {"get_invoice_page", R"({"request":{"page":1,"page_size":20}})", read},
        {"get_product_page", R"({"page":1,"page_size":20})", "missing field `request` at line 1 column 25"},
        {"update_customer", R"({"input":{"id":1,"name":"A"}})", "missing field `customer` at line 1 column 29"},
        {"update_product", R"({"input":{}})", "missing field `product` at line 1 column 12"},
        {"update_draft_invoice", R"({"invoice_id":4})", "missing field `input` at line 1 column 16"},
        {"delete_draft_invoice", R"({"invoice_id":4,"input":{}})", read},
        {"delete_draft_invoice", R"({"input":{"invoice_id":7}})", "missing field `invoice_id` at line 1 column 26"},
        {"update_draft_purchase_order", "[3]", "invalid length 1, expected struct Wrapper with 2 elements at line 1 column 3"},
        {"delete_draft_purchase_order", "3", "invalid type: integer `3`, expected struct Wrapper at line 1 column 1"},
        // ---- Bare.
        {"login", R"({"pin":"123456","device":"till 2"})", read},
        {"login", R"({"input":{"pin":"123456"}})", "missing field `pin` at line 1 column 26"},
        {"deactivate_user", R"({"userId":4})", "missing field `user_id` at line 1 column 12"},
        {"get_invoice_detail", R"({"input":{"invoiceId":5}})", "missing field `invoiceId` at line 1 column 25"},
        {"get_purchase_order_details", R"({"po_id":12})", "missing field `poId` at line 1 column 12"},
        {"get_stock_movements", R"({"product_id":5})", "missing field `productId` at line 1 column 16"},
        {"export_balance_sheet_bytes", R"({"input":{"as_of_date":"2026-01-31"}})",
         "missing field `as_of_date` at line 1 column 37"},
        {"export_income_statement_bytes", R"({"input":{}})", "missing field `start_date` at line 1 column 12"},
        // ---- Bare, with the {"input"} form of older secondaries as well.
        {"get_account_ledger", R"({"accountId":7})", read},
        {"get_account_ledger", R"({"input":{"accountId":7}})", read},
        {"get_account_ledger", "[7]", read},
        {"get_account_ledger", R"({"input":{"accountId":7},"accountId":"x"})",
         R"(invalid type: string "x", expected i64 at line 1 column 40)"},
        {"get_account_ledger", "{}", "missing field `accountId` at line 1 column 2"},
        {"get_account_ledger", R"({"input":{}})", "missing field `accountId` at line 1 column 11"},
        {"get_account_ledger", R"({"input":null})", "missing field `accountId` at line 1 column 14"},
        {"get_account_ledger", R"({"input":{"accountId":1},"input":{"accountId":2}})",
         "duplicate field `input` at line 1 column 32"},
        {"get_account_ledger", "7", "invalid type: integer `7`, expected struct AccountIdParam at line 1 column 1"},
        {"get_invoice_payment_candidates", R"({"invoice_id":3,"balance_cents":500})", read},
        {"get_invoice_payment_candidates", R"({"input":{"invoice_id":3,"balance_cents":500}})", read},
        {"get_invoice_payment_candidates", "[12,450]", read},
        {"get_invoice_payment_candidates", R"({"invoice_id":3})", "missing field `balance_cents` at line 1 column 16"},
        {"get_invoice_payment_candidates", "[12]", "invalid length 1, expected struct Input with 2 elements at line 1 column 4"},
        // ---- Names are exact.
        {"Ping", "{}", "not in the index"},
        {"record_sale ", "{}", "not in the index"},
        {"", "{}", "not in the index"},
    };
    // Streams the command and body after a mismatch so the report names the row that broke.
    for (const auto& c : cases) EXPECT_EQ(outcome(c.command, c.body), c.expected) << c.command << " " << c.body;
}

// A command that reads no body never looks at it; every other command does.
TEST(LanCommandBodies, OnlyTheCommandsWithoutABodyLeaveItUnread) {
    // These bodies run from empty text and a mistyped envelope to plain words, a stray high byte,
    // unclosed arrays and a lone NUL. A bodyless command must give no refusal for any of them.
    const std::string unreadable[] = {"", "{}", R"({"input":1})", "not json", "\xFF{", "[[[[", std::string(1, '\0')};
    // seen catches a name listed twice, and without_body gathers the None family for comparison
    // with the expected list at the end.
    std::set<std::string_view> seen;
    std::set<std::string_view> without_body;
    for (const auto& entry : json::lan_command_bodies()) {
        // insert reports false in second when the name is already present.
        EXPECT_TRUE(seen.insert(entry.command).second) << "listed twice: " << entry.command;
        // The lookup must land on this very entry, so the listing and the lookup agree and no
        // earlier entry of the same name shadows it.
        EXPECT_EQ(json::find_lan_command_body(entry.command), &entry) << entry.command;
        if (entry.family == json::BodyFamily::None) {
            without_body.insert(entry.command);
            // Each of the bodies above must yield an empty refusal for these entries.
            for (const auto& body : unreadable) EXPECT_EQ(entry.refusal(body), std::nullopt) << entry.command;
        } else {
            // Every other family runs the parser first: an empty body fails at column 0 before any
            // envelope or field is checked.
            EXPECT_EQ(entry.refusal(""), "EOF while parsing a value at line 1 column 0") << entry.command;
            // The n of "not json" is taken as the start of a bare word, and the parse stops at the
            // second character.
            EXPECT_EQ(entry.refusal("not json"), "expected ident at line 1 column 2") << entry.command;
        }
    }
    // Exactly twenty commands read no body. Because whole sets are compared, a new bodyless
    // command, or a body given to one of these, fails here until this list changes.
    const std::set<std::string_view> expected{
        "logout", "ping", "get_app_version", "needs_first_user_setup", "list_users", "get_settings", "list_accounts",
        "list_journal_entries", "get_trial_balance", "get_ar_aging", "list_invoices", "list_products",
        "list_customers", "list_suppliers", "list_purchase_orders", "list_pending_sms_payments",
        "list_mobile_money_transactions", "export_products_bytes", "export_customers_bytes", "export_suppliers_bytes"};
    EXPECT_EQ(without_body, expected);
}

// What the command's handler is given: the record out of its one-key
// envelope, the bare record, or the two-key envelope whole.
TEST(LanCommandBodies, TheHandlerGetsTheCarriedValue) {
    // The body is typed by the command name given as the template argument. The one-key envelope
    // is stripped, so the handler sees the inner record's account_id.
    const auto ledger = json::read_command_body<"get_account_ledger">(R"({"input":{"accountId":7}})");
    // ASSERT ends the test on a refusal, printing it, before the value is dereferenced.
    ASSERT_TRUE(ledger) << ledger.error();
    EXPECT_EQ(ledger->account_id, 7);

    // A bare record whose keys come in another order than its members. The braced value lists
    // invoice_id then balance_cents, so 12 and 450 land by key, not by position.
    const auto candidates = json::read_command_body<"get_invoice_payment_candidates">(R"({"balance_cents":450,"invoice_id":12})");
    ASSERT_TRUE(candidates) << candidates.error();
    EXPECT_EQ(*candidates, (network::PaymentCandidatesLanInput{12, 450}));

    // A two-key envelope, here in array form, reaches the handler whole as a pair: first the
    // draft's id, then the record, with its currency text read into the enum.
    const auto draft = json::read_command_body<"update_draft_invoice">(
        R"([7,{"customer_id":2,"invoice_date":"2026-03-01","currency":"SOS","items":[],"discount_cents":0}])");
    ASSERT_TRUE(draft) << draft.error();
    EXPECT_EQ(draft->first, 7);
    EXPECT_EQ(draft->second.customer_id, 2);
    EXPECT_EQ(draft->second.currency, Currency::SOS);

    // The object form of this removal yields just the id. The index test above shows that its
    // array form is read too and that a bare number is refused.
    const auto removed = json::read_command_body<"delete_draft_purchase_order">(R"({"po_id":9})");
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(*removed, 9);

    // The paged request sits under request in its eight-element array form. An empty filter array
    // gives an engaged but empty list, which is kept apart from a null filter.
    const auto page = json::read_command_body<"get_pending_sms_payments_page">(R"({"request":[2,50,"x",null,null,[],null,null]})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->page, 2);
    EXPECT_EQ(page->page_size, 50);
    // ASSERT stops the test before the dereference below if the filters came back none.
    ASSERT_TRUE(page->filters);
    EXPECT_TRUE(page->filters->empty());

    // ping reads no body, so even bytes that are not JSON give a value.
    EXPECT_TRUE(json::read_command_body<"ping">("\xFF not json"));
}

// Reads the pairing record by its type rather than by a command name. It prints the name and code,
// or passes the refusal through.
std::string pairing(std::string_view body) {
    auto pair = json::read_lan_body<network::PairRequest>(body);
    return pair ? fmt::format("{} / {}", pair->device_name, pair->code) : pair.error();
}

TEST(LanPairRequest, ReadsTheDeviceNameAndCode) {
    // Keys may come in any order and unknown ones such as os are skipped, while the array form
    // takes the name and then the code. In this record both integers are shown as *** in refusals,
    // whereas other records in the index test echo the integer itself. Anything after the closing
    // brace is refused, here at column 42, where the trailing { sits.
    const IndexCase cases[] = {
        {"", R"({"device_name":"Till 2","code":"483920"})", "Till 2 / 483920"},
        {"", R"({"code":"483920","os":"android","device_name":"Till 2"})", "Till 2 / 483920"},
        {"", R"(["Till 2","483920"])", "Till 2 / 483920"},
        {"", R"({"code":"483920"})", "missing field `device_name` at line 1 column 17"},
        {"", "{}", "missing field `device_name` at line 1 column 2"},
        {"", R"({"device_name":"Till 2"})", "missing field `code` at line 1 column 24"},
        {"", R"(["Till 2"])", "invalid length 1, expected struct PairRequest with 2 elements at line 1 column 10"},
        {"", R"({"device_name":"a","device_name":"b","code":"1"})", "duplicate field `device_name` at line 1 column 32"},
        {"", R"({"code":"1","code":"2"})", "duplicate field `code` at line 1 column 18"},
        {"", R"("Till 2")", R"(invalid type: string "Till 2", expected struct PairRequest at line 1 column 8)"},
        {"", R"({"device_name":5,"code":"1"})", "invalid type: integer `***`, expected a string at line 1 column 16"},
        // The code is a secret: a refusal names its type, never its digits.
        {"", R"({"device_name":"Till 2","code":483920})",
         "invalid type: integer `***`, expected a string at line 1 column 37"},
        {"", R"({"device_name":"Till 2","code":[4,8,3]})",
         "invalid type: sequence, expected a string at line 1 column 31"},
        {"", R"({"device_name":"Till 2","code":"483920"} {)", "trailing characters at line 1 column 42"},
    };
    // Prints the body with a mismatch, since every command cell in this table is empty.
    for (const auto& c : cases) EXPECT_EQ(pairing(c.body), c.expected) << c.body;
}

}  // namespace
}  // namespace shop
