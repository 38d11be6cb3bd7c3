// The readers of the window's input records: every record checked against its
// key table (presence, value kinds, both forms, first failing key), then each
// group's own values, defaults and refusals.
#include "json/input_readers.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "core/json/input_limit_probes.hpp"
#include "json/lan/body.hpp"
#include "json/lan/records.hpp"

namespace shop {
namespace {

// A test string that is not JSON records a failure and yields a default Value. The test then goes
// on and reports the real mismatch instead of stopping.
json::Value parse(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << "bad test JSON: " << text;
    return value.value_or(json::Value{});
}

// Turns a read into one comparable string: empty when the record reads, otherwise the reader's
// refusal. This is why the cases below write "" for values that must read.
template <typename R>
std::string error_of(const json::Value& value) {
    auto record = json::read_as<R>(value);
    return record ? std::string() : record.error();
}

// On a refusal this adds a failure naming the text and returns a default R, so the comparison that
// follows also fails without ending the test.
template <typename R>
R read_ok(std::string_view text) {
    auto record = json::read_as<R>(parse(text));
    if (!record) {
        ADD_FAILURE() << text << ": " << record.error();
        return R{};
    }
    return *record;
}

// ---- Every record against its key table.

// One declared field as the key table gives it: "key:type" where the type is
// text, date (a calendar date), secret (a text
// that is a PIN or token), int, bool, real, port, list,
// source or e:<a valid text> for an enumeration; a trailing ? marks optional
// and = defaulted ("int?=" is optional with the default absent), * a field
// whose refusals hide the value (it shares a record with a PIN or token).
struct DeclaredField {
    // The key exactly as it must appear in the object form.
    std::string key;
    // One of text, date, moment (an RFC 3339 moment), secret, int, real, bool, port, list, source,
    // or "e" for an enumeration.
    std::string kind;
    // For an enumeration, one valid variant name. sample() uses it as the field's value.
    std::string enum_text;
    // Set by '?': the field may be null or left out of the object.
    bool optional = false;
    // Set by '=': the field may be left out, and a short array may stop before it.
    bool defaulted = false;
    // Set by '*': the field's refusals show "***" instead of its value.
    bool hidden = false;
};

// Splits the table on blanks and reads each word as key:type. The '*' is stripped before the
// enumeration split, so it never ends up in the variant text. Example: "role:e:owner*" becomes
// hidden, with type "e:owner", variant "owner" and kind "e". Example:
// "fulfillment_location:e=:store" has its markers between the e and the second colon, so type
// becomes "e=", which then yields defaulted and kind "e".
std::vector<DeclaredField> parse_fields(std::string_view table) {
    std::vector<DeclaredField> fields;
    std::istringstream words{std::string(table)};
    std::string word;
    while (words >> word) {
        DeclaredField f;
        const auto colon = word.find(':');
        f.key = word.substr(0, colon);
        std::string type = word.substr(colon + 1);
        if (type.ends_with('*')) {
            f.hidden = true;
            type.pop_back();
        }
        if (type.starts_with("e")) {
            const auto second = type.find(':');
            f.enum_text = type.substr(second + 1);
            type = "e" + type.substr(1, second - 1);
        }
        // Strips trailing markers in any order. For example, "text?=" sets both defaulted and
        // optional and leaves kind "text". The conditional picks which flag receives true.
        while (!type.empty() && (type.back() == '?' || type.back() == '=')) {
            (type.back() == '?' ? f.optional : f.defaulted) = true;
            type.pop_back();
        }
        f.kind = type;
        fields.push_back(f);
    }
    return fields;
}

// The kinds that read from a JSON string and report "a string" as what was expected.
bool is_text_kind(const DeclaredField& f) {
    return f.kind == "text" || f.kind == "secret" || f.kind == "date" || f.kind == "moment";
}

// Returns one valid value per kind. It is used both for the object and for the positional array,
// so both forms carry the same data. A source is given in its object form, and an enumeration
// gives its variant text.
json::Value sample(const DeclaredField& f) {
    if (f.kind == "date") return "2024-05-01";
    if (f.kind == "moment") return "2024-05-01T10:00:00Z";
    if (f.kind == "text" || f.kind == "secret") return "t";
    if (f.kind == "int") return 7;
    if (f.kind == "real") return 2.5;
    if (f.kind == "bool") return true;
    if (f.kind == "port") return 8080;
    if (f.kind == "list") return json::Array{};
    if (f.kind == "source") return json::Object{{"type", "sale"}, {"id", 4}};
    return json::Value(f.enum_text);
}

// Gives the "expected ..." wording the reader uses for each kind. Enumerations fall through to
// "string or map" because they accept "variant" and {"variant":null}.
std::string expectation(const DeclaredField& f) {
    if (is_text_kind(f)) return "a string";
    if (f.kind == "int") return "i64";
    if (f.kind == "real") return "f64";
    if (f.kind == "bool") return "a boolean";
    if (f.kind == "port") return "u16";
    if (f.kind == "list") return "a sequence";
    if (f.kind == "source") return "adjacently tagged enum MobileMoneySource";
    return "string or map";
}

// A value of the wrong kind for the field, and the refusal it must give.
std::pair<json::Value, std::string> wrong_kind(const DeclaredField& f) {
    // Numeric kinds get the string "x"; every other kind gets the integer 5. A secret is always
    // hidden, and other fields are hidden when marked '*'. For example, user_id in
    // ReactivateUserInput gives "invalid type: string \"***\", expected i64".
    const bool hidden = f.hidden || f.kind == "secret";
    if (f.kind == "int" || f.kind == "real" || f.kind == "port") {
        return {"x", fmt::format("invalid type: string \"{}\", expected {}", hidden ? "***" : "x", expectation(f))};
    }
    return {5, fmt::format("invalid type: integer `{}`, expected {}", hidden ? "***" : "5", expectation(f))};
}

// One record's entry. `count` is stated apart from the field text, so a word lost from the table
// fails the size check before any other step. `check` holds check_against_table for the record's
// own type, which lets an untyped parameter list run typed checks.
struct KeyTable {
    const char* name;
    std::size_t count;
    const char* fields;
    void (*check)(const KeyTable&);
};

// Lets GoogleTest name the parameter by record in failure output, instead of dumping its bytes.
void PrintTo(const KeyTable& table, std::ostream* out) { *out << table.name; }

template <typename R>
void check_against_table(const KeyTable& table) {
    const auto fields = parse_fields(table.fields);
    ASSERT_EQ(fields.size(), table.count) << "key table of " << table.name;
    const std::string name = table.name;
    // For example, "struct NewSaleInput with 15 elements", or "struct GetSaleDetailInput with 1
    // element" with no plural s.
    const std::string length_text =
        fmt::format("struct {} with {} element{}", name, table.count, table.count == 1 ? "" : "s");

    // Builds both forms in declared order. Reading both and comparing the results proves that
    // array position i fills the member named by key i.
    json::Object full;
    json::Array positional;
    for (const auto& f : fields) {
        full[f.key] = sample(f);
        positional.push_back(sample(f));
    }
    auto from_object = json::read_as<R>(json::Value(full));
    ASSERT_TRUE(from_object) << from_object.error();
    auto from_array = json::read_as<R>(json::Value(positional));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_TRUE(*from_object == *from_array) << "object and array forms differ";

    // Neither an object nor an array.
    EXPECT_EQ(error_of<R>(json::Value()), "invalid type: null, expected struct " + name);
    EXPECT_EQ(error_of<R>(json::Value(5)), "invalid type: integer `5`, expected struct " + name);
    EXPECT_EQ(error_of<R>(json::Value("x")), "invalid type: string \"x\", expected struct " + name);

    // Arrays: one element too many, and every shorter prefix.
    json::Array longer = positional;
    // With one value more than the fields, the refusal gives the full length and asks for fewer
    // elements.
    longer.push_back(1);
    EXPECT_EQ(error_of<R>(json::Value(longer)),
              fmt::format("invalid length {}, expected fewer elements in array", longer.size()));
    // Each shorter prefix must be refused unless every left-out field is defaulted. The reported
    // length counts the defaulted slots the reader skips over. For NewCustomerInput, a prefix of 5
    // stops at fields 5 to 7, which are defaulted, then at created_by, giving "invalid length 8".
    // For NewSaleInput, a prefix of 14 reads because only idempotency_key is missing. '?' alone
    // does not let an array end early.
    for (std::size_t given = 0; given < fields.size(); ++given) {
        json::Array prefix(positional.begin(), positional.begin() + static_cast<std::ptrdiff_t>(given));
        std::size_t missing = given;
        while (missing < fields.size() && fields[missing].defaulted) ++missing;
        const std::string expected =
            missing == fields.size() ? "" : fmt::format("invalid length {}, expected {}", missing, length_text);
        EXPECT_EQ(error_of<R>(json::Value(prefix)), expected) << given << " elements";
    }

    // Object: each key left out, null, and of the wrong kind.
    std::string first_required;
    // Each pass starts again from the full object, so only one key differs from the valid record.
    for (const auto& f : fields) {
        SCOPED_TRACE(f.key);
        const bool required = !f.optional && !f.defaulted;
        if (required && first_required.empty()) first_required = f.key;
        json::Object object = full;
        object.erase(f.key);
        // Leaving a key out is refused only for required fields. Optional and defaulted fields
        // read without it.
        EXPECT_EQ(error_of<R>(json::Value(object)), required ? "missing field `" + f.key + "`" : "");
        object[f.key] = nullptr;
        // Null is accepted only with '?'. A field that is defaulted but not optional, such as
        // opening_balance_cents, refuses an explicit null.
        EXPECT_EQ(error_of<R>(json::Value(object)),
                  f.optional ? "" : "invalid type: null, expected " + expectation(f));
        auto [bad, refusal] = wrong_kind(f);
        object[f.key] = bad;
        EXPECT_EQ(error_of<R>(json::Value(object)), refusal);
        // A key that differs only in letter case names no field.
        object.erase(f.key);
        std::string upper = f.key;
        // Only the first letter is raised, so "name" becomes "Name". The reader treats it as an
        // undeclared key, and the record behaves as if the field were missing.
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
        object[upper] = sample(f);
        EXPECT_EQ(error_of<R>(json::Value(object)), required ? "missing field `" + f.key + "`" : "");
    }
    // With nothing given, the first required key in declared order is reported. If every key is
    // optional or defaulted, the empty object reads.
    EXPECT_EQ(error_of<R>(json::Value(json::Object{})),
              first_required.empty() ? "" : "missing field `" + first_required + "`");

    // With every value wrong, the key that sorts first is the one reported.
    json::Object all_wrong;
    // Every key is present with a wrong value. The expected refusal is the one for the key that is
    // smallest in byte order, not the first declared. For NewUserInput this is "name", giving
    // "invalid type: integer `***`, expected a string".
    for (const auto& f : fields) all_wrong[f.key] = wrong_kind(f).first;
    const auto first = std::min_element(fields.begin(), fields.end(),
                                        [](const DeclaredField& a, const DeclaredField& b) { return a.key < b.key; });
    EXPECT_EQ(error_of<R>(json::Value(all_wrong)), wrong_kind(*first).second);

    // Keys the record does not declare are skipped whatever they hold.
    json::Object extra = full;
    // The extra value mixes an object, a null and a float, so that no kind of value under an
    // undeclared key can cause a refusal. The record must also equal the one read without it.
    extra["not_a_field"] = json::Array{json::Object{{"x", nullptr}}, 1.5};
    auto with_extra = json::read_as<R>(json::Value(extra));
    ASSERT_TRUE(with_extra) << with_extra.error();
    EXPECT_TRUE(*with_extra == *from_object);
}

// Pairs the table text with check_against_table for R, so that the record type is given only once
// per entry.
template <typename R>
KeyTable table(const char* name, std::size_t count, const char* fields) {
    return {name, count, fields, &check_against_table<R>};
}

// Built once on first call and returned by reference. It feeds both the parameterised suite and
// the coverage test. Each table lists every declared key in declared order, because the array form
// and the prefix lengths depend on that order.
const std::vector<KeyTable>& key_tables() {
    static const std::vector<KeyTable> tables{
        table<NewSaleInput>("NewSaleInput", 15,
                            "entry_date:date cashier_id:int customer_id:int? items:list payment_method:e:cash "
                            "payment_account_id:int revenue_account_id:int currency:e:USD reference_number:text? "
                            "cogs_account_id:int inventory_account_id:int discount_account_id:int "
                            "discount_cents:int fulfillment_location:text? idempotency_key:text?="),
        table<SaleLineItemInput>("SaleLineItemInput", 3, "product_id:int qty:int fulfillment_location:e:store"),
        table<GetSaleDetailInput>("GetSaleDetailInput", 1, "entryId:int"),
        table<NewRefundInput>("NewRefundInput", 10,
                              "sale_id:int items:list reason:text? entry_date:date payment_account_id:int "
                              "revenue_account_id:int discount_account_id:int cogs_account_id:int "
                              "inventory_account_id:int created_by:int"),
        table<RefundLineItemInput>("RefundLineItemInput", 3, "product_id:int qty:int fulfillment_location:e=:store"),
        table<NewUserInput>("NewUserInput", 3, "name:text* pin:secret role:e:owner*"),
        table<FirstUserInput>("FirstUserInput", 2, "name:text* pin:secret"),
        table<ReactivateUserInput>("ReactivateUserInput", 2, "user_id:int* pin:secret"),
        table<NewAccountInput>("NewAccountInput", 3, "name:text account_type:e:asset parent_id:int?"),
        table<NewJournalEntryInput>("NewJournalEntryInput", 5,
                                    "entry_date:date memo:text? currency:e:USD lines:list created_by:int"),
        table<JournalLineInput>("JournalLineInput", 3, "account_id:int debit_cents:int credit_cents:int"),
        table<Journalentrydetailinput>("Journalentrydetailinput", 1, "entryId:int"),
        table<FundTransferInput>("FundTransferInput", 6,
                                 "from_account_id:int to_account_id:int amount_cents:int entry_date:date "
                                 "memo:text? created_by:int"),
        table<IncomeStatementInput>("IncomeStatementInput", 4,
                                    "start_date:date end_date:date cogs_account_id:int discount_account_id:int?="),
        table<BalanceSheetInput>("BalanceSheetInput", 1, "as_of_date:date"),
        table<CashFlowInput>("CashFlowInput", 4,
                             "start_date:date end_date:date cash_account_id:int mobile_money_account_id:int"),
        table<EquityStatementInput>("EquityStatementInput", 2, "start_date:date end_date:date"),
        table<NewInvoiceInput>("NewInvoiceInput", 6,
                               "customer_id:int invoice_date:date due_date:date? currency:e:SOS "
                               "discount_cents:int? items:list"),
        table<InvoiceLineItemInput>("InvoiceLineItemInput", 6,
                                    "description:text qty:int unit_price_cents:int product_id:int? "
                                    "product_name:text? fulfillment_location:e=:warehouse"),
        table<SendInvoiceInput>("SendInvoiceInput", 8,
                                "invoice_id:int entry_date:date ar_account_id:int revenue_account_id:int "
                                "cogs_account_id:int inventory_account_id:int created_by:int "
                                "discount_account_id:int"),
        table<VoidInvoiceInput>("VoidInvoiceInput", 8,
                                "invoice_id:int entry_date:date ar_account_id:int revenue_account_id:int "
                                "discount_account_id:int cogs_account_id:int inventory_account_id:int "
                                "created_by:int"),
        table<RecordPaymentInput>("RecordPaymentInput", 10,
                                  "invoice_id:int payment_date:date amount_cents:int currency:e:USD "
                                  "method:e:mobile_money reference_number:text? ar_account_id:int "
                                  "payment_account_id:int created_by:int matched_notification_id:int?"),
        table<NewCreditNoteInput>("NewCreditNoteInput", 10,
                                  "invoice_id:int items:list reason:text? entry_date:date ar_account_id:int "
                                  "revenue_account_id:int discount_account_id:int cogs_account_id:int "
                                  "inventory_account_id:int created_by:int"),
        table<CreditNoteLineItemInput>("CreditNoteLineItemInput", 2, "invoice_item_id:int qty:int"),
        table<NewProductInput>("NewProductInput", 10,
                               "sku:text? name:text price_cents:int cost_cents:int currency:e:USD stock_qty:int "
                               "opening_stock_offset_account_id:int? inventory_account_id:int? created_by:int "
                               "is_taxable:bool?="),
        table<UpdateProductInput>("UpdateProductInput", 6,
                                  "id:int sku:text? name:text price_cents:int cost_cents:int is_taxable:bool?="),
        table<AdjustStockInput>("AdjustStockInput", 6,
                                "product_id:int qty_change:int reason:e:correction offset_account_id:int "
                                "inventory_account_id:int created_by:int"),
        table<TransferStockInput>("TransferStockInput", 4,
                                  "product_id:int qty:int direction:e:to_store created_by:int"),
        table<NewCustomerInput>("NewCustomerInput", 9,
                                "name:text phone:text currency:e:USD guarantor_name:text? guarantor_phone:text? "
                                "ar_account_id:int?= opening_balance_offset_account_id:int?= "
                                "opening_balance_cents:int= created_by:int"),
        table<CustomerUpdate>("CustomerUpdate", 5,
                              "id:int name:text phone:text? guarantor_name:text? guarantor_phone:text?"),
        table<GetCustomerDetailInput>("GetCustomerDetailInput", 1, "customerId:int"),
        table<NewSupplierInput>("NewSupplierInput", 7,
                                "name:text phone:text? currency:e:USD ap_account_id:int?= "
                                "opening_balance_offset_account_id:int?= opening_balance_cents:int= "
                                "created_by:int"),
        table<NewPurchaseOrderInput>("NewPurchaseOrderInput", 5,
                                     "supplier_id:int order_date:date currency:e:USD items:list created_by:int"),
        table<PurchaseOrderLineItemInput>("PurchaseOrderLineItemInput", 3,
                                          "product_id:int qty:int unit_cost_cents:int"),
        table<ReceivePurchaseOrderInput>("ReceivePurchaseOrderInput", 6,
                                         "po_id:int entry_date:date ap_account_id:int inventory_account_id:int "
                                         "created_by:int item_locations:list="),
        table<ReceiveLineLocationInput>("ReceiveLineLocationInput", 2,
                                        "purchase_order_item_id:int fulfillment_location:e=:warehouse"),
        table<NewPurchaseOrderReturnInput>("NewPurchaseOrderReturnInput", 7,
                                           "purchase_order_id:int items:list reason:text? entry_date:date "
                                           "ap_account_id:int inventory_account_id:int created_by:int"),
        table<PurchaseOrderReturnLineItemInput>("PurchaseOrderReturnLineItemInput", 2,
                                                "purchase_order_item_id:int qty:int"),
        table<NewSmsPaymentNotification>("NewSmsPaymentNotification", 4,
                                         "amount_cents:int sender_number:text sms_timestamp:moment "
                                         "idempotency_key:text"),
        table<MatchSmsPaymentInput>("MatchSmsPaymentInput", 2, "notification_id:int sale_id:int"),
        table<MarkReconciledInput>("MarkReconciledInput", 2, "source:source reconciled:bool"),
        table<PageRequest>("PageRequest", 8,
                           "page:int page_size:int search:text? sort_by:text? sort_order:text? filters:list? "
                           "start_date:date? end_date:date?"),
        table<FilterPair>("FilterPair", 2, "field:text value:text"),
        table<ImportProductsBytesInput>("ImportProductsBytesInput", 4,
                                        "fileBase64:text created_by:int inventory_account_id:int? "
                                        "offset_account_id:int?"),
        table<ImportCustomersBytesInput>("ImportCustomersBytesInput", 4,
                                         "fileBase64:text created_by:int ar_account_id:int? offset_account_id:int?"),
        table<ImportSuppliersBytesInput>("ImportSuppliersBytesInput", 4,
                                         "fileBase64:text created_by:int ap_account_id:int? offset_account_id:int?"),
        table<AppSettings>("AppSettings", 21,
                           "default_cash_account_id:int? default_mobile_money_account_id:int? "
                           "default_revenue_account_id:int? default_ar_account_id:int? "
                           "default_usd_to_sos_rate:real? low_stock_threshold:int? default_ap_account_id:int? "
                           "default_inventory_account_id:int? default_cogs_account_id:int? logo_path:text? "
                           "business_name:text? default_discount_account_id:int? "
                           "default_general_expense_account_id:int? business_address:text? "
                           "business_phone:text? tax_id:text? default_opening_balance_equity_account_id:int? "
                           "device_identifier:text? tax_rate_bps:int= tax_label:text= "
                           "default_tax_payable_account_id:int?="),
        table<SaveSecondaryConfigInput>("SaveSecondaryConfigInput", 3,
                                        "primary_ip:text* primary_port:port* device_token:secret"),
        table<ReportErrorInput>("ReportErrorInput", 4,
                                "error_type:text message:text stack_trace:text? context:text?"),
        table<SubmitBugReportInput>("SubmitBugReportInput", 2, "description:text contact_info:text?"),
    };
    return tables;
}

class InputRecordTable : public ::testing::TestWithParam<KeyTable> {};

// Runs the typed check stored in the parameter on the parameter itself.
TEST_P(InputRecordTable, FollowsItsKeyTable) { GetParam().check(GetParam()); }

// Each instance is named after its record, for example
// EveryInputRecord/InputRecordTable.FollowsItsKeyTable/NewSaleInput. The names must therefore be
// unique, which the coverage test checks.
INSTANTIATE_TEST_SUITE_P(EveryInputRecord, InputRecordTable, ::testing::ValuesIn(key_tables()),
                         [](const auto& info) { return std::string(info.param.name); });

// Ties the tables to the reader's list of records. A record added to json::InputRecords without a
// table changes the tuple size and fails the first check. The sorted scan with adjacent_find
// catches a record listed twice.
TEST(InputRecordCoverage, EveryRecordOnce) {
    EXPECT_EQ(key_tables().size(), std::tuple_size_v<json::InputRecords>);
    EXPECT_EQ(key_tables().size(), 50u);
    std::vector<std::string> names;
    for (const auto& t : key_tables()) names.emplace_back(t.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// ---- Group by group: values land in the right members, defaults, refusals.

struct TextCase {
    // Shown in the failure message to tell cases apart.
    const char* name;
    // The input text, parsed as JSON by parse() before reading.
    const char* json;
    const char* error;  // empty when the value reads
};

template <typename R>
void expect_cases(std::initializer_list<TextCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(error_of<R>(parse(c.json)), c.error) << c.name;
}

// One sale written both ways must give equal records. The array form has 14 values because
// idempotency_key, the last field, is defaulted. The object form writes enumerations in their map
// form, such as {"warehouse":null}. The sale's own fulfillment_location is plain text, so
// "anything" reads.
TEST(SaleAndRefundInputs, ReadFieldsByPositionAndKey) {
    const NewSaleInput sale{
        .entry_date = "2024-05-01",
        .cashier_id = 2,
        .customer_id = std::nullopt,
        .items = {{.product_id = 10, .qty = 3, .fulfillment_location = FulfillmentLocation::Warehouse}},
        .payment_method = PaymentMethod::MobileMoney,
        .payment_account_id = 6,
        .revenue_account_id = 7,
        .currency = Currency::SOS,
        .reference_number = "REF",
        .cogs_account_id = 10,
        .inventory_account_id = 11,
        .discount_account_id = 12,
        .discount_cents = 13,
        .fulfillment_location = "anything",
        .idempotency_key = std::nullopt,
    };
    EXPECT_EQ(read_ok<NewSaleInput>(R"(["2024-05-01",2,null,[[10,3,"warehouse"]],"mobile_money",6,7,"SOS","REF",
                                        10,11,12,13,"anything"])"),
              sale);
    EXPECT_EQ(read_ok<NewSaleInput>(R"({"entry_date":"2024-05-01","cashier_id":2,
        "items":[{"product_id":10,"qty":3,"fulfillment_location":{"warehouse":null}}],
        "payment_method":{"mobile_money":null},"payment_account_id":6,"revenue_account_id":7,"currency":"SOS",
        "reference_number":"REF","cogs_account_id":10,"inventory_account_id":11,"discount_account_id":12,
        "discount_cents":13,"fulfillment_location":"anything"})"),
              sale);

    // The refund line omits its location in the array form, so the reader fills it with Store. The
    // reason "" stays empty text rather than absent.
    const NewRefundInput refund{
        .sale_id = 1,
        .items = {{.product_id = 5, .qty = 2, .fulfillment_location = FulfillmentLocation::Store}},
        .reason = "",
        .entry_date = "2024-05-02",
        .payment_account_id = 5,
        .revenue_account_id = 6,
        .discount_account_id = 7,
        .cogs_account_id = 8,
        .inventory_account_id = 9,
        .created_by = 10,
    };
    EXPECT_EQ(read_ok<NewRefundInput>(R"([1,[[5,2]],"","2024-05-02",5,6,7,8,9,10])"), refund);
    // The key is camel case "entryId" while the member is entry_id. Both forms fill the same
    // member.
    EXPECT_EQ(read_ok<GetSaleDetailInput>("[12]").entry_id, 12);
    EXPECT_EQ(read_ok<GetSaleDetailInput>(R"({"entryId":12})").entry_id, 12);
}

TEST(SaleAndRefundInputs, RefuseByTheFirstFailingRule) {
    // A valid sale with one key replaced or dropped by each case.
    const char* base = R"({"entry_date":"2024-05-01","cashier_id":1,"customer_id":null,
        "items":[{"product_id":1,"qty":1,"fulfillment_location":"store"}],"payment_method":"cash",
        "payment_account_id":1,"revenue_account_id":1,"currency":"USD","reference_number":null,
        "cogs_account_id":1,"inventory_account_id":1,"discount_account_id":1,"discount_cents":0})";
    // One variation of the valid sale: keys set over the base, keys dropped, and the refusal
    // expected.
    struct Patch {
        const char* name;
        const char* set;     // keys to put over the base
        const char* remove;  // keys to drop, blank-separated
        const char* error;
    };
    // Points fixed by these cases: 2^63 is an invalid value, while the int64 minimum reads. 1e3
    // and 7.0 are floating point even when whole. A map-form variant must hold exactly one key,
    // and its value must be null. Among several bad values, "cashier_id" is reported because it
    // sorts first. In a list, the first failing line is reported and later short lines are never
    // reached.
    const Patch patches[] = {
        {"walk_in_without_customer", "{}", "customer_id", ""},
        {"without_discount", "{}", "discount_cents", "missing field `discount_cents`"},
        {"declared_order_for_missing", "{}", "entry_date items", "missing field `entry_date`"},
        {"key_order_for_bad_values", R"({"cashier_id":"7","payment_method":"card"})", "",
         R"(invalid type: string "7", expected i64)"},
        {"two_bad_values", R"({"cashier_id":"7","currency":1})", "", R"(invalid type: string "7", expected i64)"},
        {"cashier_float", R"({"cashier_id":7.0})", "", "invalid type: floating point `7.0`, expected i64"},
        {"cashier_above_i64", R"({"cashier_id":9223372036854775808})", "",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"cashier_i64_min", R"({"cashier_id":-9223372036854775808})", "", ""},
        {"cashier_null", R"({"cashier_id":null})", "", "invalid type: null, expected i64"},
        {"cashier_exponent", R"({"cashier_id":1e3})", "", "invalid type: floating point `1000.0`, expected i64"},
        {"method_unknown", R"({"payment_method":"card"})", "",
         "unknown variant `card`, expected `cash` or `mobile_money`"},
        {"method_other_case", R"({"payment_method":"Cash"})", "",
         "unknown variant `Cash`, expected `cash` or `mobile_money`"},
        {"method_number", R"({"payment_method":1})", "", "invalid type: integer `1`, expected string or map"},
        {"method_map_form", R"({"payment_method":{"cash":null}})", "", ""},
        {"method_map_with_value", R"({"payment_method":{"cash":1}})", "", "invalid type: integer `1`, expected unit"},
        {"method_empty_map", R"({"payment_method":{}})", "", "invalid value: map, expected map with a single key"},
        {"method_two_keys", R"({"payment_method":{"cash":null,"mobile_money":null}})", "",
         "invalid value: map, expected map with a single key"},
        {"method_map_unknown_key", R"({"payment_method":{"card":null}})", "",
         "unknown variant `card`, expected `cash` or `mobile_money`"},
        {"currency_unknown", R"({"currency":"EUR"})", "", "unknown variant `EUR`, expected `USD` or `SOS`"},
        {"currency_trailing_blank", R"({"currency":"USD "})", "", "unknown variant `USD `, expected `USD` or `SOS`"},
        {"sale_location_any_text", R"({"fulfillment_location":"nowhere"})", "", ""},
        {"sale_location_number", R"({"fulfillment_location":5})", "", "invalid type: integer `5`, expected a string"},
        {"items_object", R"({"items":{}})", "", "invalid type: map, expected a sequence"},
        {"items_null", R"({"items":null})", "", "invalid type: null, expected a sequence"},
        {"items_empty", R"({"items":[]})", "", ""},
        {"line_without_location", R"({"items":[{"product_id":1,"qty":1}]})", "",
         "missing field `fulfillment_location`"},
        {"line_location_unknown", R"({"items":[{"product_id":1,"qty":1,"fulfillment_location":"shop"}]})", "",
         "unknown variant `shop`, expected `store` or `warehouse`"},
        {"first_failing_line_only", R"({"items":[[1,1,"store"],[1,"x","store"],[1]]})", "",
         R"(invalid type: string "x", expected i64)"},
        {"reference_empty_text", R"({"reference_number":""})", "", ""},
    };
    // The base is parsed once and copied for each patch, so patches never affect one another.
    const auto base_object = parse(base).as_object();
    for (const auto& p : patches) {
        json::Object object = base_object;
        const json::Value set = parse(p.set);
        // An empty "{}" set leaves the base as it is, for cases that only drop keys.
        for (const auto& [key, value] : set.as_object()) object[key] = value;
        std::istringstream keys(p.remove);
        // The remove list is split on blanks, so a case can drop several keys, for example
        // "entry_date items".
        for (std::string key; keys >> key;) object.erase(key);
        EXPECT_EQ(error_of<NewSaleInput>(json::Value(object)), p.error) << p.name;
    }
}

TEST(SaleAndRefundInputs, LinesAndShortArrays) {
    // A sale line has no default location, so [5,2] is refused with length 2. A wrong type in an
    // early element is reported before the short length, as in ["5",2]. A negative quantity reads
    // as an integer but then meets the line's range rule.
    expect_cases<SaleLineItemInput>({
        {"empty_array", "[]", "invalid length 0, expected struct SaleLineItemInput with 3 elements"},
        {"no_default_location", "[5,2]", "invalid length 2, expected struct SaleLineItemInput with 3 elements"},
        {"too_long", R"([5,2,"store",1])", "invalid length 4, expected fewer elements in array"},
        {"bad_value_before_length", R"(["5",2])", R"(invalid type: string "5", expected i64)"},
        {"negative_quantity", R"([5,-2,"store"])", "qty must be between 1 and 1000000000"},
    });
    // The refund line's location defaults only when it is absent. An explicit null is refused in
    // both the object and the array form.
    expect_cases<RefundLineItemInput>({
        {"location_defaults", "[5,2]", ""},
        {"null_location", R"({"product_id":5,"qty":1,"fulfillment_location":null})",
         "invalid type: null, expected string or map"},
        {"null_location_in_array", "[5,1,null]", "invalid type: null, expected string or map"},
    });
    // The object form with keys out of order also fills the default.
    EXPECT_EQ(read_ok<RefundLineItemInput>("[5,2]").fulfillment_location, FulfillmentLocation::Store);
    EXPECT_EQ(read_ok<RefundLineItemInput>(R"({"qty":1,"product_id":5})").fulfillment_location,
              FulfillmentLocation::Store);
    expect_cases<NewSaleInput>({
        {"two_elements", R"(["2024-05-01",1])", "invalid length 2, expected struct NewSaleInput with 15 elements"},
    });
    // Only the declared key spelling names the field, so snake case "entry_id" leaves entryId
    // missing.
    expect_cases<GetSaleDetailInput>({
        {"snake_case_key", R"({"entry_id":12})", "missing field `entryId`"},
        {"empty_array", "[]", "invalid length 0, expected struct GetSaleDetailInput with 1 element"},
    });
}

// NewUserInput marks name and role '*' next to the pin, so their refusals show "***" as well. In
// the object form, keys may come in any order, and an undeclared key "x" is skipped.
TEST(StaffInputs, ReadAndKeepPinsOutOfMessages) {
    const NewUserInput user{.name = "Ann", .pin = "123456", .role = UserRole::Bookkeeper};
    EXPECT_EQ(read_ok<NewUserInput>(R"(["Ann","123456","bookkeeper"])"), user);
    EXPECT_EQ(read_ok<NewUserInput>(R"({"role":{"bookkeeper":null},"pin":"123456","name":"Ann","x":[1]})"), user);
    // The PIN is text, so the leading zeros in "0042" are kept.
    EXPECT_EQ(read_ok<FirstUserInput>(R"(["Ann","0042"])"), (FirstUserInput{.name = "Ann", .pin = "0042"}));
    EXPECT_EQ(read_ok<ReactivateUserInput>(R"([4,"999999"])"), (ReactivateUserInput{.user_id = 4, .pin = "999999"}));

    // A refusal shows "***" wherever it would have shown a value. Kinds that carry no value to
    // show, such as a sequence or a map, are named without it. An unknown role is hidden too,
    // because the record holds a PIN. When pin and role are both wrong, pin is reported because it
    // sorts first.
    expect_cases<NewUserInput>({
        {"pin_number", R"({"name":"A","pin":123456,"role":"owner"})",
         "invalid type: integer `***`, expected a string"},
        {"pin_float", R"({"name":"A","pin":1.5,"role":"owner"})",
         "invalid type: floating point `***`, expected a string"},
        {"pin_boolean", R"({"name":"A","pin":true,"role":"owner"})",
         "invalid type: boolean `***`, expected a string"},
        {"pin_list", R"({"name":"A","pin":[1],"role":"owner"})", "invalid type: sequence, expected a string"},
        {"pin_in_array_form", R"(["A",123456,"owner"])", "invalid type: integer `***`, expected a string"},
        {"pin_before_role", R"({"name":"A","pin":2,"role":1})", "invalid type: integer `***`, expected a string"},
        {"role_unknown", R"({"name":"A","pin":"1","role":"admin"})",
         "unknown variant `***`, expected one of `owner`, `bookkeeper`, `cashier`"},
        {"role_map_with_value", R"({"name":"A","pin":"1","role":{"owner":1}})",
         "invalid type: integer `***`, expected unit"},
        {"role_two_keys", R"({"name":"A","pin":"1","role":{"owner":null,"cashier":null}})",
         "invalid value: map, expected map with a single key"},
        {"role_number", R"({"name":"A","pin":"1","role":3})", "invalid type: integer `***`, expected string or map"},
        {"without_role", R"({"name":"A","pin":"1"})", "missing field `role`"},
        {"one_element", R"(["A"])", "invalid length 1, expected struct NewUserInput with 3 elements"},
        {"four_elements", R"(["A","1","owner",null])", "invalid length 4, expected fewer elements in array"},
    });
    // user_id is marked '*' in this record, so even a float id is shown as "***".
    expect_cases<ReactivateUserInput>({
        {"user_id_float", R"({"user_id":4.0,"pin":"1"})", "invalid type: floating point `***`, expected i64"},
        {"pin_null", R"({"user_id":4,"pin":null})", "invalid type: null, expected a string"},
    });
}

// Every record that carries a PIN, token or pairing code, read by both walks
// with the secret out of place: in each position as text and as a number,
// under each key, and with the array's values swapped pairwise. No refusal
// may show it.
struct SecretRecord {
    // Used in traces only.
    const char* name;
    // JSON texts for each value in declared order. They must form a valid array, with the secret
    // at its own place.
    std::vector<std::string> values;  // a valid array form, the secret among them
    // Returns the declared keys in the same order as `values`, for building the object form.
    std::vector<std::string_view> (*keys)();
    // Collects every refusal the readers give for one text, from zero to two.
    std::vector<std::string> (*refusals)(std::string_view text);
};

template <typename R>
std::vector<std::string_view> keys_of() {
    std::vector<std::string_view> keys;
    for (const auto& f : json::RecordSchema<R>::fields()) keys.push_back(f.key);
    return keys;
}

template <typename R>
std::vector<std::string> refusals_of(std::string_view text) {
    std::vector<std::string> refusals;
    if (auto value = json::parse(text)) {
        if (auto record = json::read_as<R>(*value); !record) refusals.push_back(record.error());
    }
    if (auto record = json::read_lan_body<R>(text); !record) refusals.push_back(record.error());
    return refusals;
}

template <typename R>
SecretRecord secret_record(const char* name, std::vector<std::string> values) {
    return {name, std::move(values), &keys_of<R>, &refusals_of<R>};
}

// For each position, four misplaced secrets replace the value: the quoted PIN, the bare number,
// the PIN as a map key, and the PIN as a map value. Each is tried in the array form and the object
// form. Then each pair of values is swapped and the array reversed. For a record of 3 values this
// gives 3×4×2 + 3 + 1 = 28 forms. No refusal from any of them may contain the PIN's digits.
TEST(StaffInputs, NoRefusalShowsASecretOutOfPlace) {
    const std::string pin = "246810";
    // The same PIN sits in each record's valid values, so a refusal that echoed any value in a
    // wrong place would show it.
    const std::string quoted = "\"" + pin + "\"";
    const std::vector<SecretRecord> records{
        secret_record<NewUserInput>("NewUserInput", {R"("Ann")", quoted, R"("cashier")"}),
        secret_record<FirstUserInput>("FirstUserInput", {R"("Ann")", quoted}),
        secret_record<ReactivateUserInput>("ReactivateUserInput", {"4", quoted}),
        secret_record<SaveSecondaryConfigInput>("SaveSecondaryConfigInput", {R"("10.0.0.2")", "8080", quoted}),
        secret_record<network::LoginInput>("LoginInput", {quoted}),
        secret_record<network::ReactivateUserLanInput>("ReactivateUserLanInput", {"4", quoted}),
        secret_record<network::PairRequest>("PairRequest", {R"("Till 2")", quoted}),
    };
    // Joins JSON value texts into one array text.
    const auto array = [](const std::vector<std::string>& values) {
        return "[" + fmt::format("{}", fmt::join(values, ",")) + "]";
    };
    // Pairs each key with the value at the same index. A form like {4:246810} is not valid JSON,
    // so only the LAN reader sees it.
    const auto object = [](const std::vector<std::string_view>& keys, const std::vector<std::string>& values) {
        std::vector<std::string> pairs;
        for (std::size_t i = 0; i < keys.size(); ++i) pairs.push_back(fmt::format("\"{}\":{}", keys[i], values[i]));
        return "{" + fmt::format("{}", fmt::join(pairs, ",")) + "}";
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        const auto keys = record.keys();
        ASSERT_EQ(keys.size(), record.values.size());
        std::vector<std::string> forms;
        // Every position gets every misplaced form, not only the position of the secret. A PIN put
        // into a name or id slot must not be echoed either.
        for (std::size_t i = 0; i < record.values.size(); ++i) {
            // As the value and, for an enumeration's forms, as a key or inside one.
            for (const std::string& secret :
                 {quoted, pin, "{" + quoted + ":null}", "{" + record.values[i] + ":" + pin + "}"}) {
                auto values = record.values;
                values[i] = secret;
                forms.push_back(array(values));
                forms.push_back(object(keys, values));
            }
            // Swaps are tried only in the array form, where a value's position alone decides which
            // field reads it.
            for (std::size_t j = i + 1; j < record.values.size(); ++j) {
                auto values = record.values;
                std::swap(values[i], values[j]);
                forms.push_back(array(values));
            }
        }
        auto reversed = record.values;
        std::ranges::reverse(reversed);
        forms.push_back(array(reversed));
        // Counts refusals across all forms. A run where every form read would prove nothing about
        // hiding.
        std::size_t refused = 0;
        for (const auto& form : forms) {
            for (const auto& refusal : record.refusals(form)) {
                ++refused;
                EXPECT_EQ(refusal.find(pin), std::string::npos) << form << " gave " << refusal;
            }
        }
        EXPECT_GT(refused, 0U) << "no form was refused";
    }
}

// Every failure gets the prefix naming the argument and the command. The key lookup is exact, so
// "Input" is missing, and arguments that are not an object are reported as missing the key too.
// Hiding still applies inside the wrapped refusal.
TEST(StaffInputs, ArgumentLookupWrapsEveryFailure) {
    struct ArgumentCase {
        const char* name;
        const char* arguments;
        const char* error;
    };
    const ArgumentCase cases[] = {
        {"no_input_key", "{}",
         "invalid args `input` for command `create_user`: command create_user missing required key input"},
        {"capitalised_key", R"({"Input":{"name":"A","pin":"1","role":"owner"}})",
         "invalid args `input` for command `create_user`: command create_user missing required key input"},
        {"arguments_not_an_object", R"([{"name":"A","pin":"1","role":"owner"}])",
         "invalid args `input` for command `create_user`: command create_user missing required key input"},
        {"input_null", R"({"input":null})",
         "invalid args `input` for command `create_user`: invalid type: null, expected struct NewUserInput"},
        {"input_string", R"({"input":"Ann"})",
         R"(invalid args `input` for command `create_user`: invalid type: string "Ann", expected struct NewUserInput)"},
        {"secret_stays_hidden", R"({"input":{"name":"A","pin":246810,"role":"owner"}})",
         "invalid args `input` for command `create_user`: invalid type: integer `***`, expected a string"},
        {"reads", R"({"input":{"name":"A","pin":"1","role":"owner"}})", ""},
    };
    for (const auto& c : cases) {
        auto user = json::read_argument<NewUserInput>("create_user", "input", parse(c.arguments));
        // Empty means the argument read, so a successful case can share the same comparison.
        EXPECT_EQ(user ? "" : user.error(), c.error) << c.name;
    }
}

// Values read in position order. The currency is in map form, journal lines are given as arrays,
// and an empty memo is text rather than absent. The transfer amount -500 reads because that field
// has only an upper limit here.
TEST(AccountAndJournalInputs, ReadFieldsByPosition) {
    EXPECT_EQ(read_ok<NewAccountInput>(R"(["Till","asset",null])"),
              (NewAccountInput{.name = "Till", .account_type = AccountType::Asset, .parent_id = std::nullopt}));
    EXPECT_EQ(read_ok<NewAccountInput>(R"({"name":"Rent","account_type":"expense","parent_id":9})"),
              (NewAccountInput{.name = "Rent", .account_type = AccountType::Expense, .parent_id = 9}));
    EXPECT_EQ(read_ok<NewJournalEntryInput>(R"(["2024-05-01","",{"SOS":null},[[3,500,0],[4,0,500]],9])"),
              (NewJournalEntryInput{.entry_date = "2024-05-01",
                                    .memo = "",
                                    .currency = Currency::SOS,
                                    .lines = {{3, 500, 0}, {4, 0, 500}},
                                    .created_by = 9}));
    EXPECT_EQ(read_ok<FundTransferInput>(R"([1,2,-500,"2024-05-01",null,6])"),
              (FundTransferInput{.from_account_id = 1,
                                 .to_account_id = 2,
                                 .amount_cents = -500,
                                 .entry_date = "2024-05-01",
                                 .memo = std::nullopt,
                                 .created_by = 6}));
    EXPECT_EQ(read_ok<IncomeStatementInput>(R"(["2024-01-01","2024-12-31",3,4])"),
              (IncomeStatementInput{.start_date = "2024-01-01",
                                    .end_date = "2024-12-31",
                                    .cogs_account_id = 3,
                                    .discount_account_id = 4}));
    EXPECT_EQ(read_ok<CashFlowInput>(R"(["2024-01-01","2024-12-31",3,4])"),
              (CashFlowInput{.start_date = "2024-01-01", .end_date = "2024-12-31", .cash_account_id = 3, .mobile_money_account_id = 4}));
    EXPECT_EQ(read_ok<EquityStatementInput>(R"(["2024-01-01","2024-12-31"])"),
              (EquityStatementInput{.start_date = "2024-01-01", .end_date = "2024-12-31"}));
    // A date that does not parse is refused with its text and the field's key.
    EXPECT_EQ(error_of<BalanceSheetInput>(parse(R"({"as_of_date":"not a date"})")),
              "invalid date `not a date` for as_of_date");
    EXPECT_EQ(read_ok<Journalentrydetailinput>(R"({"entryId":31})").entry_id, 31);
}

// Enumeration variants are matched exactly, so "Asset" and "usd" are unknown. With memo null and
// several keys missing, currency is the one reported.
TEST(AccountAndJournalInputs, Refusals) {
    expect_cases<NewAccountInput>({
        {"type_capitalised", R"({"name":"A","account_type":"Asset"})",
         "unknown variant `Asset`, expected one of `asset`, `liability`, `equity`, `income`, `expense`"},
    });
    expect_cases<NewJournalEntryInput>({
        {"memo_number", R"({"entry_date":"2024-05-02","memo":5,"currency":"USD","lines":[],"created_by":1})",
         "invalid type: integer `5`, expected a string"},
        {"lines_object", R"({"entry_date":"2024-05-02","currency":"USD","lines":{},"created_by":1})",
         "invalid type: map, expected a sequence"},
        {"short_line", R"({"entry_date":"2024-05-02","currency":"USD","lines":[[3,500]],"created_by":1})",
         "invalid length 2, expected struct JournalLineInput with 3 elements"},
        {"line_without_credit", R"({"entry_date":"2024-05-02","currency":"USD","lines":[{"account_id":3,"debit_cents":5}],
           "created_by":1})",
         "missing field `credit_cents`"},
        {"currency_lower_case", R"({"entry_date":"2024-05-02","currency":"usd","lines":[],"created_by":1})",
         "unknown variant `usd`, expected `USD` or `SOS`"},
        {"missing_after_memo", R"({"entry_date":"2024-05-02","memo":null})", "missing field `currency`"},
    });
    expect_cases<FundTransferInput>({
        {"amount_fraction", R"({"from_account_id":1,"to_account_id":2,"amount_cents":12.5,"entry_date":"2024-05-02",
           "created_by":1})",
         "invalid type: floating point `12.5`, expected i64"},
        {"amount_text", R"({"from_account_id":1,"to_account_id":2,"amount_cents":"500","entry_date":"2024-05-02",
           "created_by":1})",
         R"(invalid type: string "500", expected i64)"},
        {"declared_order", R"({"to_account_id":2,"amount_cents":5,"entry_date":"2024-05-02"})",
         "missing field `from_account_id`"},
        {"created_by_null", R"({"from_account_id":1,"to_account_id":2,"amount_cents":5,"entry_date":"2024-05-02",
           "created_by":null})",
         "invalid type: null, expected i64"},
    });
    // Both dates are wrong. "end_date" sorts before "start_date", so its refusal is the one given.
    expect_cases<EquityStatementInput>({
        {"end_date_sorts_first", R"({"start_date":1,"end_date":2})", "invalid type: integer `2`, expected a string"},
    });
    // A null or missing discount account reads as "no discount account".
    for (const char* text : {R"({"start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":3,"discount_account_id":null})",
                             R"({"start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":3})", R"(["2024-01-01","2024-12-31",3])"}) {
        // Null, a missing key and a three-value array all leave the defaulted, optional discount
        // account absent.
        auto input = json::read_record<IncomeStatementInput>(parse(text));
        ASSERT_TRUE(input) << text << ": " << input.error();
        EXPECT_FALSE(input->discount_account_id) << text;
    }
    // A bare string is refused as a whole record.
    expect_cases<Journalentrydetailinput>({
        {"string", R"("5")", R"(invalid type: string "5", expected struct Journalentrydetailinput)"},
    });
    // An empty input object is refused with its first missing key, and the argument wrapper adds
    // the command's prefix.
    auto sheet = json::read_argument<BalanceSheetInput>("get_balance_sheet", "input", parse(R"({"input":{}})"));
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error(), "invalid args `input` for command `get_balance_sheet`: missing field `as_of_date`");
}

TEST(InvoiceInputs, ReadFieldsByPosition) {
    // The first line stops after five values, so its location takes the default Store. The second
    // line names "warehouse" in sixth place.
    EXPECT_EQ(read_ok<NewInvoiceInput>(R"([4,"2024-05-01",null,"USD",null,
                                          [["Widget",1,2500,null,null],["Bolt",2,300,8,"Bolt M4","warehouse"]]])"),
              (NewInvoiceInput{.customer_id = 4,
                               .invoice_date = "2024-05-01",
                               .due_date = std::nullopt,
                               .currency = Currency::USD,
                               .discount_cents = std::nullopt,
                               .items = {{.description = "Widget",
                                          .qty = 1,
                                          .unit_price_cents = 2500,
                                          .product_id = std::nullopt,
                                          .product_name = std::nullopt,
                                          .fulfillment_location = FulfillmentLocation::Store},
                                         {.description = "Bolt",
                                          .qty = 2,
                                          .unit_price_cents = 300,
                                          .product_id = 8,
                                          .product_name = "Bolt M4",
                                          .fulfillment_location = FulfillmentLocation::Warehouse}}}));
    EXPECT_EQ(read_ok<NewInvoiceInput>(R"({"customer_id":4,"invoice_date":"2024-05-01","due_date":"2024-05-31","currency":"SOS",
                                          "discount_cents":50,"items":[]})"),
              (NewInvoiceInput{.customer_id = 4,
                               .invoice_date = "2024-05-01",
                               .due_date = "2024-05-31",
                               .currency = Currency::SOS,
                               .discount_cents = 50,
                               .items = {}}));
    // SendInvoiceInput and VoidInvoiceInput take the same eight numbers but declare them in
    // different orders. The same array fills discount_account_id last in one and fifth in the
    // other.
    EXPECT_EQ(read_ok<SendInvoiceInput>(R"([1,"2024-05-02",3,4,5,6,7,8])"),
              (SendInvoiceInput{.invoice_id = 1,
                                .entry_date = "2024-05-02",
                                .ar_account_id = 3,
                                .revenue_account_id = 4,
                                .cogs_account_id = 5,
                                .inventory_account_id = 6,
                                .created_by = 7,
                                .discount_account_id = 8}));
    EXPECT_EQ(read_ok<VoidInvoiceInput>(R"([1,"2024-05-02",3,4,5,6,7,8])"),
              (VoidInvoiceInput{.invoice_id = 1,
                                .entry_date = "2024-05-02",
                                .ar_account_id = 3,
                                .revenue_account_id = 4,
                                .discount_account_id = 5,
                                .cogs_account_id = 6,
                                .inventory_account_id = 7,
                                .created_by = 8}));
    // The optional matched_notification_id is the tenth value.
    EXPECT_EQ(read_ok<RecordPaymentInput>(R"([1,"2024-05-02",300,"SOS","mobile_money","MP1",7,8,9,10])"),
              (RecordPaymentInput{.invoice_id = 1,
                                  .payment_date = "2024-05-02",
                                  .amount_cents = 300,
                                  .currency = Currency::SOS,
                                  .method = PaymentMethod::MobileMoney,
                                  .reference_number = "MP1",
                                  .ar_account_id = 7,
                                  .payment_account_id = 8,
                                  .created_by = 9,
                                  .matched_notification_id = 10}));
    // One list may mix the array and object forms of its lines. An object's keys may come in any
    // order.
    EXPECT_EQ(read_ok<NewCreditNoteInput>(R"([1,[[21,2],{"qty":1,"invoice_item_id":22}],null,"2024-05-02",5,6,7,8,9,10])"),
              (NewCreditNoteInput{.invoice_id = 1,
                                  .items = {{21, 2}, {22, 1}},
                                  .reason = std::nullopt,
                                  .entry_date = "2024-05-02",
                                  .ar_account_id = 5,
                                  .revenue_account_id = 6,
                                  .discount_account_id = 7,
                                  .cogs_account_id = 8,
                                  .inventory_account_id = 9,
                                  .created_by = 10}));
}

// Null is not a default. A location given as null is refused even though the field may be left
// out.
TEST(InvoiceInputs, Refusals) {
    expect_cases<InvoiceLineItemInput>({
        {"location_null", R"({"description":"a","qty":1,"unit_price_cents":1,"fulfillment_location":null})",
         "invalid type: null, expected string or map"},
        {"location_unknown", R"({"description":"a","qty":1,"unit_price_cents":1,"fulfillment_location":"back"})",
         "unknown variant `back`, expected `store` or `warehouse`"},
        {"without_description", R"({"qty":1,"unit_price_cents":1,"product_id":4})", "missing field `description`"},
        {"product_id_text", R"({"description":"a","qty":1,"unit_price_cents":1,"product_id":"12"})",
         R"(invalid type: string "12", expected i64)"},
        {"empty_object", "{}", "missing field `description`"},
    });
    // SendInvoiceInput has no default discount account, so leaving it out is refused.
    expect_cases<SendInvoiceInput>({
        {"empty_object", "{}", "missing field `invoice_id`"},
        {"without_discount_account", R"({"invoice_id":1,"entry_date":"2024-05-02","ar_account_id":1,"revenue_account_id":1,
           "cogs_account_id":1,"inventory_account_id":1,"created_by":1})",
         "missing field `discount_account_id`"},
    });
    // The notification id is optional, so a payment without it reads.
    expect_cases<RecordPaymentInput>({
        {"method_unknown", R"({"invoice_id":1,"payment_date":"2024-05-02","amount_cents":1,"currency":"USD",
           "method":"card","ar_account_id":1,"payment_account_id":1,"created_by":1})",
         "unknown variant `card`, expected `cash` or `mobile_money`"},
        {"without_notification", R"({"invoice_id":1,"payment_date":"2024-05-02","amount_cents":1,"currency":"USD",
           "method":"cash","ar_account_id":1,"payment_account_id":1,"created_by":1})",
         ""},
    });
    expect_cases<NewCreditNoteInput>({
        {"line_without_qty", R"({"invoice_id":1,"items":[{"invoice_item_id":3}],"entry_date":"2024-05-02",
           "ar_account_id":1,"revenue_account_id":1,"discount_account_id":1,"cogs_account_id":1,
           "inventory_account_id":1,"created_by":1})",
         "missing field `qty`"},
    });
    // Only customer_id is given, so the first missing key in declared order is reported inside the
    // wrapped refusal.
    auto draft = json::read_argument<NewInvoiceInput>("create_draft_invoice", "input",
                                                      parse(R"({"input":{"customer_id":1}})"));
    ASSERT_FALSE(draft);
    EXPECT_EQ(draft.error(), "invalid args `input` for command `create_draft_invoice`: missing field `invoice_date`");
}

TEST(ProductAndStockInputs, ReadFieldsAndDefaults) {
    // is_taxable is marked "?=". It can be left out of the object, left off the array after nine
    // values, or given as null in tenth place, and all three give the same absent value.
    const NewProductInput minimal{.sku = std::nullopt,
                                  .name = "Tea",
                                  .price_cents = 150,
                                  .cost_cents = 90,
                                  .currency = Currency::USD,
                                  .stock_qty = 0,
                                  .opening_stock_offset_account_id = std::nullopt,
                                  .inventory_account_id = std::nullopt,
                                  .created_by = 1,
                                  .is_taxable = std::nullopt};
    EXPECT_EQ(read_ok<NewProductInput>(
                  R"({"name":"Tea","price_cents":150,"cost_cents":90,"currency":"USD","stock_qty":0,"created_by":1})"),
              minimal);
    EXPECT_EQ(read_ok<NewProductInput>(R"([null,"Tea",150,90,"USD",0,null,null,1])"), minimal);
    EXPECT_EQ(read_ok<NewProductInput>(R"([null,"Tea",150,90,"USD",0,null,null,1,null])"), minimal);
    EXPECT_EQ(read_ok<NewProductInput>(R"(["T-1","Tea",150,90,"SOS",12,30,14,2,false])"),
              (NewProductInput{.sku = "T-1",
                               .name = "Tea",
                               .price_cents = 150,
                               .cost_cents = 90,
                               .currency = Currency::SOS,
                               .stock_qty = 12,
                               .opening_stock_offset_account_id = 30,
                               .inventory_account_id = 14,
                               .created_by = 2,
                               .is_taxable = false}));
    // The update has five values; the sixth, is_taxable, is defaulted.
    EXPECT_EQ(read_ok<UpdateProductInput>(R"([3,null,"Tea",150,90])"),
              (UpdateProductInput{.id = 3,
                                  .sku = std::nullopt,
                                  .name = "Tea",
                                  .price_cents = 150,
                                  .cost_cents = 90,
                                  .is_taxable = std::nullopt}));
    // The reason uses the map form. A change of 0 reads, being inside the signed quantity range.
    EXPECT_EQ(read_ok<AdjustStockInput>(R"([5,0,{"purchase":null},7,8,9])"),
              (AdjustStockInput{.product_id = 5,
                                .qty_change = 0,
                                .reason = StockAdjustmentReason::Purchase,
                                .offset_account_id = 7,
                                .inventory_account_id = 8,
                                .created_by = 9}));
    // A negative transfer quantity reads, because only the upper limit of that field is checked
    // here.
    EXPECT_EQ(read_ok<TransferStockInput>(R"([5,-3,"to_warehouse",2])"),
              (TransferStockInput{.product_id = 5,
                                  .qty = -3,
                                  .direction = StockTransferDirection::ToWarehouse,
                                  .created_by = 2}));
}

TEST(ProductAndStockInputs, Refusals) {
    // Eight values stop at created_by, which has no default, so length 8 is reported. A tenth
    // value, when given, must be a boolean.
    expect_cases<NewProductInput>({
        {"without_stock_qty", R"({"name":"T","price_cents":1,"cost_cents":1,"currency":"USD","created_by":1})",
         "missing field `stock_qty`"},
        {"taxable_number", R"({"name":"T","price_cents":1,"cost_cents":1,"currency":"USD","stock_qty":0,
           "created_by":1,"is_taxable":1})",
         "invalid type: integer `1`, expected a boolean"},
        {"tenth_element_text", R"([null,"T",1,1,"USD",0,null,null,1,"yes"])",
         R"(invalid type: string "yes", expected a boolean)"},
        {"eight_elements", R"([null,"T",1,1,"USD",0,null,null])",
         "invalid length 8, expected struct NewProductInput with 10 elements"},
    });
    // Stock reasons are matched exactly, and an unknown reason lists all three variants.
    expect_cases<AdjustStockInput>({
        {"reason_capitalised", R"({"product_id":1,"qty_change":1,"reason":"Purchase","offset_account_id":1,
           "inventory_account_id":1,"created_by":1})",
         "unknown variant `Purchase`, expected one of `manual_adjustment`, `purchase`, `correction`"},
        {"reason_lost", R"({"product_id":1,"qty_change":1,"reason":"lost","offset_account_id":1,
           "inventory_account_id":1,"created_by":1})",
         "unknown variant `lost`, expected one of `manual_adjustment`, `purchase`, `correction`"},
    });
    // Both product_id and qty are bad, and "product_id" sorts before "qty", so its refusal is the
    // one given.
    expect_cases<TransferStockInput>({
        {"direction_hyphen", R"({"product_id":1,"qty":1,"direction":"to-store","created_by":1})",
         "unknown variant `to-store`, expected `to_warehouse` or `to_store`"},
        {"product_id_sorts_first", R"({"qty":"1","product_id":"2","direction":"to_store","created_by":1})",
         R"(invalid type: string "2", expected i64)"},
    });
    // The value is under "input" while the command asks for "product", so the lookup reports the
    // key as missing even though a valid body is present.
    auto update = json::read_argument<UpdateProductInput>(
        "update_product", "product", parse(R"({"input":{"id":1,"name":"T","price_cents":1,"cost_cents":1}})"));
    ASSERT_FALSE(update);
    EXPECT_EQ(update.error(),
              "invalid args `product` for command `update_product`: command update_product missing required key product");
    // With the key right, the refusal comes from inside the record and keeps the wrapper's prefix.
    auto without_id = json::read_argument<UpdateProductInput>(
        "update_product", "product", parse(R"({"product":{"name":"T","price_cents":1,"cost_cents":1}})"));
    ASSERT_FALSE(without_id);
    EXPECT_EQ(without_id.error(), "invalid args `product` for command `update_product`: missing field `id`");
}

TEST(CustomerAndSupplierInputs, ReadFieldsAndDefaults) {
    // Left-out defaulted fields take their defaults: the accounts are absent and the opening
    // balance is 0. A null guarantor name reads as absent.
    EXPECT_EQ(read_ok<NewCustomerInput>(R"({"name":"Ali","phone":"0612","currency":"USD","created_by":3,
                                           "guarantor_name":null})"),
              (NewCustomerInput{.name = "Ali",
                                .phone = "0612",
                                .currency = Currency::USD,
                                .guarantor_name = std::nullopt,
                                .guarantor_phone = std::nullopt,
                                .ar_account_id = std::nullopt,
                                .opening_balance_offset_account_id = std::nullopt,
                                .opening_balance_cents = 0,
                                .created_by = 3}));
    EXPECT_EQ(read_ok<NewCustomerInput>(R"(["Ali","0612","SOS","Omar","0613",4,5,600,7])"),
              (NewCustomerInput{.name = "Ali",
                                .phone = "0612",
                                .currency = Currency::SOS,
                                .guarantor_name = "Omar",
                                .guarantor_phone = "0613",
                                .ar_account_id = 4,
                                .opening_balance_offset_account_id = 5,
                                .opening_balance_cents = 600,
                                .created_by = 7}));
    EXPECT_EQ(read_ok<NewSupplierInput>(R"(["Acme",null,"USD",4,5,600,7])"),
              (NewSupplierInput{.name = "Acme",
                                .phone = std::nullopt,
                                .currency = Currency::USD,
                                .ap_account_id = 4,
                                .opening_balance_offset_account_id = 5,
                                .opening_balance_cents = 600,
                                .created_by = 7}));
    EXPECT_EQ(read_ok<CustomerUpdate>(R"([3,"Ali",null,null,null])"), (CustomerUpdate{.id = 3,
                                                                                 .name = "Ali",
                                                                                 .phone = std::nullopt,
                                                                                 .guarantor_name = std::nullopt,
                                                                                 .guarantor_phone = std::nullopt}));
    // An undeclared key is skipped even when its value has a type no field would take.
    EXPECT_EQ(read_ok<CustomerUpdate>(R"({"id":3,"name":"Ali","phone":"1","guarantor_name":"G",
                                         "guarantor_phone":"2","balance_cents":"x"})"),
              (CustomerUpdate{.id = 3, .name = "Ali", .phone = "1", .guarantor_name = "G", .guarantor_phone = "2"}));
    EXPECT_EQ(read_ok<GetCustomerDetailInput>(R"({"customerId":8})").customer_id, 8);
}

// NewCustomerInput has no '?' on phone, so null is refused there, while NewSupplierInput may leave
// its phone out. Five or eight values both report length 8. Fields 5 to 7 are defaulted, so the
// reader counts past them to created_by.
TEST(CustomerAndSupplierInputs, Refusals) {
    expect_cases<NewCustomerInput>({
        {"opening_balance_null", R"({"name":"A","phone":"1","currency":"USD","created_by":1,
           "opening_balance_cents":null})",
         "invalid type: null, expected i64"},
        {"phone_null", R"({"name":"A","phone":null,"currency":"USD","created_by":1})",
         "invalid type: null, expected a string"},
        {"phone_before_created_by", R"({"name":"A","currency":"USD"})", "missing field `phone`"},
        {"account_float", R"({"name":"A","phone":"1","currency":"USD","created_by":1,"ar_account_id":3.0})",
         "invalid type: floating point `3.0`, expected i64"},
        {"five_elements", R"(["A","1","USD",null,null])",
         "invalid length 8, expected struct NewCustomerInput with 9 elements"},
        {"eight_elements", R"(["A","1","USD",null,null,null,null,0])",
         "invalid length 8, expected struct NewCustomerInput with 9 elements"},
    });
    // A supplier array of 3 or 5 values reports length 6, because fields 3 to 5 are defaulted and
    // field 6, created_by, is not.
    expect_cases<NewSupplierInput>({
        {"phone_left_out", R"({"name":"A","currency":"USD","created_by":1})", ""},
        {"three_elements", R"(["A",null,"USD"])", "invalid length 6, expected struct NewSupplierInput with 7 elements"},
        {"five_elements", R"(["A",null,"USD",1,2])",
         "invalid length 6, expected struct NewSupplierInput with 7 elements"},
    });
    // Both id and name are wrong, and "id" sorts first, so its refusal is the one given.
    expect_cases<CustomerUpdate>({
        {"empty_object", "{}", "missing field `id`"},
        {"only_id", R"({"id":3})", "missing field `name`"},
        {"name_null", R"({"id":3,"name":null})", "invalid type: null, expected a string"},
        {"id_sorts_first", R"({"id":"3","name":4})", R"(invalid type: string "3", expected i64)"},
        {"two_elements", R"([3,"Ali"])", "invalid length 2, expected struct CustomerUpdate with 5 elements"},
    });
    expect_cases<GetCustomerDetailInput>({
        {"snake_case_key", R"({"customer_id":7})", "missing field `customerId`"},
    });
}

TEST(PurchaseOrderInputs, ReadFieldsAndDefaults) {
    // Purchase order lines mix the array form and an object with its keys out of order.
    EXPECT_EQ(read_ok<NewPurchaseOrderInput>(R"([2,"2024-05-02","SOS",[[5,10,250],{"unit_cost_cents":0,"qty":1,
                                                "product_id":6}],9])"),
              (NewPurchaseOrderInput{.supplier_id = 2,
                                     .order_date = "2024-05-02",
                                     .currency = Currency::SOS,
                                     .items = {{5, 10, 250}, {6, 1, 0}},
                                     .created_by = 9}));
    // item_locations is defaulted to an empty list, so both the five-value array and an object
    // without the key read the same.
    const ReceivePurchaseOrderInput receive{.po_id = 1,
                                            .entry_date = "2024-05-02",
                                            .ap_account_id = 3,
                                            .inventory_account_id = 4,
                                            .created_by = 5,
                                            .item_locations = {}};
    EXPECT_EQ(read_ok<ReceivePurchaseOrderInput>(R"([1,"2024-05-02",3,4,5])"), receive);
    EXPECT_EQ(read_ok<ReceivePurchaseOrderInput>(
                  R"({"po_id":1,"entry_date":"2024-05-02","ap_account_id":3,"inventory_account_id":4,"created_by":5})"),
              receive);
    // A line location may be left off the short array or the object, and it then takes the default
    // Store.
    EXPECT_EQ(read_ok<ReceivePurchaseOrderInput>(R"([1,"2024-05-02",3,4,5,[[11,"warehouse"],[12],{"purchase_order_item_id":13}]])")
                  .item_locations,
              (std::vector<ReceiveLineLocationInput>{{11, FulfillmentLocation::Warehouse},
                                                     {12, FulfillmentLocation::Store},
                                                     {13, FulfillmentLocation::Store}}));
    EXPECT_EQ(read_ok<NewPurchaseOrderReturnInput>(R"([1,[[21,2]],null,"2024-05-02",5,6,7])"),
              (NewPurchaseOrderReturnInput{.purchase_order_id = 1,
                                           .items = {{21, 2}},
                                           .reason = std::nullopt,
                                           .entry_date = "2024-05-02",
                                           .ap_account_id = 5,
                                           .inventory_account_id = 6,
                                           .created_by = 7}));
}

TEST(PurchaseOrderInputs, Refusals) {
    // The defaulted list and its defaulted locations still refuse an explicit null, in either
    // form.
    expect_cases<ReceivePurchaseOrderInput>({
        {"locations_null_in_array", R"([1,"2024-05-02",3,4,5,null])", "invalid type: null, expected a sequence"},
        {"locations_null", R"({"po_id":1,"entry_date":"2024-05-02","ap_account_id":3,"inventory_account_id":4,
           "created_by":5,"item_locations":null})",
         "invalid type: null, expected a sequence"},
        {"location_null", R"({"po_id":1,"entry_date":"2024-05-02","ap_account_id":3,"inventory_account_id":4,
           "created_by":5,"item_locations":[{"purchase_order_item_id":1,"fulfillment_location":null}]})",
         "invalid type: null, expected string or map"},
    });
    // A null currency is refused with the enumeration's "string or map" wording. An undeclared
    // total_cents is skipped whatever its type.
    expect_cases<NewPurchaseOrderInput>({
        {"currency_lower_case", R"({"supplier_id":1,"order_date":"2024-05-02","currency":"usd","items":[],"created_by":1})",
         "unknown variant `usd`, expected `USD` or `SOS`"},
        {"currency_null", R"({"supplier_id":1,"order_date":"2024-05-02","currency":null,"items":[],"created_by":1})",
         "invalid type: null, expected string or map"},
        {"declared_order", R"({"order_date":"2024-05-02","currency":"USD","items":[]})", "missing field `supplier_id`"},
        {"line_product_sorts_first", R"({"supplier_id":1,"order_date":"2024-05-02","currency":"USD",
           "items":[{"qty":"1","product_id":"2","unit_cost_cents":1}],"created_by":1})",
         R"(invalid type: string "2", expected i64)"},
        {"total_ignored", R"({"supplier_id":1,"order_date":"2024-05-02","currency":"USD","items":[],"created_by":1,
           "total_cents":"x"})",
         ""},
    });
    // A line needs all three values. A fourth is refused.
    expect_cases<PurchaseOrderLineItemInput>({
        {"two_values", "[1,2]", "invalid length 2, expected struct PurchaseOrderLineItemInput with 3 elements"},
        {"four_values", "[1,2,3,4]", "invalid length 4, expected fewer elements in array"},
    });
    expect_cases<NewPurchaseOrderReturnInput>({
        {"reason_number", R"({"purchase_order_id":1,"items":[],"reason":5,"entry_date":"2024-05-02","ap_account_id":1,
           "inventory_account_id":1,"created_by":1})",
         "invalid type: integer `5`, expected a string"},
    });
}

TEST(ReconciliationInputs, ReadSourcesInBothForms) {
    // The source reads either as an object with "type" and "id" or as a two-value array. Both give
    // the same kind and id.
    EXPECT_EQ(read_ok<MarkReconciledInput>(R"({"source":{"type":"payment","id":12},"reconciled":false})"),
              (MarkReconciledInput{.source = {MobileMoneySourceKind::Payment, 12}, .reconciled = false}));
    EXPECT_EQ(read_ok<MarkReconciledInput>(R"([["sale",4],true])"),
              (MarkReconciledInput{.source = {MobileMoneySourceKind::Sale, 4}, .reconciled = true}));
    EXPECT_EQ(read_ok<MatchSmsPaymentInput>("[3,9]"), (MatchSmsPaymentInput{.notification_id = 3, .sale_id = 9}));
    // The app's own way of writing the time is kept as it is.
    EXPECT_EQ(read_ok<NewSmsPaymentNotification>(R"([5,"","2024-05-05T10:00:00.5+03:00",""])"),
              (NewSmsPaymentNotification{.amount_cents = 5, .sender_number = "",
                                         .sms_timestamp = "2024-05-05T10:00:00.5+03:00", .idempotency_key = ""}));

    // Each source is placed in an otherwise valid MarkReconciledInput, so the refusal comes from
    // the source alone. The object form accepts the kind as a string or a map. The array form
    // accepts only a string in first place, so a number or a map there is refused as a variant
    // identifier. An unknown kind is reported before a bad id.
    const TextCase sources[] = {
        {"object_with_extra_key", R"({"type":"sale","id":7,"note":[1]})", ""},
        {"kind_map_form", R"({"type":{"sale":null},"id":7})", ""},
        {"array_form", R"(["payment",4])", ""},
        {"only_id", R"({"id":"x"})", "missing field `type`"},
        {"only_type", R"({"type":"sale"})", "missing field `id`"},
        {"kind_capitalised", R"({"type":"Sale","id":1})", "unknown variant `Sale`, expected `sale` or `payment`"},
        {"kind_before_id", R"({"type":"refund","id":"x"})", "unknown variant `refund`, expected `sale` or `payment`"},
        {"kind_map_with_value", R"({"type":{"sale":true},"id":1})", "invalid type: boolean `true`, expected unit"},
        {"kind_map_two_keys", R"({"type":{"sale":null,"payment":null},"id":1})",
         "invalid value: map, expected map with a single key"},
        {"id_text", R"({"type":"sale","id":"4"})", R"(invalid type: string "4", expected i64)"},
        {"array_kind_only", R"(["sale"])", "invalid length 1, expected adjacently tagged enum MobileMoneySource"},
        {"array_empty", "[]", "invalid length 0, expected adjacently tagged enum MobileMoneySource"},
        {"array_kind_number", "[4,4]", "invalid type: integer `4`, expected variant identifier"},
        {"array_kind_map", R"([{"sale":null},4])", "invalid type: map, expected variant identifier"},
        {"array_too_long", R"(["sale",4,1])", "invalid length 3, expected fewer elements in array"},
        {"string", R"("sale")", R"(invalid type: string "sale", expected adjacently tagged enum MobileMoneySource)"},
    };
    // reconciled is fixed to true in every case, so it cannot cause a refusal.
    for (const auto& c : sources) {
        json::Object input{{"source", parse(c.json)}, {"reconciled", true}};
        EXPECT_EQ(error_of<MarkReconciledInput>(json::Value(input)), c.error) << c.name;
    }
    // The flag must be a JSON boolean in both forms. "true" and 1 are refused.
    expect_cases<MarkReconciledInput>({
        {"flag_text", R"({"source":["sale",1],"reconciled":"true"})",
         R"(invalid type: string "true", expected a boolean)"},
        {"flag_number_in_array", R"([["sale",4],1])", "invalid type: integer `1`, expected a boolean"},
    });
    expect_cases<MatchSmsPaymentInput>({
        {"without_sale", R"({"notification_id":1})", "missing field `sale_id`"},
        {"empty_object", "{}", "missing field `notification_id`"},
    });
    // A whole amount written with a fraction is still floating point and is refused.
    expect_cases<NewSmsPaymentNotification>({
        {"amount_float", R"({"amount_cents":1500.0,"sender_number":"a","sms_timestamp":"b","idempotency_key":"c"})",
         "invalid type: floating point `1500.0`, expected i64"},
        {"empty_object", "{}", "missing field `amount_cents`"},
    });
}

TEST(PageRequestInputs, ReadAndRefuse) {
    // Only page and page_size are required. Each other field is optional and absent.
    EXPECT_EQ(read_ok<PageRequest>(R"({"page":1,"page_size":20})"),
              (PageRequest{.page = 1,
                           .page_size = 20,
                           .search = std::nullopt,
                           .sort_by = std::nullopt,
                           .sort_order = std::nullopt,
                           .filters = std::nullopt,
                           .start_date = std::nullopt,
                           .end_date = std::nullopt}));
    // The reader puts no bounds on page or page_size, so 0 and 100000 read. Filters mix the array
    // and object forms.
    EXPECT_EQ(read_ok<PageRequest>(R"([0,100000,"",null,"desc",[["status","paid"],{"value":"x","field":"status"}],
                                      "2024-01-01",null])"),
              (PageRequest{.page = 0,
                           .page_size = 100000,
                           .search = "",
                           .sort_by = std::nullopt,
                           .sort_order = "desc",
                           .filters = std::vector<FilterPair>{{"status", "paid"}, {"status", "x"}},
                           .start_date = "2024-01-01",
                           .end_date = std::nullopt}));
    // An empty filter list reads as an empty list, while null reads as absent. The two stay
    // distinct.
    EXPECT_EQ(read_ok<PageRequest>(R"({"page":-3,"page_size":1,"filters":[]})").filters, std::vector<FilterPair>{});
    EXPECT_EQ(read_ok<PageRequest>(R"({"page":1,"page_size":1,"filters":null})").filters, std::nullopt);

    // Key spelling is exact, so "pageSize" leaves page_size missing. When page and filters are
    // both wrong, "filters" sorts first and is the one reported.
    expect_cases<PageRequest>({
        {"page_alone", R"({"page":1})", "missing field `page_size`"},
        {"empty_object", "{}", "missing field `page`"},
        {"camel_case_size", R"({"page":1,"pageSize":10})", "missing field `page_size`"},
        {"page_text", R"({"page":"1","page_size":10})", R"(invalid type: string "1", expected i64)"},
        {"page_float", R"({"page":2.0,"page_size":10})", "invalid type: floating point `2.0`, expected i64"},
        {"filters_object", R"({"page":1,"page_size":10,"filters":{}})", "invalid type: map, expected a sequence"},
        {"filter_value_number", R"({"page":1,"page_size":10,"filters":[{"field":"a","value":5}]})",
         "invalid type: integer `5`, expected a string"},
        {"filter_without_value", R"({"page":1,"page_size":10,"filters":[{"field":"a"}]})", "missing field `value`"},
        {"filter_without_either", R"({"page":1,"page_size":10,"filters":[{}]})", "missing field `field`"},
        {"filter_short_array", R"({"page":1,"page_size":10,"filters":[["a"]]})",
         "invalid length 1, expected struct FilterPair with 2 elements"},
        {"filter_long_array", R"({"page":1,"page_size":10,"filters":[["a","b","c"]]})",
         "invalid length 3, expected fewer elements in array"},
        {"filter_string", R"({"page":1,"page_size":10,"filters":["a"]})",
         R"(invalid type: string "a", expected struct FilterPair)"},
        {"filters_sort_before_page", R"({"page":"1","page_size":10,"filters":5})",
         "invalid type: integer `5`, expected a sequence"},
        {"seven_elements", "[1,10,null,null,null,null,null]",
         "invalid length 7, expected struct PageRequest with 8 elements"},
    });
    // The wrapped refusal names the argument key "request" and the command.
    auto page = json::read_argument<PageRequest>("get_invoice_page", "request", parse(R"({"request":{"page":1}})"));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "invalid args `request` for command `get_invoice_page`: missing field `page_size`");
}

TEST(ImportInputs, ReadAndRefuse) {
    // The file is kept as the given text and not decoded here. Optional accounts may be null.
    EXPECT_EQ(read_ok<ImportProductsBytesInput>(R"(["UEsDBA==",1,null,null])"),
              (ImportProductsBytesInput{.file_base64 = "UEsDBA==",
                                        .created_by = 1,
                                        .inventory_account_id = std::nullopt,
                                        .offset_account_id = std::nullopt}));
    // The key is camel case "fileBase64". An empty file text and a negative created_by read. An
    // undeclared inventory_account_id is skipped for customers.
    EXPECT_EQ(read_ok<ImportCustomersBytesInput>(R"({"fileBase64":"","created_by":-1,"ar_account_id":4,
                                                   "offset_account_id":5,"inventory_account_id":"x"})"),
              (ImportCustomersBytesInput{.file_base64 = "", .created_by = -1, .ar_account_id = 4,
                                         .offset_account_id = 5}));
    EXPECT_EQ(read_ok<ImportSuppliersBytesInput>(R"(["",2,6,null])"),
              (ImportSuppliersBytesInput{.file_base64 = "",
                                         .created_by = 2,
                                         .ap_account_id = 6,
                                         .offset_account_id = std::nullopt}));
    // A wrong type in a present key is reported before a required key that is missing, as in
    // "file_type_before_missing_key".
    expect_cases<ImportProductsBytesInput>({
        {"only_file", R"({"fileBase64":"QUJD"})", "missing field `created_by`"},
        {"empty_object", "{}", "missing field `fileBase64`"},
        {"file_number", R"({"fileBase64":5,"created_by":1})", "invalid type: integer `5`, expected a string"},
        {"file_type_before_missing_key", R"({"fileBase64":5})", "invalid type: integer `5`, expected a string"},
        {"created_by_float", R"({"fileBase64":"","created_by":5.0})",
         "invalid type: floating point `5.0`, expected i64"},
        {"three_elements", R"(["QUJD",1,null])",
         "invalid length 3, expected struct ImportProductsBytesInput with 4 elements"},
        {"five_elements", R"(["QUJD",1,null,null,null])", "invalid length 5, expected fewer elements in array"},
    });
    expect_cases<ImportCustomersBytesInput>({
        {"account_boolean", R"({"fileBase64":"","created_by":1,"ar_account_id":true})",
         "invalid type: boolean `true`, expected i64"},
    });
}

TEST(SettingsAndReportInputs, AppSettingsDefaults) {
    // An empty object must equal a default-built AppSettings, so the reader's defaults and the
    // struct's own defaults agree. These are tax rate 0, label "Tax" and everything optional
    // absent.
    const AppSettings defaults = read_ok<AppSettings>("{}");
    EXPECT_EQ(defaults, AppSettings{});
    EXPECT_EQ(defaults.tax_rate_bps, 0);
    EXPECT_EQ(defaults.tax_label, "Tax");
    // An integer reads into the f64 rate. A low-stock threshold of 0 reads, while -1 meets the
    // range rule of 0 to 10^9.
    EXPECT_EQ(read_ok<AppSettings>(R"({"default_usd_to_sos_rate":8500})").default_usd_to_sos_rate, 8500.0);
    EXPECT_EQ(read_ok<AppSettings>(R"({"low_stock_threshold":0})").low_stock_threshold, 0);
    EXPECT_EQ(error_of<AppSettings>(parse(R"({"low_stock_threshold":-1})")),
              "low_stock_threshold must be between 0 and 1000000000");
    // The label keeps its blanks. "Tax_label" differs in case and is skipped even though its value
    // is a number.
    EXPECT_EQ(read_ok<AppSettings>(R"({"tax_label":"  VAT ","Tax_label":5})").tax_label, "  VAT ");

    // Eighteen values fill every field before the three defaulted tax fields. Those then take
    // their defaults, as the expected struct spells out.
    const std::string eighteen =
        R"([1,2,3,4,2700,6,7,8,9,"logo.png","Shop",12,13,"Main St","0612","TIN",17,"6f1c"])";
    const AppSettings settings{.default_cash_account_id = 1,
                               .default_mobile_money_account_id = 2,
                               .default_revenue_account_id = 3,
                               .default_ar_account_id = 4,
                               .default_usd_to_sos_rate = 2700.0,
                               .low_stock_threshold = 6,
                               .default_ap_account_id = 7,
                               .default_inventory_account_id = 8,
                               .default_cogs_account_id = 9,
                               .logo_path = "logo.png",
                               .business_name = "Shop",
                               .default_discount_account_id = 12,
                               .default_general_expense_account_id = 13,
                               .business_address = "Main St",
                               .business_phone = "0612",
                               .tax_id = "TIN",
                               .default_opening_balance_equity_account_id = 17,
                               .device_identifier = "6f1c",
                               .tax_rate_bps = 0,
                               .tax_label = "Tax",
                               .default_tax_payable_account_id = std::nullopt};
    EXPECT_EQ(read_ok<AppSettings>(eighteen), settings);
    AppSettings full = settings;
    full.tax_rate_bps = 500;
    full.tax_label = "VAT";
    full.default_tax_payable_account_id = 21;
    // Drops the closing bracket and appends three values, giving the full 21, which fill
    // tax_rate_bps, tax_label and default_tax_payable_account_id.
    EXPECT_EQ(read_ok<AppSettings>(eighteen.substr(0, eighteen.size() - 1) + R"(,500,"VAT",21])"), full);

    // Seventeen values stop at device_identifier, which has no default. The twentieth value,
    // tax_label, is defaulted but not optional, so an explicit null there is refused.
    expect_cases<AppSettings>({
        {"rate_null", R"({"tax_rate_bps":null})", "invalid type: null, expected i64"},
        {"label_null", R"({"tax_label":null})", "invalid type: null, expected a string"},
        {"account_float", R"({"default_cash_account_id":2.0})", "invalid type: floating point `2.0`, expected i64"},
        {"exchange_rate_text", R"({"default_usd_to_sos_rate":"8500"})",
         R"(invalid type: string "8500", expected f64)"},
        {"business_name_sorts_first", R"({"tax_label":5,"business_name":5})",
         "invalid type: integer `5`, expected a string"},
        {"seventeen_elements", "[1,2,3,4,5,6,7,8,9,null,null,12,13,null,null,null,17]",
         "invalid length 17, expected struct AppSettings with 21 elements"},
        {"twentieth_null", "[1,2,3,4,5,6,7,8,9,null,null,12,13,null,null,null,17,null,0,null]",
         "invalid type: null, expected a string"},
        {"twenty_two_elements", "[1,2,3,4,5,6,7,8,9,null,null,12,13,null,null,null,17,null,0,\"Tax\",null,1]",
         "invalid length 22, expected fewer elements in array"},
    });
    // A string where the settings object belongs is refused inside the wrapper.
    auto update = json::read_argument<AppSettings>("update_settings", "settings", parse(R"({"settings":"x"})"));
    ASSERT_FALSE(update);
    EXPECT_EQ(update.error(),
              R"(invalid args `settings` for command `update_settings`: invalid type: string "x", expected struct AppSettings)");
}

TEST(SettingsAndReportInputs, SecondaryConfigAndReports) {
    // An empty token reads. The reader sets no lower length on it.
    EXPECT_EQ(read_ok<SaveSecondaryConfigInput>(R"(["10.0.0.2",8080,""])"),
              (SaveSecondaryConfigInput{.primary_ip = "10.0.0.2", .primary_port = 8080, .device_token = ""}));
    // The port reads as u16, so 0 and 65535 read while 65536, -1 and 80.0 are refused.
    // primary_port is marked '*' because it shares a record with the token, so out-of-range ports
    // show "***". A token inside a list is named as a sequence, with nothing shown. An undeclared
    // role is skipped.
    expect_cases<SaveSecondaryConfigInput>({
        {"without_token", R"({"primary_ip":"a","primary_port":1})", "missing field `device_token`"},
        {"token_null", R"({"primary_ip":"a","primary_port":1,"device_token":null})",
         "invalid type: null, expected a string"},
        {"token_text_in_list", R"({"primary_ip":"a","primary_port":1,"device_token":["tok-123"]})",
         "invalid type: sequence, expected a string"},
        {"token_number", R"({"primary_ip":"a","primary_port":1,"device_token":918273})",
         "invalid type: integer `***`, expected a string"},
        {"port_highest", R"({"primary_ip":"a","primary_port":65535,"device_token":"t"})", ""},
        {"port_zero", R"({"primary_ip":"a","primary_port":0,"device_token":"t"})", ""},
        {"port_too_high", R"({"primary_ip":"a","primary_port":65536,"device_token":"t"})",
         "invalid value: integer `***`, expected u16"},
        {"port_negative", R"({"primary_ip":"a","primary_port":-1,"device_token":"t"})",
         "invalid value: integer `***`, expected u16"},
        {"port_fraction", R"({"primary_ip":"a","primary_port":80.0,"device_token":"t"})",
         "invalid type: floating point `***`, expected u16"},
        {"port_null", R"({"primary_ip":"a","primary_port":null,"device_token":"t"})",
         "invalid type: null, expected u16"},
        {"role_ignored", R"({"primary_ip":"a","primary_port":1,"device_token":"t","role":"secondary"})", ""},
        {"two_elements", R"(["a",1])", "invalid length 2, expected struct SaveSecondaryConfigInput with 3 elements"},
    });
    // Optional fields left out and given as null read the same. A date-like text in context stays
    // text.
    EXPECT_EQ(read_ok<ReportErrorInput>(R"({"error_type":"render","message":"boom"})"),
              (ReportErrorInput{
                  .error_type = "render", .message = "boom", .stack_trace = std::nullopt, .context = std::nullopt}));
    EXPECT_EQ(read_ok<ReportErrorInput>(R"({"error_type":"render","message":"boom","stack_trace":null,
                                           "context":null})"),
              (ReportErrorInput{
                  .error_type = "render", .message = "boom", .stack_trace = std::nullopt, .context = std::nullopt}));
    EXPECT_EQ(read_ok<ReportErrorInput>(R"(["a","b","c","2024-05-02"])"),
              (ReportErrorInput{.error_type = "a", .message = "b", .stack_trace = "c", .context = "2024-05-02"}));
    EXPECT_EQ(read_ok<SubmitBugReportInput>(R"({"description":"2024-05-02","contact_info":""})").contact_info, "");
    // A wrong type on error_type is reported ahead of the missing message key.
    expect_cases<ReportErrorInput>({
        {"only_message", R"({"message":"m"})", "missing field `error_type`"},
        {"type_before_missing_message", R"({"error_type":1})", "invalid type: integer `1`, expected a string"},
        {"three_elements", R"(["a","b",null])", "invalid length 3, expected struct ReportErrorInput with 4 elements"},
    });
    expect_cases<SubmitBugReportInput>({
        {"one_element", R"(["a"])", "invalid length 1, expected struct SubmitBugReportInput with 2 elements"},
    });
}

// ---- Every limited field at and past its limit, in the object form.

using testing::Limit;

// One limited field: the record it belongs to, a reader for that record, a valid base, the path to
// the field and its kind of limit.
struct LimitedField {
    const char* record;
    // Reads a JSON value as the record and returns the refusal, or "" when it reads. This keeps
    // the parameter untyped.
    std::string (*error)(const json::Value&);
    const char* base;  // a record that reads
    // Handled by testing::at_path, where an array level takes a numeric index.
    const char* path;  // key, or key.index.key inside a list
    Limit limit;
};

// Prints record.path, for example NewSaleInput.items.0.qty, in failure output.
void PrintTo(const LimitedField& f, std::ostream* out) { *out << f.record << "." << f.path; }

using testing::at_path;
using testing::last_key;

// Gives each record a plain function of the type the `error` member holds.
template <typename R>
std::string read_error_of(const json::Value& value) {
    return error_of<R>(value);
}

// Stringises the record name for the trace and the test name, and takes the limit's bare name.
#define LIMITED(Record, base, path, limit) LimitedField{#Record, &read_error_of<Record>, base, path, Limit::limit}

// The bases are object-form records that read. Several are shared between records with extra keys:
// product_base carries id and currency for both product records, customer_base serves customers,
// updates and suppliers, and period_base serves all four statements. The reader skips keys a
// record does not declare.
constexpr const char* sale_base = R"({"entry_date":"2024-05-01","cashier_id":1,"customer_id":null,
    "items":[{"product_id":1,"qty":1,"fulfillment_location":"store"}],"payment_method":"cash",
    "payment_account_id":1,"revenue_account_id":1,"currency":"USD","reference_number":"r","cogs_account_id":1,
    "inventory_account_id":1,"discount_account_id":1,"discount_cents":0,"fulfillment_location":"store"})";
constexpr const char* refund_base = R"({"sale_id":1,"items":[{"product_id":1,"qty":1}],"reason":"r",
    "entry_date":"2024-05-01","payment_account_id":1,"revenue_account_id":1,"discount_account_id":1,
    "cogs_account_id":1,"inventory_account_id":1,"created_by":1})";
constexpr const char* entry_base = R"({"entry_date":"2024-05-01","memo":"m","currency":"USD",
    "lines":[{"account_id":1,"debit_cents":1,"credit_cents":0}],"created_by":1})";
constexpr const char* transfer_base = R"({"from_account_id":1,"to_account_id":2,"amount_cents":1,
    "entry_date":"2024-05-01","memo":"m","created_by":1})";
constexpr const char* period_base = R"({"start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":1,
    "cash_account_id":1,"mobile_money_account_id":2})";
constexpr const char* invoice_base = R"({"customer_id":1,"invoice_date":"2024-05-01","due_date":"2024-05-31",
    "currency":"USD","discount_cents":0,
    "items":[{"description":"d","qty":1,"unit_price_cents":1,"product_name":"p"}]})";
constexpr const char* posting_base = R"({"invoice_id":1,"entry_date":"2024-05-01","ar_account_id":1,
    "revenue_account_id":1,"cogs_account_id":1,"inventory_account_id":1,"created_by":1,"discount_account_id":1})";
constexpr const char* payment_base = R"({"invoice_id":1,"payment_date":"2024-05-01","amount_cents":1,
    "currency":"USD","method":"cash","reference_number":"r","ar_account_id":1,"payment_account_id":1,
    "created_by":1})";
constexpr const char* credit_note_base = R"({"invoice_id":1,"items":[{"invoice_item_id":1,"qty":1}],"reason":"r",
    "entry_date":"2024-05-01","ar_account_id":1,"revenue_account_id":1,"discount_account_id":1,
    "cogs_account_id":1,"inventory_account_id":1,"created_by":1})";
constexpr const char* product_base = R"({"id":1,"sku":"s","name":"n","price_cents":1,"cost_cents":1,
    "currency":"USD","stock_qty":0,"created_by":1})";
constexpr const char* adjust_base = R"({"product_id":1,"qty_change":1,"reason":"correction","offset_account_id":1,
    "inventory_account_id":1,"created_by":1})";
constexpr const char* transfer_stock_base = R"({"product_id":1,"qty":1,"direction":"to_store","created_by":1})";
constexpr const char* customer_base = R"({"id":1,"name":"n","phone":"p","currency":"USD","guarantor_name":"g",
    "guarantor_phone":"q","opening_balance_cents":0,"created_by":1})";
constexpr const char* order_base = R"({"supplier_id":1,"order_date":"2024-05-01","currency":"USD",
    "items":[{"product_id":1,"qty":1,"unit_cost_cents":1}],"created_by":1})";
constexpr const char* receive_base = R"({"po_id":1,"entry_date":"2024-05-01","ap_account_id":1,
    "inventory_account_id":1,"created_by":1})";
constexpr const char* return_base = R"({"purchase_order_id":1,"items":[{"purchase_order_item_id":1,"qty":1}],
    "reason":"r","entry_date":"2024-05-01","ap_account_id":1,"inventory_account_id":1,"created_by":1})";
constexpr const char* notification_base = R"({"amount_cents":1,"sender_number":"s",
    "sms_timestamp":"2024-05-05T10:00:00Z","idempotency_key":"k"})";
constexpr const char* page_base = R"({"page":1,"page_size":50,"search":"s","sort_by":"b","sort_order":"asc",
    "filters":[{"field":"f","value":"v"}],"start_date":"2024-01-01","end_date":"2024-12-31"})";
// Only the limited text and count fields are set. The rest take their defaults.
constexpr const char* settings_base = R"({"low_stock_threshold":5,"logo_path":"l","business_name":"b",
    "business_address":"a","business_phone":"p","tax_id":"t","device_identifier":"d","tax_label":"VAT"})";

// Built once on first call. Each entry names the innermost key of its path in the refusal, so two
// entries with the same last key in one record would share a refusal text.
const std::vector<LimitedField>& limited_fields() {
    static const std::vector<LimitedField> fields{
        LIMITED(NewSaleInput, sale_base, "entry_date", Date),
        LIMITED(NewSaleInput, sale_base, "reference_number", ShortText),
        LIMITED(NewSaleInput, sale_base, "discount_cents", AmountCeiling),
        LIMITED(NewSaleInput, sale_base, "fulfillment_location", ShortText),
        LIMITED(NewSaleInput, sale_base, "idempotency_key", ShortText),
        LIMITED(NewSaleInput, sale_base, "items.0.qty", Quantity),
        LIMITED(NewRefundInput, refund_base, "reason", LongText),
        LIMITED(NewRefundInput, refund_base, "entry_date", Date),
        LIMITED(NewRefundInput, refund_base, "items.0.qty", QuantityCeiling),
        LIMITED(NewUserInput, R"({"name":"n","pin":"123456","role":"cashier"})", "name", ShortText),
        LIMITED(FirstUserInput, R"({"name":"n","pin":"123456"})", "name", ShortText),
        LIMITED(NewAccountInput, R"({"name":"n","account_type":"asset"})", "name", ShortText),
        LIMITED(NewJournalEntryInput, entry_base, "entry_date", Date),
        LIMITED(NewJournalEntryInput, entry_base, "memo", LongText),
        LIMITED(NewJournalEntryInput, entry_base, "lines.0.debit_cents", Amount),
        LIMITED(NewJournalEntryInput, entry_base, "lines.0.credit_cents", Amount),
        LIMITED(FundTransferInput, transfer_base, "amount_cents", AmountCeiling),
        LIMITED(FundTransferInput, transfer_base, "entry_date", Date),
        LIMITED(FundTransferInput, transfer_base, "memo", LongText),
        LIMITED(IncomeStatementInput, period_base, "start_date", Date),
        LIMITED(IncomeStatementInput, period_base, "end_date", Date),
        LIMITED(BalanceSheetInput, R"({"as_of_date":"2024-05-01"})", "as_of_date", Date),
        LIMITED(CashFlowInput, period_base, "start_date", Date),
        LIMITED(CashFlowInput, period_base, "end_date", Date),
        LIMITED(EquityStatementInput, period_base, "start_date", Date),
        LIMITED(EquityStatementInput, period_base, "end_date", Date),
        LIMITED(NewInvoiceInput, invoice_base, "invoice_date", Date),
        LIMITED(NewInvoiceInput, invoice_base, "due_date", Date),
        LIMITED(NewInvoiceInput, invoice_base, "discount_cents", AmountCeiling),
        LIMITED(NewInvoiceInput, invoice_base, "items.0.description", LongText),
        LIMITED(NewInvoiceInput, invoice_base, "items.0.qty", Quantity),
        LIMITED(NewInvoiceInput, invoice_base, "items.0.unit_price_cents", Amount),
        LIMITED(NewInvoiceInput, invoice_base, "items.0.product_name", ShortText),
        LIMITED(SendInvoiceInput, posting_base, "entry_date", Date),
        LIMITED(VoidInvoiceInput, posting_base, "entry_date", Date),
        LIMITED(RecordPaymentInput, payment_base, "payment_date", Date),
        LIMITED(RecordPaymentInput, payment_base, "amount_cents", AmountCeiling),
        LIMITED(RecordPaymentInput, payment_base, "reference_number", ShortText),
        LIMITED(NewCreditNoteInput, credit_note_base, "reason", LongText),
        LIMITED(NewCreditNoteInput, credit_note_base, "entry_date", Date),
        LIMITED(NewCreditNoteInput, credit_note_base, "items.0.qty", QuantityCeiling),
        LIMITED(NewProductInput, product_base, "sku", ShortText),
        LIMITED(NewProductInput, product_base, "name", ShortText),
        LIMITED(NewProductInput, product_base, "price_cents", Amount),
        LIMITED(NewProductInput, product_base, "cost_cents", Amount),
        LIMITED(NewProductInput, product_base, "stock_qty", QuantityCeiling),
        LIMITED(UpdateProductInput, product_base, "sku", ShortText),
        LIMITED(UpdateProductInput, product_base, "name", ShortText),
        LIMITED(UpdateProductInput, product_base, "price_cents", Amount),
        LIMITED(UpdateProductInput, product_base, "cost_cents", Amount),
        LIMITED(AdjustStockInput, adjust_base, "qty_change", SignedQuantity),
        LIMITED(TransferStockInput, transfer_stock_base, "qty", QuantityCeiling),
        LIMITED(NewCustomerInput, customer_base, "name", ShortText),
        LIMITED(NewCustomerInput, customer_base, "phone", ShortText),
        LIMITED(NewCustomerInput, customer_base, "guarantor_name", ShortText),
        LIMITED(NewCustomerInput, customer_base, "guarantor_phone", ShortText),
        LIMITED(NewCustomerInput, customer_base, "opening_balance_cents", AmountCeiling),
        LIMITED(CustomerUpdate, customer_base, "name", ShortText),
        LIMITED(CustomerUpdate, customer_base, "phone", ShortText),
        LIMITED(CustomerUpdate, customer_base, "guarantor_name", ShortText),
        LIMITED(CustomerUpdate, customer_base, "guarantor_phone", ShortText),
        LIMITED(NewSupplierInput, customer_base, "name", ShortText),
        LIMITED(NewSupplierInput, customer_base, "phone", ShortText),
        LIMITED(NewSupplierInput, customer_base, "opening_balance_cents", AmountCeiling),
        LIMITED(NewPurchaseOrderInput, order_base, "order_date", Date),
        LIMITED(NewPurchaseOrderInput, order_base, "items.0.qty", Quantity),
        LIMITED(NewPurchaseOrderInput, order_base, "items.0.unit_cost_cents", Amount),
        LIMITED(ReceivePurchaseOrderInput, receive_base, "entry_date", Date),
        LIMITED(NewPurchaseOrderReturnInput, return_base, "reason", LongText),
        LIMITED(NewPurchaseOrderReturnInput, return_base, "entry_date", Date),
        LIMITED(NewPurchaseOrderReturnInput, return_base, "items.0.qty", QuantityCeiling),
        LIMITED(NewSmsPaymentNotification, notification_base, "amount_cents", PositiveAmount),
        LIMITED(NewSmsPaymentNotification, notification_base, "sender_number", ShortText),
        LIMITED(NewSmsPaymentNotification, notification_base, "sms_timestamp", Timestamp),
        LIMITED(NewSmsPaymentNotification, notification_base, "idempotency_key", ShortText),
        LIMITED(PageRequest, page_base, "search", ShortText),
        LIMITED(PageRequest, page_base, "sort_by", ShortText),
        LIMITED(PageRequest, page_base, "sort_order", ShortText),
        LIMITED(PageRequest, page_base, "filters.0.field", ShortText),
        LIMITED(PageRequest, page_base, "filters.0.value", ShortText),
        LIMITED(PageRequest, page_base, "start_date", Date),
        LIMITED(PageRequest, page_base, "end_date", Date),
        LIMITED(AppSettings, settings_base, "low_stock_threshold", Count),
        LIMITED(AppSettings, settings_base, "logo_path", LongText),
        LIMITED(AppSettings, settings_base, "business_name", ShortText),
        LIMITED(AppSettings, settings_base, "business_address", LongText),
        LIMITED(AppSettings, settings_base, "business_phone", ShortText),
        LIMITED(AppSettings, settings_base, "tax_id", ShortText),
        LIMITED(AppSettings, settings_base, "device_identifier", ShortText),
        LIMITED(AppSettings, settings_base, "tax_label", ShortText),
        LIMITED(SaveSecondaryConfigInput, R"({"primary_ip":"10.0.0.2","primary_port":1,"device_token":"t"})",
                "primary_ip", ShortText),
        LIMITED(SaveSecondaryConfigInput, R"({"primary_ip":"10.0.0.2","primary_port":1,"device_token":"t"})",
                "device_token", ShortText),
        LIMITED(SubmitBugReportInput, R"({"description":"d","contact_info":"c"})", "description", LongText),
        LIMITED(SubmitBugReportInput, R"({"description":"d","contact_info":"c"})", "contact_info", ShortText),
    };
    return fields;
}

#undef LIMITED

class LimitedInputField : public ::testing::TestWithParam<LimitedField> {};

// The base is read first, so that a refusal from some other key cannot pass for the probe's
// refusal.
TEST_P(LimitedInputField, TakesItsLimitAndRefusesOnePast) {
    const auto& f = GetParam();
    const json::Value base = parse(f.base);
    ASSERT_EQ(f.error(base), "") << "the base record must read";
    // Each probe starts again from the base and changes only the value at the path. For
    // "items.0.qty" under Quantity, the "one below" probe puts 0 there and expects "qty must be
    // between 1 and 1000000000".
    for (const auto& probe : testing::probes(f.limit)) {
        SCOPED_TRACE(probe.name);
        json::Value record = base;
        at_path(record, f.path) = probe.value;
        EXPECT_EQ(f.error(record), testing::refusal_for(probe, last_key(f.path)));
    }
}

// Names each case record_path with dots turned into underscores, for example
// NewSaleInput_items_0_qty, since a dot may not appear in a test name.
INSTANTIATE_TEST_SUITE_P(EveryLimitedField, LimitedInputField, ::testing::ValuesIn(limited_fields()),
                         [](const auto& info) {
                             std::string name = std::string(info.param.record) + "_" + info.param.path;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The array form goes through the same declaration, and a value left to its
// default is not held to the rule.
TEST(LimitedInputFields, HoldInTheArrayFormToo) {
    // The array form meets the same range, date and ceiling rules under the field's key. The
    // second check builds the array directly rather than parsing text.
    EXPECT_EQ(error_of<NewSmsPaymentNotification>(parse(R"([0,"s","2024-05-05T10:00:00Z","k"])")),
              "amount_cents must be between 1 and 100000000000000 cents");
    EXPECT_EQ(error_of<NewSmsPaymentNotification>(json::Value(json::Array{1, "s", "2024-02-30T10:00:00Z", "k"})),
              "invalid date `2024-02-30T10:00:00Z` for sms_timestamp");
    EXPECT_EQ(error_of<FundTransferInput>(parse(R"([1,2,100000000000001,"2024-05-01",null,1])")),
              "amount_cents must be at most 100000000000000 cents");
    EXPECT_EQ(error_of<BalanceSheetInput>(parse(R"(["2024-02-30"])")), "invalid date `2024-02-30` for as_of_date");
    EXPECT_EQ(read_ok<AppSettings>("{}").tax_label, "Tax");
}

// An amount the service refuses below zero in its own words reads here.
TEST(LimitedInputFields, LeaveTheLowSideOfACeilingToTheService) {
    // The amount has only a ceiling, so -5 reads and reaches the service unchanged.
    EXPECT_EQ(read_ok<RecordPaymentInput>(R"({"invoice_id":1,"payment_date":"2024-05-01","amount_cents":-5,
        "currency":"USD","method":"cash","ar_account_id":1,"payment_account_id":1,"created_by":1})")
                  .amount_cents,
              -5);
}

}  // namespace
}  // namespace shop
