// Every command body of the local network, group by group: one table per
// group of bodies, each beside the record it reads as or the exact refusal
// with its position.
#include "json/lan/records.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "json/lan/commands.hpp"

namespace shop {
namespace {

// The text a reader returns when the body reads and equals the expected record. Rows expect this
// text rather than a record.
const std::string ok = "the expected record";

using Reader = std::function<std::string(std::string_view)>;

// Reads the body as the command's and says whether it gave `expected`, or
// gives the refusal.
template <json::FixedText Command>
Reader gives(json::LanArgs<Command> expected = {}) {
    // The expected record is moved into the reader, so each row holds its own copy and the
    // fixtures it was built from stay unchanged.
    return [expected = std::move(expected)](std::string_view body) -> std::string {
        // Reads the body through the command's own entry, envelope included.
        auto read = json::read_command_body<Command>(body);
        // A refusal is returned whole, so a row compares the exact message and its position.
        if (!read) return read.error();
        // A body that reads into some other record gives a text no row expects, so a wrong read
        // can pass neither as ok nor as a refusal. Rows built with gives and no record expect a
        // refusal, so their default record is never compared.
        return *read == expected ? ok : "another record";
    };
}

// One row: a label shown on failure, the reader for its command, the body text and the expected
// result.
struct BodyCase {
    const char* name;
    Reader read;
    std::string body;
    std::string expected;  // `ok`, or the refusal with its position
};

// Runs every row and prints its label and body beside any mismatch, so one failing row does not
// hide the rest.
void check(std::initializer_list<BodyCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(c.read(c.body), c.expected) << c.name << "\n  body: " << c.body;
}

// Takes the record by value, applies the change and returns the copy, so a row can state its
// expected record as a shared fixture with one or two fields altered.
template <typename R, typename Change>
R with(R record, Change change) {
    change(record);
    return record;
}

// Wraps a record's text in the one-key envelope: input("[1]") gives {"input":[1]}.
std::string input(std::string_view record) { return "{\"input\":" + std::string(record) + "}"; }

// ---- Sales and refunds

const network::RecordSaleRequest a_sale{
    .entry_date = "2026-03-01",
    .cashier_id = 2,
    .customer_id = std::nullopt,
    .items = {{7, 3, FulfillmentLocation::Warehouse}, {8, 1, FulfillmentLocation::Store}},
    .payment_method = PaymentMethod::MobileMoney,
    .payment_account_id = 10,
    .revenue_account_id = 40,
    .currency = Currency::USD,
    .reference_number = "MP123",
    .cogs_account_id = 50,
    .inventory_account_id = 13,
    .discount_cents = 150,
    .discount_account_id = 41,
    .idempotency_key = std::nullopt,
};
// The sale's keys without braces, so rows can put a key before or after them. The second line
// sends no location, and a_sale expects it at the store.
const std::string sale_keys =
    R"("entry_date":"2026-03-01","cashier_id":2,"items":[{"product_id":7,"qty":3,"fulfillment_location":"warehouse"},)"
    R"({"product_id":8,"qty":1}],"payment_method":"mobile_money","payment_account_id":10,"revenue_account_id":40,)"
    R"("currency":"USD","reference_number":"MP123","cogs_account_id":50,"inventory_account_id":13,)"
    R"("discount_cents":150,"discount_account_id":41)";
// The array form carries thirteen elements, leaving off the idempotency key that the refusal below
// counts as the fourteenth.
const std::string sale_array = R"(["2026-03-01",2,null,[[7,3,"warehouse"],[8,1]],"mobile_money",10,40,"USD","MP123",50,13,150,41])";

const network::NewRefundInput a_refund{
    .sale_id = 31,
    .items = {{7, 1, FulfillmentLocation::Store}},
    .reason = "damaged",
    .created_at = "2026-03-02",
    .payment_account_id = 10,
    .revenue_account_id = 40,
    .discount_account_id = 41,
    .cogs_account_id = 50,
    .inventory_account_id = 13,
    .created_by = 2,
};
// The accounts and author shared by every refund row, so rows differ only in how they send the
// date, the lines and the reason.
const std::string refund_accounts =
    R"("payment_account_id":10,"revenue_account_id":40,"discount_account_id":41,"cogs_account_id":50,)"
    R"("inventory_account_id":13,"created_by":2)";

// In the sale rows, an absent or null customer_id reads as none, an unknown top-level key is
// passed over, and the idempotency key may be sent or left off, while twelve array elements are
// refused. A line may leave out its location and read at the store, but a null location is refused
// with a bare "expected value". Locations and payment methods read only in lower case. When
// several keys are missing, the first in declared order is named: payment_method, after items. A
// bad date is named by its field, and a zero quantity is refused by its range.
TEST(LanSaleAndRefundBodies, ReadOrRefuse) {
    // In the refund rows, the date may come under entry_date or created_at and reads into
    // created_at either way. Sending both is a duplicate of created_at, reported at the end of the
    // second key, column 48, before its value is read, so the integer 1 in one row draws no type
    // error. Sending neither names created_at as missing, and a bad date sent as entry_date is
    // still named created_at. The reason is optional and null in array form, and lines sent as
    // [7,1] read at the store.
    check({
        {"a sale as the window sends it", gives<"record_sale">(a_sale), input("{\"customer_id\":null," + sale_keys + "}"), ok},
        {"a sale without customer_id", gives<"record_sale">(a_sale), input("{" + sale_keys + "}"), ok},
        {"a sale to a customer", gives<"record_sale">(with(a_sale, [](auto& s) { s.customer_id = 5; })),
         input("{\"customer_id\":5," + sale_keys + "}"), ok},
        {"a location at the sale's top level is skipped", gives<"record_sale">(a_sale),
         input("{\"fulfillment_location\":\"warehouse\"," + sale_keys + "}"), ok},
        {"a sale in array form", gives<"record_sale">(a_sale), input(sale_array), ok},
        {"a sale under its order's key", gives<"record_sale">(with(a_sale, [](auto& s) { s.idempotency_key = "9f2c"; })),
         input("{" + sale_keys + R"(,"idempotency_key":"9f2c"})"), ok},
        {"no reference and no lines", gives<"record_sale">(with(a_sale, [](auto& s) {
             // The cleared reference reads from the null ninth element, and the emptied items read
             // from [].
             s.reference_number.reset();
             s.items.clear();
         })),
         input(R"(["2026-03-01",2,null,[],"mobile_money",10,40,"USD",null,50,13,150,41])"), ok},
        {"twelve elements", gives<"record_sale">(),
         input(R"(["2026-03-01",2,null,[],"cash",10,40,"USD",null,50,13,150])"),
         "invalid length 12, expected struct RecordSaleRequest with 14 elements at line 1 column 67"},
        {"a line of one element", gives<"record_sale">(), R"({"input":{"items":[[7]]}})",
         "invalid length 1, expected struct SaleLineItemRequest with 3 elements at line 1 column 22"},
        {"a null location", gives<"record_sale">(), R"({"input":{"items":[{"product_id":7,"qty":1,"fulfillment_location":null}]}})",
         "expected value at line 1 column 67"},
        {"a location in capitals", gives<"record_sale">(), R"({"input":{"items":[[7,1,"Warehouse"]]}})",
         "unknown variant `Warehouse`, expected `store` or `warehouse` at line 1 column 35"},
        {"a line's key twice", gives<"record_sale">(), R"({"input":{"items":[{"qty":1,"qty":2}]}})",
         "duplicate field `qty` at line 1 column 33"},
        {"a line without qty", gives<"record_sale">(), R"({"input":{"items":[{"product_id":7}]}})",
         "missing field `qty` at line 1 column 35"},
        {"an unknown payment method", gives<"record_sale">(), R"({"input":{"payment_method":"card"}})",
         "unknown variant `card`, expected `cash` or `mobile_money` at line 1 column 33"},
        {"the first missing key in declared order", gives<"record_sale">(),
         R"({"input":{"entry_date":"2026-03-01","cashier_id":2,"items":[]}})",
         "missing field `payment_method` at line 1 column 62"},
        {"a sale date that is no date", gives<"record_sale">(), R"({"input":{"entry_date":"yesterday"}})",
         "invalid date `yesterday` for entry_date at line 1 column 34"},
        {"a line of no units", gives<"record_sale">(), R"({"input":{"items":[[7,0]]}})",
         "qty must be between 1 and 1000000000 at line 1 column 23"},

        {"a refund dated under entry_date, lines at the store", gives<"record_refund">(a_refund),
         input(R"({"sale_id":31,"items":[{"product_id":7,"qty":1}],"reason":"damaged","entry_date":"2026-03-02",)" +
               refund_accounts + "}"),
         ok},
        {"a refund dated under created_at", gives<"record_refund">(a_refund),
         input(R"({"sale_id":31,"items":[[7,1]],"reason":"damaged","created_at":"2026-03-02",)" + refund_accounts + "}"),
         ok},
        {"a refund without a reason", gives<"record_refund">(with(a_refund, [](auto& r) { r.reason.reset(); })),
         input(R"({"sale_id":31,"items":[[7,1]],"created_at":"2026-03-02",)" + refund_accounts + "}"), ok},
        {"a refund in array form with a null reason", gives<"record_refund">(with(a_refund, [](auto& r) { r.reason.reset(); })),
         input(R"([31,[[7,1,"store"]],null,"2026-03-02",10,40,41,50,13,2])"), ok},
        {"both date keys", gives<"record_refund">(), R"({"input":{"created_at":"2026-03-02","entry_date":"2026-03-02"}})",
         "duplicate field `created_at` at line 1 column 48"},
        {"both date keys, entry_date first", gives<"record_refund">(), R"({"input":{"entry_date":"2026-03-02","created_at":1}})",
         "duplicate field `created_at` at line 1 column 48"},
        {"neither date key", gives<"record_refund">(), input(R"({"sale_id":31,"items":[],)" + refund_accounts + "}"),
         "missing field `created_at` at line 1 column 169"},
        {"a refund date that is no date, named by its field", gives<"record_refund">(),
         R"({"input":{"entry_date":"02/03/2026"}})", "invalid date `02/03/2026` for created_at at line 1 column 35"},
    });
}

// ---- Invoices

const network::NewInvoiceInput an_invoice{
    .customer_id = 4,
    .invoice_date = "2026-03-01",
    .due_date = "2026-03-31",
    .currency = Currency::SOS,
    .items = {{"Rice 25kg", 2, 1500, 7, "Rice", FulfillmentLocation::Warehouse},
              {"Delivery", 1, 500, std::nullopt, std::nullopt, FulfillmentLocation::Store}},
    .discount_cents = 0,
};
// The invoice keys without discount_cents, so one row can leave it out. The second line's null
// product_id and absent product_name read as none, and its absent location reads as the store.
const std::string invoice_keys =
    R"("customer_id":4,"invoice_date":"2026-03-01","due_date":"2026-03-31","currency":"SOS","items":[)"
    R"({"description":"Rice 25kg","qty":2,"unit_price_cents":1500,"product_id":7,"product_name":"Rice",)"
    R"("fulfillment_location":"warehouse"},{"description":"Delivery","qty":1,"unit_price_cents":500,"product_id":null}])";
// The full draft body: the shared keys plus a zero discount.
const std::string an_invoice_body = "{" + invoice_keys + ",\"discount_cents\":0}";
// Only customer, date and currency are set. Rows that send a zero discount match this record, so
// the default-constructed discount must compare equal to zero.
const auto an_empty_invoice = with(network::NewInvoiceInput{}, [](auto& i) {
    i.customer_id = 4;
    i.invoice_date = "2026-03-01";
    i.currency = Currency::SOS;
});

// Members follow the order of the send body's array: the discount account comes after cogs and
// inventory, just before the author.
const network::SendInvoiceInput a_sending{9, "2026-03-05", 12, 40, 50, 13, 41, 2};
// The void record holds the same values with the discount account moved to follow revenue,
// matching the void body's array order.
const network::VoidInvoiceLanInput a_voiding{{9, "2026-03-05", 12, 40, 41, 50, 13, 2}};
// The reason stays none, so a row that omits it and a row that sends null in its slot must both
// read to this record.
const network::CreditNoteLanInput a_credit_note{
    .invoice_id = 9,
    .items = {{{3, 1}}},
    .reason = std::nullopt,
    .entry_date = "2026-03-06",
    .ar_account_id = 12,
    .revenue_account_id = 40,
    .discount_account_id = 41,
    .cogs_account_id = 50,
    .inventory_account_id = 13,
    .created_by = 2,
};

// In the draft rows, discount_cents is required and reported at column 313, the object's closing
// brace, while the due date may be absent or null. A line may drop its sixth element, the
// location, and read at the store, but it may not drop its fifth as well. Lines must be a
// sequence: a string line, null lines and a null location are each refused, the last with a bare
// "expected value". The edit pairs an id with a whole draft, either under invoice_id and input or
// as a two-element array.
TEST(LanInvoiceBodies, ReadOrRefuse) {
    using Edit = json::LanArgs<"update_draft_invoice">;
    // The detail reads only camel-case invoiceId. Sending and voiding take the same values in
    // different array orders, and zero ids are read as given. A credit note in array form needs
    // null in its reason slot. Leaving the reason out shifts the date into the reason and the
    // account 12 into the date, which is refused at column 35 as not a string.
    check({
        {"a draft", gives<"create_draft_invoice">(an_invoice), input(an_invoice_body), ok},
        {"a draft without its discount", gives<"create_draft_invoice">(), input("{" + invoice_keys + "}"),
         "missing field `discount_cents` at line 1 column 313"},
        {"a draft without a due date", gives<"create_draft_invoice">(an_empty_invoice),
         R"({"input":{"customer_id":4,"invoice_date":"2026-03-01","currency":"SOS","items":[],"discount_cents":0}})", ok},
        {"a draft in array form, the due date null", gives<"create_draft_invoice">(an_empty_invoice),
         R"({"input":[4,"2026-03-01",null,"SOS",[],0]})", ok},
        {"a line of five elements is at the store",
         gives<"create_draft_invoice">(with(an_empty_invoice, [](auto& i) { i.items = {{"Bag", 1, 90, 5, std::nullopt}}; })),
         R"({"input":[4,"2026-03-01",null,"SOS",[["Bag",1,90,5,null]],0]})", ok},
        {"a line of four elements", gives<"create_draft_invoice">(), R"({"input":[4,"2026-03-01",null,"SOS",[["Bag",1,90,5]]]})",
         "invalid length 4, expected struct InvoiceLineItemInput with 6 elements at line 1 column 51"},
        {"a line as a string", gives<"create_draft_invoice">(), R"({"input":{"items":["Bag"]}})",
         R"(invalid type: string "Bag", expected struct InvoiceLineItemInput at line 1 column 24)"},
        {"a null location", gives<"create_draft_invoice">(), R"({"input":{"items":[["Bag",1,90,null,null,null]]}})",
         "expected value at line 1 column 42"},
        {"null lines", gives<"create_draft_invoice">(), R"({"input":{"items":null}})",
         "invalid type: null, expected a sequence at line 1 column 22"},
        {"an invoice date that is no date", gives<"create_draft_invoice">(), R"({"input":{"invoice_date":"soon"}})",
         "invalid date `soon` for invoice_date at line 1 column 31"},

        {"an edit", gives<"update_draft_invoice">(Edit{7, an_invoice}), "{\"invoice_id\":7,\"input\":" + an_invoice_body + "}", ok},
        {"an edit in array form", gives<"update_draft_invoice">(Edit{7, an_invoice}), "[7," + an_invoice_body + "]", ok},
        {"an edit without its id", gives<"update_draft_invoice">(), input(an_invoice_body),
         "missing field `invoice_id` at line 1 column 333"},
        {"a removal", gives<"delete_draft_invoice">(7), R"({"invoice_id":7})", ok},
        {"the detail", gives<"get_invoice_detail">({5}), R"({"invoiceId":5})", ok},
        {"the detail under snake case", gives<"get_invoice_detail">(), R"({"invoice_id":5})",
         "missing field `invoiceId` at line 1 column 16"},

        {"sending, the discount account before the author", gives<"send_invoice">(a_sending),
         R"({"input":[9,"2026-03-05",12,40,50,13,41,2]})", ok},
        {"sending by keys", gives<"send_invoice">(a_sending),
         input(R"({"created_by":2,"discount_account_id":41,"inventory_account_id":13,"cogs_account_id":50,)"
               R"("revenue_account_id":40,"ar_account_id":12,"entry_date":"2026-03-05","invoice_id":9})"),
         ok},
        {"sending with no discount account and no author", gives<"send_invoice">(with(a_sending, [](auto& s) {
             // Zero account and author ids read as given; the reader does not treat zero as
             // absent.
             s.discount_account_id = 0;
             s.created_by = 0;
         })),
         R"({"input":[9,"2026-03-05",12,40,50,13,0,0]})", ok},
        {"sending without an author", gives<"send_invoice">(), R"({"input":[9,"2026-03-05",12,40,50,13,41]})",
         "invalid length 7, expected struct SendInvoiceInput with 8 elements at line 1 column 40"},
        {"voiding, the discount account after revenue", gives<"void_invoice">(a_voiding),
         R"({"input":[9,"2026-03-05",12,40,41,50,13,2]})", ok},
        {"voiding without the discount account", gives<"void_invoice">(),
         R"({"input":{"invoice_id":9,"entry_date":"2026-03-05","ar_account_id":12,"revenue_account_id":40}})",
         "missing field `discount_account_id` at line 1 column 94"},
        {"voiding given a number", gives<"void_invoice">(), R"({"input":9})",
         "invalid type: integer `9`, expected struct Input at line 1 column 10"},

        {"a credit note without a reason", gives<"record_credit_note">(a_credit_note),
         input(R"({"invoice_id":9,"items":[{"invoice_item_id":3,"qty":1}],"entry_date":"2026-03-06",)"
               R"("ar_account_id":12,"revenue_account_id":40,"discount_account_id":41,"cogs_account_id":50,)"
               R"("inventory_account_id":13,"created_by":2})"),
         ok},
        {"a credit note in array form, the reason null", gives<"record_credit_note">(a_credit_note),
         R"({"input":[9,[[3,1]],null,"2026-03-06",12,40,41,50,13,2]})", ok},
        {"a credit note in array form without its reason", gives<"record_credit_note">(),
         R"({"input":[9,[[3,1]],"2026-03-06",12,40,41,50,13,2]})",
         "invalid type: integer `12`, expected a string at line 1 column 35"},
        {"a credited line without qty", gives<"record_credit_note">(), R"({"input":{"items":[{"invoice_item_id":3}]}})",
         "missing field `qty` at line 1 column 40"},
        {"a credited line of one element", gives<"record_credit_note">(), R"({"input":{"items":[[3]]}})",
         "invalid length 1, expected struct CreditNoteItemInput with 2 elements at line 1 column 22"},
    });
}

// ---- Purchase orders

const network::NewPurchaseOrderInput an_order{
    .supplier_id = 6,
    .order_date = "2026-02-20",
    .currency = Currency::USD,
    .items = {{7, 40, 1100}},
    .created_by = 2,
};
// The purchase order's object body, reused bare in the edit rows and wrapped by input in the draft
// row.
const std::string an_order_body =
    R"({"supplier_id":6,"order_date":"2026-02-20","currency":"USD","items":[{"product_id":7,"qty":40,"unit_cost_cents":1100}],"created_by":2})";
// The last member is an empty list of item locations. It matches rows that leave the list out,
// stop at five elements or send [].
const network::ReceivePurchaseOrderInput a_receipt{3, "2026-02-25", 20, 13, 2, {}};
// The reason stays none so that a null third element reads to this record.
const network::PurchaseOrderReturnLanInput a_return{
    .purchase_order_id = 3,
    .items = {{{11, 4}}},
    .reason = std::nullopt,
    .entry_date = "2026-02-27",
    .ap_account_id = 20,
    .inventory_account_id = 13,
    .created_by = 2,
};

// Quantities are integers only: 2.5 and "2" are both refused as not an i64. The edit pairs po_id
// with the order, as keys or as a two-element array. A missing input is reported at column 11, the
// brace of {"po_id":3}, and a missing po_id at the outer closing brace. The removal reads from
// [3], and the details read only a bare camel-case poId.
TEST(LanPurchaseOrderBodies, ReadOrRefuse) {
    using Edit = json::LanArgs<"update_draft_purchase_order">;
    // A receipt's item locations may be left out, cut off at five elements or sent empty, and all
    // three read as an empty list, while null is refused. Each location reads from an object or an
    // array, in lower case only, and a null location is refused. A return needs null in the reason
    // slot of its array, as credit notes do. An empty reason is kept as a reason, and a second
    // reason key is a duplicate even when the first is null.
    check({
        {"a draft", gives<"create_draft_purchase_order">(an_order), input(an_order_body), ok},
        {"a draft without lines", gives<"create_draft_purchase_order">(with(an_order, [](auto& o) { o.items.clear(); })),
         R"({"input":[6,"2026-02-20","USD",[],2]})", ok},
        {"a part of a unit", gives<"create_draft_purchase_order">(), R"({"input":{"items":[[7,2.5,1100]]}})",
         "invalid type: floating point `2.5`, expected i64 at line 1 column 25"},
        {"a quantity as text", gives<"create_draft_purchase_order">(), R"({"input":{"items":[[7,"2",1100]]}})",
         R"(invalid type: string "2", expected i64 at line 1 column 25)"},
        {"an edit", gives<"update_draft_purchase_order">(Edit{3, an_order}), "{\"po_id\":3,\"input\":" + an_order_body + "}", ok},
        {"an edit in array form", gives<"update_draft_purchase_order">(Edit{3, an_order}), "[3," + an_order_body + "]", ok},
        {"an edit without its order", gives<"update_draft_purchase_order">(), R"({"po_id":3})",
         "missing field `input` at line 1 column 11"},
        {"an edit without its id", gives<"update_draft_purchase_order">(), input(an_order_body),
         "missing field `po_id` at line 1 column 144"},
        {"a removal", gives<"delete_draft_purchase_order">(3), "[3]", ok},
        {"the details", gives<"get_purchase_order_details">({12}), R"({"poId":12})", ok},
        {"the details under an envelope", gives<"get_purchase_order_details">(), R"({"input":{"poId":12}})",
         "missing field `poId` at line 1 column 21"},

        {"a receipt to the store", gives<"receive_purchase_order">(a_receipt),
         input(R"({"po_id":3,"entry_date":"2026-02-25","ap_account_id":20,"inventory_account_id":13,"created_by":2})"), ok},
        {"a receipt of five elements", gives<"receive_purchase_order">(a_receipt), R"({"input":[3,"2026-02-25",20,13,2]})", ok},
        {"a receipt with an empty list", gives<"receive_purchase_order">(a_receipt), R"({"input":[3,"2026-02-25",20,13,2,[]]})", ok},
        {"a receipt with its locations",
         gives<"receive_purchase_order">(with(a_receipt, [](auto& r) {
             // The first location sends only its line id and reads at the store; the second names
             // the warehouse in array form.
             r.item_locations = {{9, FulfillmentLocation::Store}, {10, FulfillmentLocation::Warehouse}};
         })),
         R"({"input":[3,"2026-02-25",20,13,2,[{"purchase_order_item_id":9},[10,"warehouse"]]]})", ok},
        {"null locations", gives<"receive_purchase_order">(), R"({"input":[3,"2026-02-25",20,13,2,null]})",
         "invalid type: null, expected a sequence at line 1 column 37"},
        {"a location in capitals", gives<"receive_purchase_order">(), R"({"input":{"item_locations":[[9,"Store"]]}})",
         "unknown variant `Store`, expected `store` or `warehouse` at line 1 column 38"},
        {"a null location", gives<"receive_purchase_order">(), R"({"input":{"item_locations":[[9,null]]}})",
         "expected value at line 1 column 32"},

        {"a return without a reason", gives<"record_purchase_order_return">(a_return),
         input(R"({"purchase_order_id":3,"items":[{"purchase_order_item_id":11,"qty":4}],"entry_date":"2026-02-27",)"
               R"("ap_account_id":20,"inventory_account_id":13,"created_by":2})"),
         ok},
        {"a return of seven elements, the reason null", gives<"record_purchase_order_return">(a_return),
         R"({"input":[3,[[11,4]],null,"2026-02-27",20,13,2]})", ok},
        {"an empty reason is a reason", gives<"record_purchase_order_return">(with(a_return, [](auto& r) { r.reason = ""; })),
         R"({"input":[3,[[11,4]],"","2026-02-27",20,13,2]})", ok},
        {"a return of six elements", gives<"record_purchase_order_return">(), R"({"input":[3,[[11,4]],"2026-02-27",20,13,2]})",
         "invalid type: integer `20`, expected a string at line 1 column 36"},
        {"a return of six elements, the reason null", gives<"record_purchase_order_return">(),
         R"({"input":[3,[[11,4]],null,"2026-02-27",20,13]})",
         "invalid length 6, expected struct Input with 7 elements at line 1 column 45"},
        {"an empty return", gives<"record_purchase_order_return">(), R"({"input":{}})",
         "missing field `purchase_order_id` at line 1 column 11"},
        {"a returned line of one element", gives<"record_purchase_order_return">(), R"({"input":{"items":[[11]]}})",
         "invalid length 1, expected struct ReturnItemInput with 2 elements at line 1 column 23"},
        {"a reason given twice, the first null", gives<"record_purchase_order_return">(),
         R"({"input":{"reason":null,"reason":"x"}})", "duplicate field `reason` at line 1 column 32"},
    });
}

// ---- Products and stock

const network::NewProductInput a_product{
    std::nullopt, "Rice 25kg", 2500, 1800, Currency::USD, 0, std::nullopt, std::nullopt, 2, std::nullopt};
// The sixth member stays none, so with the sku reset below, the five-element array reads to the
// same record.
const network::ProductUpdate a_product_edit{{7, "R25", "Rice", 2600, 1800, std::nullopt}};

// create_product needs stock_qty but may leave out its sku, its two accounts and its tax flag. The
// expected record holds no warehouse quantity, so warehouse_qty is passed over. In array form,
// nine elements leave the tax flag unset and eight are refused. The tax flag reads only as a
// boolean.
TEST(LanProductAndStockBodies, ReadOrRefuse) {
    // An edit reads only under product, as keys or as an array of five or six elements, and null
    // there is refused. Adjustment reasons read as a lower-case string or as an object holding the
    // variant name with null. An unknown reason lists the three allowed ones, and a zero quantity
    // reads. A transfer reads from keys or an array, with a quantity that is not null. Movements
    // read only a bare camel-case productId.
    check({
        {"a product without sku, accounts or tax flag", gives<"create_product">(a_product),
         R"({"input":{"name":"Rice 25kg","price_cents":2500,"cost_cents":1800,"currency":"USD","stock_qty":0,"created_by":2,"warehouse_qty":5}})",
         ok},
        {"an untaxed product with an empty sku", gives<"create_product">(with(a_product, [](auto& p) {
             // An empty sku reads as an empty string rather than none, and false reads as a set
             // flag, unlike the nine-element row.
             p.sku = "";
             p.is_taxable = false;
         })),
         R"({"input":["","Rice 25kg",2500,1800,"USD",0,null,null,2,false]})", ok},
        {"nine elements leave the tax flag unset", gives<"create_product">(a_product),
         R"({"input":[null,"Rice 25kg",2500,1800,"USD",0,null,null,2]})", ok},
        {"eight elements", gives<"create_product">(), R"({"input":[null,"Rice 25kg",2500,1800,"USD",0,null,null]})",
         "invalid length 8, expected struct NewProductInput with 10 elements at line 1 column 55"},
        {"a tax flag as text", gives<"create_product">(), R"({"input":{"is_taxable":"yes"}})",
         R"(invalid type: string "yes", expected a boolean at line 1 column 28)"},
        {"no opening stock", gives<"create_product">(), R"({"input":{"name":"Rice","price_cents":1,"cost_cents":1,"currency":"USD"}})",
         "missing field `stock_qty` at line 1 column 72"},

        {"an edit", gives<"update_product">(a_product_edit),
         R"({"product":{"id":7,"sku":"R25","name":"Rice","price_cents":2600,"cost_cents":1800}})", ok},
        {"an edit of five elements, the sku dropped",
         gives<"update_product">(with(a_product_edit, [](auto& p) { p.sku.reset(); })),
         R"({"product":[7,null,"Rice",2600,1800]})", ok},
        {"an edit of four elements", gives<"update_product">(), R"({"product":[7,null,"Rice",2600]})",
         "invalid length 4, expected struct ProductUpdate with 6 elements at line 1 column 31"},
        {"an edit under input", gives<"update_product">(), R"({"input":{"id":7}})",
         "missing field `product` at line 1 column 18"},
        {"a null edit", gives<"update_product">(), R"({"product":null})",
         "invalid type: null, expected struct ProductUpdate at line 1 column 15"},

        {"an adjustment", gives<"adjust_stock">({7, -3, StockAdjustmentReason::Correction, 60, 13, 2}),
         R"({"input":[7,-3,"correction",60,13,2]})", ok},
        {"an adjustment of nothing is the service's to refuse",
         gives<"adjust_stock">({7, 0, StockAdjustmentReason::ManualAdjustment, 60, 13, 2}),
         R"({"input":[7,0,{"manual_adjustment":null},60,13,2]})", ok},
        {"an unknown reason", gives<"adjust_stock">(), R"({"input":{"reason":"theft"}})",
         "unknown variant `theft`, expected one of `manual_adjustment`, `purchase`, `correction` at line 1 column 26"},
        {"a transfer in array form", gives<"transfer_stock">({12, 5, StockTransferDirection::ToStore, 3}),
         R"({"input":[12,5,"to_store",3]})", ok},
        {"a transfer by keys", gives<"transfer_stock">({12, 5, StockTransferDirection::ToStore, 3}),
         R"({"input":{"product_id":12,"qty":5,"direction":"to_store","created_by":3}})", ok},
        {"a null quantity", gives<"transfer_stock">(), R"({"input":{"qty":null}})",
         "invalid type: null, expected i64 at line 1 column 20"},
        {"the movements", gives<"get_stock_movements">({5}), R"({"productId":5})", ok},
        {"the movements under an envelope", gives<"get_stock_movements">(), R"({"input":{"productId":5}})",
         "missing field `productId` at line 1 column 25"},
    });
}

// ---- Customers and suppliers

const network::NewCustomerInput a_customer{
    "Hodan", "0612", Currency::USD, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 2};
// The unset members are none and the sixth is zero, matching a body that sends only name, currency
// and author. So an absent opening balance reads as zero, while null is refused below.
const network::NewSupplierInput a_supplier{
    "Jubba Traders", std::nullopt, Currency::SOS, std::nullopt, std::nullopt, 0, 2};

// An absent opening balance reads as zero, as the fixture holds, but null is refused as not an
// i64, and a null guarantor_name reads as none. In array form the opening balance is sixth,
// followed by its two account ids and the author, and eight elements are refused. A phone must be
// present but may be empty, and the currency reads only in upper case.
TEST(LanCustomerAndSupplierBodies, ReadOrRefuse) {
    // A supplier needs its author, refuses a null opening balance and, in array form, needs all
    // seven elements. update_customer reads only under customer, and leaving out the phone and
    // guarantor fields reads them as none. A customer's detail reads only camel-case customerId
    // under input.
    check({
        {"a customer without an opening balance", gives<"create_customer">(a_customer),
         R"({"input":{"name":"Hodan","phone":"0612","currency":"USD","guarantor_name":null,"created_by":2}})", ok},
        {"the opening balance sixth in array form",
         gives<"create_customer">(with(a_customer, [](auto& c) {
             // The balance and its two accounts fill the sixth to eighth slots of the array below,
             // just before the author.
             c.opening_balance_cents = 2500;
             c.ar_account_id = 12;
             c.opening_balance_offset_account_id = 30;
         })),
         R"({"input":["Hodan","0612","USD",null,null,2500,12,30,2]})", ok},
        {"eight elements", gives<"create_customer">(), R"({"input":["Hodan","0612","USD",null,null,0,12,30]})",
         "invalid length 8, expected struct NewCustomerInput with 9 elements at line 1 column 49"},
        {"a null opening balance", gives<"create_customer">(), R"({"input":{"opening_balance_cents":null}})",
         "invalid type: null, expected i64 at line 1 column 38"},
        {"no phone", gives<"create_customer">(), R"({"input":{"name":"Hodan","currency":"USD","created_by":2}})",
         "missing field `phone` at line 1 column 57"},
        {"an empty phone", gives<"create_customer">(with(a_customer, [](auto& c) { c.phone = ""; })),
         R"({"input":{"name":"Hodan","phone":"","currency":"USD","created_by":2}})", ok},
        {"a currency in lower case", gives<"create_customer">(), R"({"input":{"currency":"usd"}})",
         "unknown variant `usd`, expected `USD` or `SOS` at line 1 column 26"},
        {"a customer as text", gives<"create_customer">(), R"({"input":"Hodan"})",
         R"(invalid type: string "Hodan", expected struct NewCustomerInput at line 1 column 16)"},

        {"a supplier with name, currency and author", gives<"create_supplier">(a_supplier),
         R"({"input":{"name":"Jubba Traders","currency":"SOS","created_by":2}})", ok},
        {"a null opening balance", gives<"create_supplier">(), R"({"input":{"opening_balance_cents":null}})",
         "invalid type: null, expected i64 at line 1 column 38"},
        {"a supplier without an author", gives<"create_supplier">(), R"({"input":{"name":"Jubba Traders","currency":"SOS"}})",
         "missing field `created_by` at line 1 column 50"},
        {"six elements", gives<"create_supplier">(), R"({"input":["Jubba Traders",null,"SOS",null,null,0]})",
         "invalid length 6, expected struct NewSupplierInput with 7 elements at line 1 column 49"},

        {"an edit that clears the phone and guarantor", gives<"update_customer">({4, "Hodan", std::nullopt, std::nullopt, std::nullopt}),
         R"({"customer":{"id":4,"name":"Hodan"}})", ok},
        {"an edit under input", gives<"update_customer">(), R"({"input":{"id":4,"name":"Hodan"}})",
         "missing field `customer` at line 1 column 33"},
        {"a customer's detail", gives<"get_customer_detail">({{4}}), R"({"input":{"customerId":4}})", ok},
        {"a customer's detail under snake case", gives<"get_customer_detail">(), R"({"input":{"customer_id":4}})",
         "missing field `customerId` at line 1 column 26"},
    });
}

// ---- Accounts, journal and statements

const network::NewJournalEntryInput an_entry{
    .entry_date = "2026-03-01",
    .memo = std::nullopt,
    .currency = Currency::USD,
    .lines = {{12, 500, 0}, {40, 0, 500}},
    .created_by = 2,
};

// Account types read in lower case only, as one of five. A journal entry's lines may mix array and
// object forms in one list. An empty memo is kept as text apart from none, and null lines are
// refused. A line needs all three values, and a missing credit is reported at column 74, the
// closing brace of the third line. A fund transfer from an account to itself with a negative
// amount reads.
TEST(LanAccountJournalAndReportBodies, ReadOrRefuse) {
    // The balance sheet reads under input, while its export reads bare. Income statements, under
    // input or bare for the export, read a null or absent discount account as none, but the cash
    // flow refuses a null mobile-money account. The cash flow refuses an array of three elements,
    // yet a single bad date is refused as a date: each element is checked as it is read, before
    // the count.
    check({
        {"an account at the top", gives<"create_account">({"Petty cash", AccountType::Asset, std::nullopt}),
         R"({"input":{"name":"Petty cash","account_type":"asset","parent_id":null}})", ok},
        {"an account type in capitals", gives<"create_account">(), R"({"input":{"account_type":"Asset"}})",
         "unknown variant `Asset`, expected one of `asset`, `liability`, `equity`, `income`, `expense` at line 1 column 32"},
        {"an entry without a memo, lines in both forms", gives<"create_journal_entry">(an_entry),
         R"({"input":{"entry_date":"2026-03-01","currency":"USD","lines":[[12,500,0],{"account_id":40,"debit_cents":0,"credit_cents":500}],"created_by":2}})",
         ok},
        {"an empty memo is a memo", gives<"create_journal_entry">(with(an_entry, [](auto& e) {
             // The empty string stays a memo, distinct from the none of an_entry, and the lines
             // are emptied to match [].
             e.memo = "";
             e.lines.clear();
         })),
         R"({"input":["2026-03-01","","USD",[],2]})", ok},
        {"null lines", gives<"create_journal_entry">(), R"({"input":{"lines":null}})",
         "invalid type: null, expected a sequence at line 1 column 22"},
        {"a line of two elements", gives<"create_journal_entry">(), R"({"input":{"lines":[[12,500]]}})",
         "invalid length 2, expected struct JournalLineInput with 3 elements at line 1 column 27"},
        {"the third line without its credit", gives<"create_journal_entry">(),
         R"({"input":{"lines":[[12,500,0],[40,0,250],{"account_id":41,"debit_cents":0}]}})",
         "missing field `credit_cents` at line 1 column 74"},
        {"a transfer out and back to one account", gives<"record_fund_transfer">({{10, 10, -100, "2026-03-01", std::nullopt, 2}}),
         R"({"input":[10,10,-100,"2026-03-01",null,2]})", ok},
        {"an entry's detail", gives<"get_journal_entry_detail">({5}), R"({"input":{"entryId":5}})", ok},
        {"the balance sheet", gives<"get_balance_sheet">({"2026-03-31"}), R"({"input":{"as_of_date":"2026-03-31"}})", ok},
        {"the balance sheet's export", gives<"export_balance_sheet_bytes">({{"2026-03-31"}}), R"({"as_of_date":"2026-03-31"})", ok},
        {"an equity statement from two texts", gives<"get_equity_statement">({{"2026-01-01", "2026-03-31"}}),
         R"({"input":["2026-01-01","2026-03-31"]})", ok},
        {"an income statement with a null discount account",
         gives<"get_income_statement">({{"2026-01-01", "2026-03-31", 50, std::nullopt}}),
         R"({"input":{"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50,"discount_account_id":null}})", ok},
        {"an income statement without a discount account",
         gives<"get_income_statement">({{"2026-01-01", "2026-03-31", 50, std::nullopt}}),
         R"({"input":{"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50}})", ok},
        {"an income statement's export", gives<"export_income_statement_bytes">({"2026-01-01", "2026-03-31", 50, 41}),
         R"({"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50,"discount_account_id":41})", ok},
        {"an export with a null discount account",
         gives<"export_income_statement_bytes">({"2026-01-01", "2026-03-31", 50, std::nullopt}),
         R"({"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50,"discount_account_id":null})", ok},
        {"an export without a discount account",
         gives<"export_income_statement_bytes">({"2026-01-01", "2026-03-31", 50, std::nullopt}),
         R"({"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50})", ok},
        {"a cash flow with a null mobile-money account", gives<"get_cash_flow">(),
         R"({"input":{"mobile_money_account_id":null}})", "invalid type: null, expected i64 at line 1 column 40"},
        {"a cash flow of three elements", gives<"get_cash_flow">(), R"({"input":["2026-01-01","2026-03-31",10]})",
         "invalid length 3, expected struct Input with 4 elements at line 1 column 39"},
        {"a period start that is no date", gives<"get_cash_flow">(), R"({"input":["01/01/2026"]})",
         "invalid date `01/01/2026` for start_date at line 1 column 22"},
    });
}

// ---- Staff

TEST(LanUserAndLoginBodies, ReadOrRefuse) {
    // Login skips keys it does not know and reads an empty PIN. In these rows, a PIN sent as a
    // number, a role in capitals and a string in the id slot of a PIN-first reactivation are all
    // shown as ***, while a whole input or an id sent as text is shown as sent. Roles read from a
    // string or from an object with null, and a null role is refused with a bare "expected value".
    // With several keys missing, name, the first declared, is named. A user id reads only as a
    // snake-case integer, not as 4.0 or text.
    check({
        {"a login, another key skipped", gives<"login">({"123456"}), R"({"device":"till 2","pin":"123456"})", ok},
        {"an empty PIN is for the login check", gives<"login">({""}), R"(["" ])", ok},
        {"a PIN as a number", gives<"login">(), R"({"pin":123456})",
         "invalid type: integer `***`, expected a string at line 1 column 13"},
        {"a PIN as a string of the wrong form", gives<"login">(), R"({"pin":["123456"]})",
         "invalid type: sequence, expected a string at line 1 column 7"},
        {"the first user with an empty name", gives<"create_first_user">({{"", "123456"}}),
         R"({"input":{"name":"","pin":"123456"}})", ok},
        {"a user", gives<"create_user">({{"Ayaan", "654321", UserRole::Cashier}}),
         R"({"input":["Ayaan","654321",{"cashier":null}]})", ok},
        {"a user without a role", gives<"create_user">(), R"({"input":{"name":"Ayaan","pin":"654321"}})",
         "missing field `role` at line 1 column 40"},
        {"a user without a name or a role", gives<"create_user">(), R"({"input":{"pin":"654321"}})",
         "missing field `name` at line 1 column 25"},
        {"a role in capitals", gives<"create_user">(), R"({"input":{"role":"Owner"}})",
         "unknown variant `***`, expected one of `owner`, `bookkeeper`, `cashier` at line 1 column 24"},
        {"a null role", gives<"create_user">(), R"({"input":{"role":null}})", "expected value at line 1 column 18"},
        {"a PIN in a user's record as a number", gives<"create_user">(), R"({"input":["Ayaan",654321]})",
         "invalid type: integer `***`, expected a string at line 1 column 24"},
        {"a deactivation", gives<"deactivate_user">({4}), R"({"user_id":4})", ok},
        {"a deactivation in camel case", gives<"deactivate_user">(), R"({"userId":4})",
         "missing field `user_id` at line 1 column 12"},
        {"a whole floating-point id", gives<"deactivate_user">(), R"({"user_id":4.0})",
         "invalid type: floating point `4.0`, expected i64 at line 1 column 14"},
        {"an id as text", gives<"deactivate_user">(), R"({"user_id":"4"})",
         R"(invalid type: string "4", expected i64 at line 1 column 14)"},
        {"a reactivation", gives<"reactivate_user">({4, "112233"}), R"({"input":[4,"112233"]})", ok},
        {"a reactivation written PIN first never shows the PIN", gives<"reactivate_user">(),
         R"({"input":["112233",4]})", R"(invalid type: string "***", expected i64 at line 1 column 18)"},
        {"a reactivation of one element", gives<"reactivate_user">(), R"({"input":[4]})",
         "invalid length 1, expected struct Input with 2 elements at line 1 column 12"},
        {"a reactivation as text", gives<"reactivate_user">(), R"({"input":"4"})",
         R"(invalid type: string "4", expected struct Input at line 1 column 12)"},
    });
}

// ---- Payments and reconciliation

const network::RecordPaymentInput a_payment{
    .invoice_id = 9,
    .payment_date = "2026-03-10",
    .amount_cents = 2000,
    .currency = Currency::USD,
    .method = PaymentMethod::Cash,
    .reference_number = std::nullopt,
    .ar_account_id = 12,
    .payment_account_id = 10,
    .created_by = 2,
    .matched_notification_id = std::nullopt,
};
// Members follow the array order: amount, sender, timestamp, idempotency key, as the array rows
// below send them.
const network::NewSmsPaymentNotification a_notification{2000, "+252615550000", "2024-05-05T10:00:00+03:00", "sms-77"};

// A payment may omit its reference and its matched notification. In array form all ten elements
// are needed, and the last may be null. A negative amount reads, a fraction of a cent is refused,
// the method must be cash or mobile_money, and the currency reads only in upper case. A match
// reads its keys in any order, and both keys are required.
TEST(LanPaymentAndReconciliationBodies, ReadOrRefuse) {
    // mark_reconciled reads a source as an object with keys in any order or as a type-then-id
    // array, and reconciled only as a boolean, not 1 or "true"; a refund is not a source. A
    // notification needs all four values in either form and accepts an empty idempotency key. Its
    // timestamp must be a real moment: empty text, a day past the end of its month, an eight-digit
    // year and plain words are each refused as a date of sms_timestamp.
    check({
        {"a payment with no reference and no notification", gives<"record_payment">(a_payment),
         R"({"input":{"invoice_id":9,"payment_date":"2026-03-10","amount_cents":2000,"currency":"USD","method":"cash","ar_account_id":12,"payment_account_id":10,"created_by":2}})",
         ok},
        {"a payment of ten elements, the last null", gives<"record_payment">(a_payment),
         R"({"input":[9,"2026-03-10",2000,"USD","cash",null,12,10,2,null]})", ok},
        {"a payment of nine elements", gives<"record_payment">(), R"({"input":[9,"2026-03-10",2000,"USD","cash",null,12,10,2]})",
         "invalid length 9, expected struct RecordPaymentInput with 10 elements at line 1 column 56"},
        {"a negative payment is the service's to refuse", gives<"record_payment">(with(a_payment, [](auto& p) { p.amount_cents = -5; })),
         R"({"input":[9,"2026-03-10",-5,"USD","cash",null,12,10,2,null]})", ok},
        {"a part of a cent", gives<"record_payment">(), R"({"input":{"amount_cents":12.5}})",
         "invalid type: floating point `12.5`, expected i64 at line 1 column 29"},
        {"a card payment", gives<"record_payment">(), R"({"input":{"method":"card"}})",
         "unknown variant `card`, expected `cash` or `mobile_money` at line 1 column 25"},
        {"a currency in lower case", gives<"record_payment">(), R"({"input":{"currency":"sos"}})",
         "unknown variant `sos`, expected `USD` or `SOS` at line 1 column 26"},

        {"a match, keys in any order", gives<"match_sms_payment">({{3, 9}}), R"({"input":{"sale_id":9,"notification_id":3}})", ok},
        {"a match without its sale", gives<"match_sms_payment">(), R"({"input":{"notification_id":3}})",
         "missing field `sale_id` at line 1 column 30"},
        {"a match without its notification", gives<"match_sms_payment">(), R"({"input":{"sale_id":9}})",
         "missing field `notification_id` at line 1 column 22"},

        {"a payment marked, its id first", gives<"mark_reconciled">({{MobileMoneySourceKind::Payment, 7}, true}),
         R"({"input":{"source":{"id":7,"type":"payment"},"reconciled":true}})", ok},
        {"a sale unmarked in array form", gives<"mark_reconciled">({{MobileMoneySourceKind::Sale, 4}, false}),
         R"({"input":[["sale",4],false]})", ok},
        {"a mark as a number", gives<"mark_reconciled">(), R"({"input":{"reconciled":1}})",
         "invalid type: integer `1`, expected a boolean at line 1 column 24"},
        {"a mark as text", gives<"mark_reconciled">(), R"({"input":{"reconciled":"true"}})",
         R"(invalid type: string "true", expected a boolean at line 1 column 29)"},
        {"a refund for a source", gives<"mark_reconciled">(), R"({"input":{"source":{"type":"refund","id":1}}})",
         "unknown variant `refund`, expected `sale` or `payment` at line 1 column 35"},

        {"a notification", gives<"record_sms_payment">(a_notification),
         R"({"input":{"amount_cents":2000,"sender_number":"+252615550000","sms_timestamp":"2024-05-05T10:00:00+03:00","idempotency_key":"sms-77"}})",
         ok},
        {"an empty idempotency key", gives<"record_sms_payment">(with(a_notification, [](auto& n) { n.idempotency_key = ""; })),
         R"({"input":[2000,"+252615550000","2024-05-05T10:00:00+03:00",""]})", ok},
        // The time is shown beside the sale it may pay for: a real moment only.
        {"a time that is empty", gives<"record_sms_payment">(), R"({"input":[2000,"+252615550000","","k"]})",
         "invalid date `` for sms_timestamp at line 1 column 33"},
        {"a time on February 30th", gives<"record_sms_payment">(), R"({"input":[2000,"x","2024-02-30","k"]})",
         "invalid date `2024-02-30` for sms_timestamp at line 1 column 31"},
        {"a time in a year of eight digits", gives<"record_sms_payment">(),
         R"({"input":{"sms_timestamp":"99999999-01-01"}})",
         "invalid date `99999999-01-01` for sms_timestamp at line 1 column 42"},
        {"a time that is no time", gives<"record_sms_payment">(), R"({"input":[2000,"x","not a time","k"]})",
         "invalid date `not a time` for sms_timestamp at line 1 column 31"},
        {"an amount as text", gives<"record_sms_payment">(), R"({"input":{"amount_cents":"2000"}})",
         R"(invalid type: string "2000", expected i64 at line 1 column 31)"},
        {"no idempotency key", gives<"record_sms_payment">(), R"({"input":[2000,"+252615550000","2024-05-05T10:00:00Z"]})",
         "invalid length 3, expected struct NewSmsPaymentNotification with 4 elements at line 1 column 54"},
        {"no idempotency key by keys", gives<"record_sms_payment">(),
         R"({"input":{"amount_cents":2000,"sender_number":"x","sms_timestamp":"2024-05-05T10:00:00Z"}})",
         "missing field `idempotency_key` at line 1 column 89"},
    });
}

// ---- Settings

std::string nulls(std::size_t count) {
    // Builds count comma-separated nulls: nulls(3) is "null,null,null" and nulls(0) is empty, with
    // no comma before the first.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "null" : ",null";
    return out;
}

// An empty settings object reads as the default record, a whole number 4 reads as the rate 4.0,
// and a null device_identifier reads. Key names are case-sensitive, so TAX_LABEL is an unknown key
// and its null is passed over. Seventeen nulls are refused at column 98: the 13 characters of
// {"settings":[, then 84 for the nulls and commas, then the ].
TEST(LanSettingsBody, ReadOrRefuse) {
    // The default record; each row alters it only in the fields its body sends.
    const network::AppSettings unset{};
    // tax_label and tax_rate_bps refuse null, and each number must be of its own kind, so a rate
    // sent as text and an account id with a fraction are both refused. A key sent twice is a
    // duplicate. The record reads only under settings, and text in its place is refused.
    check({
        {"an empty record", gives<"update_settings">(unset), R"({"settings":{}})", ok},
        {"texts as sent, a whole rate as a number",
         gives<"update_settings">(with(unset, [](auto& s) {
             // The empty business name is kept as sent and the tax rate is taken as it is, while
             // the tax label is set to match the body.
             s.business_name = "";
             s.default_usd_to_sos_rate = 4.0;
             s.tax_rate_bps = 99999;
             s.tax_label = "VAT";
         })),
         R"({"settings":{"tax_label":"VAT","business_name":"","device_identifier":null,"tax_rate_bps":99999,"default_usd_to_sos_rate":4}})",
         ok},
        {"a negative tax rate is the service's to refuse", gives<"update_settings">(with(unset, [](auto& s) { s.tax_rate_bps = -1; })),
         R"({"settings":{"tax_rate_bps":-1,"TAX_LABEL":null}})", ok},
        {"eighteen elements leave the last three to their defaults", gives<"update_settings">(unset),
         "{\"settings\":[" + nulls(18) + "]}", ok},
        {"seventeen elements", gives<"update_settings">(), "{\"settings\":[" + nulls(17) + "]}",
         "invalid length 17, expected struct AppSettings with 21 elements at line 1 column 98"},
        {"a null tax label", gives<"update_settings">(), R"({"settings":{"tax_label":null}})",
         "invalid type: null, expected a string at line 1 column 29"},
        {"a null tax rate", gives<"update_settings">(), R"({"settings":{"tax_rate_bps":null}})",
         "invalid type: null, expected i64 at line 1 column 32"},
        {"a rate as text", gives<"update_settings">(), R"({"settings":{"default_usd_to_sos_rate":"4"}})",
         R"(invalid type: string "4", expected f64 at line 1 column 42)"},
        {"an account id with a fraction", gives<"update_settings">(), R"({"settings":{"default_cash_account_id":1.5}})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 42"},
        {"a tax rate twice", gives<"update_settings">(), R"({"settings":{"tax_rate_bps":0,"tax_rate_bps":0}})",
         "duplicate field `tax_rate_bps` at line 1 column 44"},
        {"the settings under input", gives<"update_settings">(), R"({"input":{}})",
         "missing field `settings` at line 1 column 12"},
        {"the settings as text", gives<"update_settings">(), R"({"settings":"x"})",
         R"(invalid type: string "x", expected struct AppSettings at line 1 column 15)"},
    });
}

// ---- Paged lists

TEST(LanPageRequestBodies, ReadOrRefuse) {
    // The first page with its other six members none: no search, sorting, filters or period.
    const network::PageRequest first_page{1, 20, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt};
    // One filter pair, shared by the array and object filter rows, which must read the same.
    const auto status_draft = with(first_page, [](auto& p) { p.filters = std::vector<FilterPair>{{"status", "draft"}}; });
    // A null search, filters or start date reads as left out, but an empty filter array reads as
    // an empty list, not none. Page numbers and sizes are not bounded here, and the sort field,
    // the direction and repeated filters are carried as sent. The array form needs all eight
    // elements; seven are refused at column 42, the closing ]. page_size has no limit alias, the
    // request's keys must sit under request, and each filter needs a string field and a string
    // value.
    check({
        {"a page and its size", gives<"get_product_page">(first_page), R"({"request":{"page":1,"page_size":20}})", ok},
        {"nulls read as left out", gives<"get_customer_page">(first_page),
         R"({"request":{"page":1,"page_size":20,"search":null,"filters":null,"start_date":null}})", ok},
        {"no filters is not none", gives<"get_invoice_page">(with(first_page, [](auto& p) { p.filters = std::vector<FilterPair>{}; })),
         R"({"request":{"page":1,"page_size":20,"filters":[]}})", ok},
        {"a filter as an array", gives<"get_invoice_page">(status_draft),
         R"({"request":{"page":1,"page_size":20,"filters":[["status","draft"]]}})", ok},
        {"a filter as an object", gives<"get_invoice_page">(status_draft),
         R"({"request":{"page":1,"page_size":20,"filters":[{"field":"status","value":"draft"}]}})", ok},
        {"every field, sorting carried as sent",
         gives<"get_mobile_money_transactions_page">({0, 100000, "x", "date", "sideways", std::vector<FilterPair>{{"a", "b"}, {"a", "b"}}, "2026-01-01", "2026-01-31"}),
         R"({"request":[0,100000,"x","date","sideways",[["a","b"],["a","b"]],"2026-01-01","2026-01-31"]})", ok},
        {"eight nulls but the page", gives<"get_pending_sms_payments_page">(with(first_page, [](auto& p) { p.page = -3; })),
         "{\"request\":[-3,20," + nulls(6) + "]}", ok},
        {"seven elements", gives<"get_journal_entries_page">(), "{\"request\":[1,20," + nulls(5) + "]}",
         "invalid length 7, expected struct PageRequest with 8 elements at line 1 column 42"},
        {"a page with a fraction", gives<"get_product_page">(), R"({"request":{"page":1.5}})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 22"},
        {"a page as text", gives<"get_product_page">(), R"({"request":{"page":"1"}})",
         R"(invalid type: string "1", expected i64 at line 1 column 22)"},
        {"a limit in place of the size", gives<"get_product_page">(), R"({"request":{"page":1,"limit":20}})",
         "missing field `page_size` at line 1 column 32"},
        {"the request's keys at the top", gives<"get_product_page">(), R"({"page":1,"page_size":20})",
         "missing field `request` at line 1 column 25"},
        {"a filter of one element", gives<"get_invoice_page">(), R"({"request":{"filters":[["status"]]}})",
         "invalid length 1, expected struct FilterPair with 2 elements at line 1 column 33"},
        {"a filter as text", gives<"get_invoice_page">(), R"({"request":{"filters":["status"]}})",
         R"(invalid type: string "status", expected struct FilterPair at line 1 column 31)"},
        {"a filter's value as a number", gives<"get_invoice_page">(), R"({"request":{"filters":[["status",5]]}})",
         "invalid type: integer `5`, expected a string at line 1 column 34"},
        {"a filter's value as null", gives<"get_invoice_page">(), R"({"request":{"filters":[["status",null]]}})",
         "invalid type: null, expected a string at line 1 column 37"},
        {"filters as an object", gives<"get_invoice_page">(), R"({"request":{"filters":{}}})",
         "invalid type: map, expected a sequence at line 1 column 22"},
    });
}

// ---- Spreadsheet imports

TEST(LanImportBodies, ReadOrRefuse) {
    // A short base64 file, author 3 and both accounts none.
    const network::ImportProductsBytesInput products{"UEsDBA==", 3, std::nullopt, std::nullopt};
    // The file reads only under camel-case fileBase64 and only as a string, and the author must be
    // present and not null. The products import passes over an ar_account_id, while the suppliers
    // import reads ap_account_id and offset_account_id into its two account slots. An empty file
    // and an author of 0 both read. The array form needs four elements, and the record reads only
    // under input: a bare one is refused at its closing brace, column 32.
    check({
        {"a file and its author", gives<"import_products_bytes">(products),
         R"({"input":{"fileBase64":"UEsDBA==","created_by":3}})", ok},
        {"both accounts null", gives<"import_products_bytes">(products), R"({"input":["UEsDBA==",3,null,null]})", ok},
        {"another import's account is skipped", gives<"import_products_bytes">(products),
         R"({"input":{"fileBase64":"UEsDBA==","created_by":3,"ar_account_id":12}})", ok},
        {"an empty file with no author yet", gives<"import_customers_bytes">({"", 0, 12, 30}),
         R"({"input":["",0,12,30]})", ok},
        {"a supplier import's own account", gives<"import_suppliers_bytes">({"QQ==", 3, 20, std::nullopt}),
         R"({"input":{"fileBase64":"QQ==","created_by":3,"ap_account_id":20,"offset_account_id":null}})", ok},
        {"the file under snake case", gives<"import_products_bytes">(), R"({"input":{"file_base64":"QQ==","created_by":3}})",
         "missing field `fileBase64` at line 1 column 46"},
        {"the file as numbers", gives<"import_products_bytes">(), R"({"input":{"fileBase64":[80,75]}})",
         "invalid type: sequence, expected a string at line 1 column 23"},
        {"a null author", gives<"import_customers_bytes">(), R"({"input":{"fileBase64":"","created_by":null}})",
         "invalid type: null, expected i64 at line 1 column 43"},
        {"no author", gives<"import_suppliers_bytes">(), R"({"input":{"fileBase64":""}})",
         "missing field `created_by` at line 1 column 26"},
        {"an account as text", gives<"import_products_bytes">(), R"({"input":["",3,"12",null]})",
         R"(invalid type: string "12", expected i64 at line 1 column 19)"},
        {"three elements", gives<"import_products_bytes">(), R"({"input":["",3,null]})",
         "invalid length 3, expected struct ImportProductsBytesInput with 4 elements at line 1 column 20"},
        {"no envelope", gives<"import_products_bytes">(), R"({"fileBase64":"","created_by":3})",
         "missing field `input` at line 1 column 32"},
    });
}

}  // namespace
}  // namespace shop
