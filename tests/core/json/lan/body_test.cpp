// Whole bodies as the local network sends them: one table of bodies, each
// beside the record it reads as or the exact refusal with its position.
#include "json/lan/body.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domain/reconciliation_records.hpp"
#include "json/input_readers.hpp"

namespace shop {
namespace {

// The record of the sale-detail and journal-detail commands.
struct EntryIdParam {
    // Read from the key "entryId", matched case-sensitively, or from the only position when the
    // record is written as an array such as [5]. The table accepts any value down to the lowest
    // 64-bit integer. It refuses strings, floating-point forms such as 1.0, 1e2 and -0, and
    // integers above the signed range.
    std::int64_t entry_id = 0;
};

// A line and a party that between them use every value type and presence rule.
struct Line {
    // Required, and first in the array form: [1,2] reads as product 1 with quantity 2.
    std::int64_t product_id = 0;
    // Required, and second in the array form. An object may give it before product_id, as
    // {"qty":3,"product_id":4} reads as 4x3.
    std::int64_t qty = 0;
    // May be left out in either form, and then reads as Store. The table reads it from the string
    // "warehouse" and from the object {"store":null}, and refuses null in its place.
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
};

// The declared order of the nine fields sets the positions of the array form and the order in
// which missing fields are named. An array may stop early only where every dropped field has a
// default: seven elements read, but six are refused because pin has no default.
struct Party {
    // Texts are kept exactly as sent, blanks included, so a name of two spaces stays two spaces.
    std::string name;
    // An absent key or null reads as none, while "" stays an empty text; an object may leave the
    // key out entirely.
    std::optional<std::string> phone;
    // Reads any JSON number. 1 prints as 1.0, 1e-400 reads as 0.0, and a string such as "1" is
    // refused as not f64.
    double rate = 0;
    // Only true or false are read; the integer 1 is refused.
    bool active = false;
    // Also read from "created_at". Giving both keys in one object counts as a duplicate of
    // entry_date and is refused at the second key.
    std::string entry_date;
    // Each element may be an object or an array of Line, mixed freely within one list. An object
    // in place of the list is refused.
    std::vector<Line> lines;
    // Marked secret in the schema, so a refusal shows *** in place of the value sent, whether it
    // was an integer, a float or true.
    std::optional<std::string> pin;
    // Defaults to none when left out. This default, together with tax_label's, lets the array form
    // end after pin.
    std::optional<std::int64_t> account_id;
    // Defaults to "Tax" when left out. Because it comes last, an array of eight elements that
    // gives account 7 still reads.
    std::string tax_label;
};

// Lists of trees of lists: every level is one array that a typed reader enters.
struct Tree {
    // Keyed "c", or the only position in the array form. So a tree written as an array adds a
    // bracket level of its own on top of its list's: [[[]]] is a list holding one tree, which
    // holds an empty list.
    std::vector<Tree> children;
};

}  // namespace
}  // namespace shop

namespace shop::json {

// The name given here appears in refusals, as in "expected struct EntryIdParam". The field lists
// below set, for each record, its key names, array positions, aliases, defaults and secret fields.
SHOP_RECORD_SCHEMA(EntryIdParam, "EntryIdParam")
SHOP_RECORD_FIELDS(EntryIdParam, field("entryId", &R::entry_id))

SHOP_RECORD_SCHEMA(Line, "Line")
SHOP_RECORD_FIELDS(Line,
                   field("product_id", &R::product_id),
                   field("qty", &R::qty),
                   field_or("fulfillment_location", &R::fulfillment_location, FulfillmentLocation::Store))

SHOP_RECORD_SCHEMA(Party, "Party")
SHOP_RECORD_FIELDS(Party,
                   field("name", &R::name),
                   field("phone", &R::phone),
                   field("rate", &R::rate),
                   field("active", &R::active),
                   field("entry_date", &R::entry_date).with_alias("created_at"),
                   field("lines", &R::lines),
                   field("pin", &R::pin, secret),
                   field_or("account_id", &R::account_id, std::optional<std::int64_t>{}),
                   field_or("tax_label", &R::tax_label, "Tax"))

SHOP_RECORD_SCHEMA(Tree, "Tree")
SHOP_RECORD_FIELDS(Tree, field("c", &R::children))

}  // namespace shop::json

namespace shop {
namespace {

using SaleDetailBody = json::Wrapper<"input", EntryIdParam>;
using DraftInvoiceBody = json::WrapperOfTwo<"invoice_id", std::int64_t, "input", EntryIdParam>;
using DeleteDraftBody = json::Wrapper<"invoice_id", std::int64_t>;

// Turns a read into one string for the table. On success it returns the text that show builds from
// the record; otherwise it returns the refusal with its line and column. Accepted and refused
// bodies are then compared the same way.
template <typename Body, typename Show>
std::string outcome(std::string_view body, Show show) {
    // The whole body must be one value with only blanks around it. A second value, a NUL byte or a
    // comment left over is refused as trailing characters.
    auto read = json::read_lan_body<Body>(body);
    // A failed read carries only its message. show runs only on success, so it can rely on every
    // required field having been filled.
    return read ? show(*read) : read.error();
}

// Reads the one-key envelope around EntryIdParam. The envelope may also be an array holding the
// record, so [[5]] reads the same as {"input":{"entryId":5}}.
std::string sale_detail(std::string_view body) {
    // Prints only the id, so every accepted form of the envelope and record must agree on "entry
    // 5".
    return outcome<SaleDetailBody>(body, [](const SaleDetailBody& b) { return fmt::format("entry {}", b.value.entry_id); });
}

// Reads an envelope of two keys, invoice_id then input. In array form the order is fixed: [4,[5]]
// reads, and [4] is refused as one element out of two.
std::string draft_invoice(std::string_view body) {
    return outcome<DraftInvoiceBody>(body, [](const DraftInvoiceBody& b) {
        // first holds the invoice id and second the record, following the declared order of the
        // two keys.
        return fmt::format("invoice {} entry {}", b.first, b.second.entry_id);
    });
}

// Reads an envelope that names only invoice_id, so an "input" key in the body is skipped as
// unknown instead of being read.
std::string delete_draft(std::string_view body) {
    return outcome<DeleteDraftBody>(body, [](const DeleteDraftBody& b) { return fmt::format("invoice {}", b.value); });
}

// Keeps an absent text apart from an empty one: it prints none when absent and the quoted text
// otherwise, so "" prints as two quote marks.
std::string shown(const std::optional<std::string>& text) { return text ? json::quote(*text) : "none"; }

// Prints every Party field in declared order, so one expected line checks values, defaults and
// absences together.
std::string party(std::string_view body) {
    return outcome<Party>(body, [](const Party& p) {
        std::string lines;
        // Each line is printed with a leading space, so a filled list opens as lines=[ 1x2@store
        // and an empty list prints lines=[].
        for (const auto& line : p.lines) {
            // The location goes through to_text, so a location left to its default prints as
            // store.
            lines += fmt::format(" {}x{}@{}", line.product_id, line.qty, to_text(line.fulfillment_location));
        }
        // rate goes through format_float, which keeps a decimal point on whole numbers (1 prints
        // as 1.0). The account prints none when absent, so it is not confused with a number.
        return fmt::format("name={} phone={} rate={} active={} date={} lines=[{}] pin={} account={} label={}",
                           json::quote(p.name), shown(p.phone), json::format_float(p.rate), p.active,
                           p.entry_date, lines, shown(p.pin),
                           p.account_id ? std::to_string(*p.account_id) : "none", p.tax_label);
    });
}

// Counts the bracket levels of a forest. An empty list counts 1, and each tree adds one for itself
// plus the depth of its children. For [[[]]], the innermost empty list gives 1, its tree 2 and the
// outer list 3, matching the three brackets.
std::size_t depth_of(const std::vector<Tree>& trees) {
    std::size_t deepest = 0;
    for (const auto& tree : trees) deepest = std::max(deepest, 1 + depth_of(tree.children));
    // The added 1 is the list's own bracket, counted even when the list is empty.
    return 1 + deepest;
}

// Reads a bare list of trees as the whole body, with no envelope, so nesting counts from the first
// byte. 127 brackets read. A 128th opener is refused there, whether it is a bracket or a brace.
// Through objects, one bracket plus 63 levels of {"c":[ gives 127 levels in 379 bytes, so the
// final brace is refused at column 380 before its missing "c" is noticed.
std::string forest(std::string_view body) {
    // Printing only the depth keeps the expected text short for bodies of hundreds of bytes.
    return outcome<std::vector<Tree>>(body, [](const std::vector<Tree>& t) { return fmt::format("depth {}", depth_of(t)); });
}

// Reads FilterPair, a record also read on the window's side, so its length rule on field shows up
// here as a refusal. The array form takes field and then value, as ["status","sent"] prints
// status=sent.
std::string filter(std::string_view body) {
    // A field of 201 characters is refused at the closing quote of its text: 22 bytes come before
    // the text, then 201 letters, then the quote at column 224.
    return outcome<FilterPair>(body, [](const FilterPair& f) { return f.field + "=" + f.value; });
}

// Builds long bodies by repetition, such as 5000 levels of nesting under a skipped key or 63
// object levels for the nesting allowance.
std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// One row of the table: a name used only to label a failure, the reader to run, the body, and the
// text expected back.
struct BodyCase {
    const char* name;
    // Takes the body and returns the printed read, so readers of different record types fit in one
    // column.
    std::function<std::string(std::string_view)> read;
    // Held as a std::string built with an explicit length where needed, so a body can carry a NUL
    // byte that a C string would end at.
    std::string body;
    std::string expected;  // the record as read, or the refusal with its position
};

// Holds every required Party field except name, so cases prepend a name or other keys. lines comes
// last, so cutting the text before "lines" lets a case write its own list.
const std::string a_party = R"("rate":1,"active":true,"entry_date":"d","lines":[])";
// The printed rest of a Party read from a_party with no optional field given. Defaults fill
// account and label, and the whole-number rate reads as 1.0.
const std::string party_read = "phone=none rate=1.0 active=true date=d lines=[] pin=none account=none label=Tax";

TEST(LanBody, ReadsOrRefusesEachBodyAtItsPosition) {
    // Values under unknown keys are skipped, yet their grammar is still checked. Their strings are
    // not checked as UTF-8, their numbers are not checked for range, and their depth does not
    // count: a skipped value 10000 levels deep still reads. The 127-level allowance binds only the
    // levels that typed readers enter.
    const BodyCase cases[] = {
        // ---- Accepted bodies, all for the entry id 5.
        {"plain", sale_detail, R"({"input":{"entryId":5}})", "entry 5"},
        {"blanks everywhere", sale_detail, " \t\r\n{ \"input\" :\n{\r\n\"entryId\"\t: 5 } }\n ", "entry 5"},
        {"envelope as an array", sale_detail, R"([{"entryId":5}])", "entry 5"},
        {"record as an array", sale_detail, R"({"input":[5]})", "entry 5"},
        {"both as arrays", sale_detail, "[[5]]", "entry 5"},
        {"unknown keys at both levels", sale_detail, R"({"x":[[[{"y":null}]]],"input":{"entryId":5,"z":"a"}})",
         "entry 5"},
        {"a skipped value deeper than the allowance", sale_detail,
         R"({"x":)" + repeated("[{\"k\":", 5000) + "1" + repeated("}]", 5000) + R"(,"input":{"entryId":5}})",
         "entry 5"},
        {"an unknown key repeated", sale_detail, R"({"input":{"entryId":5},"x":1,"x":2})", "entry 5"},
        {"a key written with an escape", sale_detail, R"({"input":{"\u0065ntryId":5}})", "entry 5"},
        {"the lowest integer", sale_detail, R"({"input":{"entryId":-9223372036854775808}})",
         "entry -9223372036854775808"},
        {"skipped strings are not checked as UTF-8", sale_detail,
         "{\"x\":{\"\xED\xA0\x80\":[\"\xFF\xC0\x80\",\"\\udc00\\ud800\"]},\"input\":{\"entryId\":5}}", "entry 5"},
        {"skipped numbers are not checked for range", sale_detail, R"({"x":[1e999,-0.5E-9999],"input":[5]})",
         "entry 5"},

        // ---- The whole body.
        {"empty", sale_detail, "", "EOF while parsing a value at line 1 column 0"},
        {"one line feed", sale_detail, "\n", "EOF while parsing a value at line 2 column 0"},
        {"no key", sale_detail, "{}", "missing field `input` at line 1 column 2"},
        {"keys are case-sensitive", sale_detail, R"({"Input":{"entryId":5}})",
         "missing field `input` at line 1 column 23"},
        {"empty array", sale_detail, "[]", "invalid length 0, expected struct Wrapper with 1 element at line 1 column 2"},
        {"a number for the envelope", sale_detail, "5",
         "invalid type: integer `5`, expected struct Wrapper at line 1 column 1"},
        {"a number for the record", sale_detail, R"({"input":5})",
         "invalid type: integer `5`, expected struct EntryIdParam at line 1 column 10"},
        {"no value", sale_detail, R"({"input":x})", "expected value at line 1 column 10"},
        {"no colon", sale_detail, R"({"input" {"entryId":5}})", "expected `:` at line 1 column 10"},
        {"text after the value", sale_detail, R"({"input":{"entryId":5}} x)", "trailing characters at line 1 column 25"},
        {"text lines after the value", sale_detail, "{\"input\":{\"entryId\":5}}\n\n  {",
         "trailing characters at line 3 column 3"},
        {"a NUL after the value", sale_detail, std::string("{\"input\":{\"entryId\":5}}\0", 24),
         "trailing characters at line 1 column 24"},
        {"a comment after the value", sale_detail, R"({"input":{"entryId":5}}//)",
         "trailing characters at line 1 column 24"},
        {"a byte-order mark is no blank", sale_detail, "\xEF\xBB\xBF{\"input\":{\"entryId\":5}}",
         "expected value at line 1 column 1"},
        {"a form feed is no blank", sale_detail, "\f{\"input\":{\"entryId\":5}}", "expected value at line 1 column 1"},
        {"a comment before the value", sale_detail, R"(/**/{"input":{"entryId":5}})", "expected value at line 1 column 1"},

        // ---- Objects.
        {"the same key twice", sale_detail, R"({"input":{"entryId":5},"input":{"entryId":6}})",
         "duplicate field `input` at line 1 column 30"},
        {"a repeat refused before its colon", sale_detail, R"({"input":{"entryId":5},"input":})",
         "duplicate field `input` at line 1 column 30"},
        {"a repeat placed after its blanks", sale_detail, R"({"input" :{"entryId":5},"input"  :1})",
         "duplicate field `input` at line 1 column 33"},
        {"missing once the object closes", sale_detail, R"({"input":{}})",
         "missing field `entryId` at line 1 column 11"},
        {"trailing comma", sale_detail, R"({"input":{"entryId":5},})", "trailing comma at line 1 column 24"},
        {"no closing brace", sale_detail, R"({"input":{"entryId":5})", "EOF while parsing an object at line 1 column 22"},
        {"no comma", sale_detail, R"({"input":{"entryId":5} "x":1})", "expected `,` or `}` at line 1 column 24"},
        {"the end after a comma", sale_detail, R"({"input":{"entryId":5},)",
         "EOF while parsing a value at line 1 column 23"},
        {"a comma first", sale_detail, R"({,"input":5})", "key must be a string at line 1 column 2"},
        {"a number for a key", sale_detail, R"({"input":{"entryId":5},5:1})", "key must be a string at line 1 column 24"},
        {"the end after a key", sale_detail, R"({"input")", "EOF while parsing an object at line 1 column 8"},
        {"the end after a colon", sale_detail, R"({"input":)", "EOF while parsing a value at line 1 column 9"},
        {"the end after the brace", sale_detail, "{", "EOF while parsing an object at line 1 column 1"},

        // ---- Arrays.
        {"more elements than fields", sale_detail, R"([{"entryId":5},1])", "trailing characters at line 1 column 16"},
        {"a comma after the last field", sale_detail, R"([{"entryId":5},])", "trailing comma at line 1 column 16"},
        {"the end after the last field's comma", sale_detail, R"([{"entryId":5},)",
         "trailing characters at line 1 column 15"},
        {"no comma after the last field", sale_detail, R"([{"entryId":5} 1])",
         "trailing characters at line 1 column 16"},
        {"no closing bracket", sale_detail, R"([{"entryId":5})", "EOF while parsing a list at line 1 column 14"},
        {"the end after the bracket", sale_detail, "[", "EOF while parsing a list at line 1 column 1"},
        {"a comma before the first element", sale_detail, R"({"input":[,5]})", "expected value at line 1 column 11"},

        // ---- Integers and the values found in their place.
        {"a string of digits", sale_detail, R"({"input":{"entryId":"5"}})",
         R"(invalid type: string "5", expected i64 at line 1 column 23)"},
        {"a string with quotes and backslashes", sale_detail, R"({"input":{"entryId":"a\"b\\"}})",
         R"(invalid type: string "a\"b\\", expected i64 at line 1 column 28)"},
        {"a whole floating-point number", sale_detail, R"({"input":{"entryId":1.0}})",
         "invalid type: floating point `1.0`, expected i64 at line 1 column 23"},
        {"an exponent", sale_detail, R"({"input":{"entryId":1e2}})",
         "invalid type: floating point `100.0`, expected i64 at line 1 column 23"},
        {"minus zero", sale_detail, R"({"input":{"entryId":-0}})",
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 22"},
        {"above the signed range", sale_detail, R"({"input":{"entryId":9223372036854775808}})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39"},
        {"the highest unsigned integer", sale_detail, R"({"input":{"entryId":18446744073709551615}})",
         "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 40"},
        {"beyond the unsigned range", sale_detail, R"({"input":{"entryId":18446744073709551616}})",
         "invalid type: floating point `1.8446744073709552e+19`, expected i64 at line 1 column 40"},
        {"below the signed range", sale_detail, R"({"input":{"entryId":-9223372036854775809}})",
         "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 40"},
        {"too large for a double", sale_detail, R"({"input":{"entryId":1e999}})",
         "number out of range at line 1 column 25"},
        {"null", sale_detail, R"({"input":{"entryId":null}})",
         "invalid type: null, expected i64 at line 1 column 24"},
        {"true", sale_detail, R"({"input":{"entryId":true}})",
         "invalid type: boolean `true`, expected i64 at line 1 column 24"},
        {"an object, placed at its brace", sale_detail, R"({"input":{"entryId":{}}})",
         "invalid type: map, expected i64 at line 1 column 20"},
        {"an array, placed at its bracket", sale_detail, R"({"input":{"entryId":[5]}})",
         "invalid type: sequence, expected i64 at line 1 column 20"},
        {"a leading zero", sale_detail, R"({"input":{"entryId":01}})", "invalid number at line 1 column 22"},
        {"a minus sign alone", sale_detail, R"({"input":{"entryId":-}})", "invalid number at line 1 column 22"},
        {"a decimal point alone", sale_detail, R"({"input":{"entryId":1.}})", "invalid number at line 1 column 23"},
        {"an exponent without digits", sale_detail, R"({"input":{"entryId":1e+}})",
         "invalid number at line 1 column 24"},
        {"the end inside a number", sale_detail, R"({"input":{"entryId":-)",
         "EOF while parsing a value at line 1 column 21"},
        {"a misspelt literal", sale_detail, R"({"input":{"entryId":tru}})", "expected ident at line 1 column 24"},
        {"the end inside a literal", sale_detail, R"({"input":{"entryId":nu)",
         "EOF while parsing a value at line 1 column 22"},

        // ---- Envelopes of two fields and of one.
        {"two fields", draft_invoice, R"({"invoice_id":4,"input":{"entryId":5}})", "invoice 4 entry 5"},
        {"two fields as an array", draft_invoice, "[4,[5]]", "invoice 4 entry 5"},
        {"the second field missing", draft_invoice, R"({"invoice_id":4})",
         "missing field `input` at line 1 column 16"},
        {"the first field missing", draft_invoice, R"({"input":[5]})",
         "missing field `invoice_id` at line 1 column 13"},
        {"two fields, one element", draft_invoice, "[4]",
         "invalid length 1, expected struct Wrapper with 2 elements at line 1 column 3"},
        {"one field, another skipped", delete_draft, R"({"invoice_id":4,"input":{}})", "invoice 4"},

        // ---- Records: presence, defaults, aliases and every value type.
        {"only what is required", party, R"({"name":"A",)" + a_party + "}", "name=\"A\" " + party_read},
        {"the alias", party, R"({"name":"A","rate":1,"active":true,"created_at":"d","lines":[]})",
         "name=\"A\" " + party_read},
        {"a key and its alias", party, R"({"entry_date":"d","created_at":"e"})",
         "duplicate field `entry_date` at line 1 column 30"},
        {"missing fields named in declared order", party, R"({"lines":[],"active":true})",
         "missing field `name` at line 1 column 26"},
        {"an optional field is not required", party, R"({"name":"A","active":true,"entry_date":"d","lines":[]})",
         "missing field `rate` at line 1 column 54"},
        {"the end of the array left to defaults", party, R"(["A",null,2.5,false,"d",[],null])",
         "name=\"A\" phone=none rate=2.5 active=false date=d lines=[] pin=none account=none label=Tax"},
        {"one default given", party, R"(["A","1",2.5,false,"d",[],"9",7])",
         "name=\"A\" phone=\"1\" rate=2.5 active=false date=d lines=[] pin=\"9\" account=7 label=Tax"},
        {"an optional field without a default is no end", party, R"(["A",null,2.5,false,"d",[]])",
         "invalid length 6, expected struct Party with 9 elements at line 1 column 27"},
        {"the first field alone", party, R"(["A"])",
         "invalid length 1, expected struct Party with 9 elements at line 1 column 5"},
        {"more elements than fields", party, R"(["A",null,2.5,false,"d",[],null,7,"T",1])",
         "trailing characters at line 1 column 39"},
        {"texts as sent", party, R"({"name":"  ","phone":"",)" + a_party + "}", "name=\"  \" phone=\"\"" +
         party_read.substr(party_read.find(" rate"))},
        {"lines in both forms, the location defaulted", party,
         R"({"name":"A",)" + a_party.substr(0, a_party.find("\"lines\"")) +
             R"("lines":[[1,2],{"qty":3,"product_id":4,"fulfillment_location":"warehouse"},[5,6,{"store":null}]]})",
         "name=\"A\" phone=none rate=1.0 active=true date=d lines=[ 1x2@store 4x3@warehouse 5x6@store] pin=none "
         "account=none label=Tax"},
        {"a null location", party, R"({"lines":[[1,2,null]]})", "expected value at line 1 column 16"},
        {"an object for a list", party, R"({"lines":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {"a trailing comma in a list", party, R"({"lines":[[1,2],]})", "trailing comma at line 1 column 17"},
        {"no comma in a list", party, R"({"lines":[[1,2] [3,4]]})", "expected `,` or `]` at line 1 column 17"},
        {"the end inside a list", party, R"({"lines":[[1,2])", "EOF while parsing a list at line 1 column 15"},
        {"the end after a list's comma", party, R"({"lines":[[1,2],)", "EOF while parsing a value at line 1 column 16"},
        {"a string for a number", party, R"({"rate":"1"})", R"(invalid type: string "1", expected f64 at line 1 column 11)"},
        {"a number too small for a double reads as zero", party,
         R"({"name":"A","rate":1e-400,"active":true,"entry_date":"d","lines":[]})",
         "name=\"A\" phone=none rate=0.0 active=true date=d lines=[] pin=none account=none label=Tax"},
        {"a number for true or false", party, R"({"active":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 11"},
        {"a number for a text", party, R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {"a PIN as a number", party, R"({"pin":1234})",
         "invalid type: integer `***`, expected a string at line 1 column 11"},
        {"a PIN as a floating-point number", party, R"({"pin":12.5})",
         "invalid type: floating point `***`, expected a string at line 1 column 11"},
        {"a PIN as true", party, R"({"pin":true})",
         "invalid type: boolean `***`, expected a string at line 1 column 11"},

        // ---- Strings read as texts and keys.
        {"every escape", party,
         R"({"name":"a\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00\u0001",)" + a_party + "}",
         R"(name="a\"\\/\b\f\n\r\té€😀\u0001" )" + party_read},
        // A NUL would end the text in the C interfaces it reaches, as the
        // window's reader knows: both refuse it.
        {"an escaped NUL in a text", party, R"({"name":"a\u0000",)" + a_party + "}",
         "escaped null character (\\u0000) found while parsing a string at line 1 column 16"},
        {"an escaped NUL in a key", party, R"({"na\u0000me":1})",
         "escaped null character (\\u0000) found while parsing a string at line 1 column 10"},
        {"an escaped NUL after other fields", party, R"({"lines":[],"name":"\u0000"})",
         "escaped null character (\\u0000) found while parsing a string at line 1 column 26"},
        {"a key that is not UTF-8", party, "{\"na\xFFme\":1}", "invalid unicode code point at line 1 column 8"},
        {"a text that is not UTF-8", party, "{\"name\":\"\xC3(\"}", "invalid unicode code point at line 1 column 12"},
        {"an encoded surrogate", party, "{\"name\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 13"},
        {"an overlong NUL", party, "{\"name\":\"\xC0\x80\"}", "invalid unicode code point at line 1 column 12"},
        {"bad UTF-8 before an escape", party, "{\"name\":\"\xFF\\n\"}", "invalid unicode code point at line 1 column 13"},
        {"a lone trailing surrogate", party, R"({"name":"\udc00"})",
         "lone leading surrogate in hex escape at line 1 column 15"},
        {"a leading surrogate and a letter's escape", party, R"({"name":"\ud800\u0041"})",
         "lone leading surrogate in hex escape at line 1 column 21"},
        {"a leading surrogate and a letter", party, R"({"name":"\ud800x"})",
         "unexpected end of hex escape at line 1 column 16"},
        {"a leading surrogate and another escape", party, R"({"name":"\ud800\n"})",
         "unexpected end of hex escape at line 1 column 17"},
        {"the end after a leading surrogate", party, R"({"name":"\ud800)",
         "EOF while parsing a string at line 1 column 15"},
        {"a unicode escape of three digits", party, R"({"name":"\u12"})", "invalid escape at line 1 column 15"},
        {"the end inside a unicode escape", party, R"({"name":"\u12)", "EOF while parsing a string at line 1 column 13"},
        {"an unknown escape", party, R"({"name":"\x"})", "invalid escape at line 1 column 11"},
        {"a raw tab", party, "{\"name\":\"a\t\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        {"a raw NUL", party, std::string("{\"name\":\"\0\"}", 12),
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
        {"the end inside a string", party, R"({"name":"ab)", "EOF while parsing a string at line 1 column 11"},
        {"a long text with escapes and letters beyond", party,
         R"({"name":"Bariis iyo sonkor\u00e9 25 kg\tbag of the best quality",)" + a_party + "}",
         R"(name="Bariis iyo sonkoré 25 kg\tbag of the best quality" )" + party_read},
        {"a raw tab deep in a long text", party, "{\"name\":\"abcdefghijklmnopq\tx\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 27"},
        {"bad UTF-8 deep in a long text", party, "{\"name\":\"abcdefghijklmnopqrstuvwx\xF0\x9F\x98\"}",
         "invalid unicode code point at line 1 column 37"},
        {"the end deep in a long text", party, R"({"name":"abcdefghijklmnopqrstuvwxyz)",
         "EOF while parsing a string at line 1 column 35"},
        {"a rule of a record shared with the window", filter,
         R"({"value":"v","field":")" + std::string(201, 'f') + "\"}",
         "field is too long (at most 200 characters) at line 1 column 224"},
        {"a record shared with the window", filter, R"(["status","sent"])", "status=sent"},

        // ---- Skipped values are checked for their grammar.
        {"a trailing comma in a skipped list", sale_detail, R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        {"a trailing comma in a skipped object", sale_detail, R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
        {"no comma in a skipped list", sale_detail, R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {"no colon in a skipped object", sale_detail, R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
        {"no comma in a skipped object", sale_detail, R"({"x":{"a":1 "b":2}})",
         "expected `,` or `}` at line 1 column 13"},
        {"a number for a skipped key", sale_detail, R"({"x":{1:2}})", "key must be a string at line 1 column 7"},
        {"the end in a skipped list", sale_detail, R"({"x":[1,2)", "EOF while parsing a list at line 1 column 9"},
        {"the end in a skipped list's comma", sale_detail, R"({"x":[1,)", "EOF while parsing a value at line 1 column 8"},
        {"the end in a skipped object", sale_detail, R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
        {"the end in a skipped object's comma", sale_detail, R"({"x":{"a":1,)",
         "EOF while parsing a value at line 1 column 12"},
        {"the end after a skipped key", sale_detail, R"({"x":{"a":)", "EOF while parsing a value at line 1 column 10"},
        {"an unknown escape in a skipped string", sale_detail, R"({"x":"a\qb"})", "invalid escape at line 1 column 9"},
        {"a raw line feed in a skipped string", sale_detail, "{\"x\":\"a\n\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"the end in a skipped string", sale_detail, R"({"x":"ab)", "EOF while parsing a string at line 1 column 8"},
        {"a raw tab deep in a long skipped string", sale_detail, "{\"x\":\"abcdefghijklmnopqrstuvw\\\"xyz\t\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 35"},
        {"a leading zero in a skipped number", sale_detail, R"({"x":01})", "invalid number at line 1 column 7"},
        {"a misspelt skipped literal", sale_detail, R"({"x":nulx})", "expected ident at line 1 column 9"},
        {"no skipped value", sale_detail, R"({"x":@})", "expected value at line 1 column 6"},

        // ---- The nesting allowance: 127 levels entered by typed readers, never the 128th.
        {"127 levels", forest, std::string(127, '[') + std::string(127, ']'), "depth 127"},
        {"128 levels", forest, std::string(128, '[') + std::string(128, ']'),
         "recursion limit exceeded at line 1 column 128"},
        {"128 levels through objects", forest,
         "[" + repeated(R"({"c":[)", 63) + "{" + repeated("]}", 63) + "]",
         "recursion limit exceeded at line 1 column 380"},
    };
    // EXPECT_EQ instead of an assertion keeps the loop going, so one run reports every mismatching
    // case, each labelled by its name.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.body), c.expected) << c.name;
}

}  // namespace
}  // namespace shop
