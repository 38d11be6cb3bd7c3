// The enumerations and the mobile-money source as bodies carry them: one
// table of bodies, each beside the value it reads as or the exact refusal
// with its position.
#include "json/text_reader.hpp"

#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "json/lan/body.hpp"

namespace shop {
namespace {

// Turns any read into one string: the refusal text on failure, otherwise the value's text, so
// every row compares strings whatever type it reads.
template <typename Body>
std::string read_as_text(std::string_view body) {
    auto read = json::read_lan_body<Body>(body);
    if (!read) return read.error();
    // A mobile-money source carries a kind and an id, so it prints as kind then id, for example
    // sale 4; plain enumerations print their own text.
    if constexpr (std::is_same_v<Body, MobileMoneySource>) {
        return fmt::format("{} {}", to_text(read->kind), read->id);
    } else {
        return std::string(to_text(*read));
    }
}

// One row: a reader bound to a body type, the body, and the string that reader must return.
struct BodyCase {
    const char* name;
    // A std::function, so rows can hold different instantiations of read_as_text side by side.
    std::function<std::string(std::string_view)> read;
    std::string body;
    std::string expected;  // the value as read, or the refusal with its position
};

// Shorthands for the two readers used most, each taken from the template instantiation.
const auto location = read_as_text<FulfillmentLocation>;
const auto source = read_as_text<MobileMoneySource>;

// Builds a source body whose id is depth empty arrays nested one inside another, placed before the
// type key; depth 2 gives {"id":[[]],"type":"sale"}.
std::string held_id_nested(std::size_t depth) {
    return R"({"id":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"type":"sale"})";
}

// Positions are the line and column where the reader stopped. For "Warehouse" column 11 is the
// closing quote, since the quotes and nine letters span eleven columns. Likewise " store" stops at
// 8 and "" stops at 2.
TEST(LanEnumerations, ReadsOrRefusesEachValueAtItsPosition) {
    // The shared tail of every store-or-warehouse refusal, kept once so the rows cannot drift
    // apart.
    const std::string store_or_warehouse = "expected `store` or `warehouse`";
    // For the object form of the source, keys may come in either order and unknown keys are
    // skipped unexamined, so a skipped value with a bad UTF-8 byte still reads. An id that arrives
    // before the type is held and checked later for type, range, UTF-8 and nesting. Its type is
    // only judged once a type key is known, which is why {"id":"x"} reports the missing type.
    // Nesting 125 deep is a plain type error, while 127 hits the recursion limit at column 133.
    // That column is the last of the 127 brackets, which fill columns 7 to 133 after the six
    // columns of {"id":. The array form takes exactly a kind and an id, so a third element is
    // trailing characters.
    const BodyCase cases[] = {
        // ---- The two forms of a plain enumeration.
        {"text", location, R"("warehouse")", "warehouse"},
        {"single-key object", location, R"({"warehouse":null})", "warehouse"},
        {"blanks inside the object", location, " { \"store\" :\n null } ", "store"},
        {"a letter as an escape", read_as_text<PaymentMethod>, R"("\u0063ash")", "cash"},
        {"capitalised", location, R"("Warehouse")",
         "unknown variant `Warehouse`, " + store_or_warehouse + " at line 1 column 11"},
        {"in capitals", location, R"("WAREHOUSE")",
         "unknown variant `WAREHOUSE`, " + store_or_warehouse + " at line 1 column 11"},
        {"never trimmed", location, R"(" store")", "unknown variant ` store`, " + store_or_warehouse + " at line 1 column 8"},
        {"empty", location, R"("")", "unknown variant ``, " + store_or_warehouse + " at line 1 column 2"},
        {"an unknown key", location, R"({"Store":null})",
         "unknown variant `Store`, " + store_or_warehouse + " at line 1 column 8"},
        {"null", location, "null", "expected value at line 1 column 1"},
        {"a number", location, "5", "expected value at line 1 column 1"},
        {"true", location, "true", "expected value at line 1 column 1"},
        {"an array", location, R"(["store"])", "expected value at line 1 column 1"},
        {"nothing", location, "", "EOF while parsing a value at line 1 column 0"},
        {"the end in the text", location, R"("ware)", "EOF while parsing a string at line 1 column 5"},
        {"zero for null", location, R"({"store":0})", "invalid type: integer `0`, expected unit at line 1 column 10"},
        {"an object for null", location, R"({"store":{}})", "invalid type: map, expected unit at line 1 column 9"},
        {"a text for null", location, R"({"store":"x"})",
         R"(invalid type: string "x", expected unit at line 1 column 12)"},
        {"a second key", location, R"({"store":null,"warehouse":null})", "expected value at line 1 column 14"},
        {"an empty object", location, "{}", "expected value at line 1 column 2"},
        {"a number for the key", location, "{1:null}", "key must be a string at line 1 column 2"},
        {"no colon", location, R"({"store" null})", "expected `:` at line 1 column 10"},
        {"a misspelt null", location, R"({"store":nul})", "expected ident at line 1 column 13"},
        {"the end in null", location, R"({"store":nu)", "EOF while parsing a value at line 1 column 11"},
        {"the end after null", location, R"({"store":null)", "EOF while parsing an object at line 1 column 13"},
        {"the end after the key", location, R"({"store")", "EOF while parsing an object at line 1 column 8"},
        {"the end after the brace", location, "{", "EOF while parsing an object at line 1 column 1"},
        {"the end after the colon", location, R"({"store":)", "EOF while parsing a value at line 1 column 9"},

        // ---- Every enumeration's list of texts.
        {"currency", read_as_text<Currency>, R"("usd")", "unknown variant `usd`, expected `USD` or `SOS` at line 1 column 5"},
        {"payment method", read_as_text<PaymentMethod>, R"("Cash")",
         "unknown variant `Cash`, expected `cash` or `mobile_money` at line 1 column 6"},
        {"role", read_as_text<UserRole>, R"("admin")",
         "unknown variant `admin`, expected one of `owner`, `bookkeeper`, `cashier` at line 1 column 7"},
        {"account type", read_as_text<AccountType>, R"("Asset")",
         "unknown variant `Asset`, expected one of `asset`, `liability`, `equity`, `income`, `expense` at line 1 "
         "column 7"},
        {"adjustment reason", read_as_text<StockAdjustmentReason>, R"("sale")",
         "unknown variant `sale`, expected one of `manual_adjustment`, `purchase`, `correction` at line 1 column 6"},
        {"transfer direction", read_as_text<StockTransferDirection>, R"("to_shop")",
         "unknown variant `to_shop`, expected `to_warehouse` or `to_store` at line 1 column 9"},
        {"each text reads", read_as_text<StockAdjustmentReason>, R"({"correction":null})", "correction"},

        // ---- The mobile-money source, object form.
        {"type then id", source, R"({"type":"sale","id":4})", "sale 4"},
        {"id then type", source, R"({"id":4,"type":"payment"})", "payment 4"},
        {"other keys anywhere", source, R"({"x":1,"type":"sale","y":[{}],"id":4,"z":"w"})", "sale 4"},
        {"the kind as an object", source, R"({"type":{"sale":null},"id":4})", "sale 4"},
        {"an unknown kind", source, R"({"type":"Sale","id":4})",
         "unknown variant `Sale`, expected `sale` or `payment` at line 1 column 14"},
        {"a number for the kind", source, R"({"type":5,"id":1})", "expected value at line 1 column 9"},
        {"no id", source, R"({"type":"sale"})", "missing field `id` at line 1 column 15"},
        {"nothing", source, "{}", "missing field `type` at line 1 column 2"},
        {"no kind for a held id that is no integer", source, R"({"id":"x"})",
         "missing field `type` at line 1 column 10"},
        {"id twice", source, R"({"id":4,"id":5})", "duplicate field `id` at line 1 column 12"},
        {"id twice after the type", source, R"({"type":"sale","id":1,"id":2})",
         "duplicate field `id` at line 1 column 26"},
        {"id again after both", source, R"({"id":1,"type":"sale","id":1})", "duplicate field `id` at line 1 column 26"},
        {"type twice", source, R"({"type":"sale","type":"payment"})", "duplicate field `type` at line 1 column 21"},
        {"type again after both", source, R"({"id":1,"type":"sale","type":"sale"})",
         "duplicate field `type` at line 1 column 28"},
        {"a text for the id", source, R"({"type":"sale","id":"4"})",
         R"(invalid type: string "4", expected i64 at line 1 column 23)"},
        {"a held list for the id, placed at its bracket", source, R"({"id":[1],"type":"sale"})",
         "invalid type: sequence, expected i64 at line 1 column 6"},
        {"a held id above the signed range", source, R"({"id":18446744073709551615,"type":"sale"})",
         "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 26"},
        {"a held text for the id", source, R"({"id":"7","type":"payment"})",
         R"(invalid type: string "7", expected i64 at line 1 column 9)"},
        {"a held id is checked as UTF-8", source, "{\"id\":\"\xFF\",\"type\":\"sale\"}",
         "invalid unicode code point at line 1 column 9"},
        {"a skipped value is not", source, "{\"x\":\"\xFF\",\"type\":\"sale\",\"id\":1}", "sale 1"},
        {"a held id is checked for range", source, R"({"id":1e999,"type":"sale"})",
         "number out of range at line 1 column 11"},
        {"a held id counts its nesting", source, held_id_nested(125),
         "invalid type: sequence, expected i64 at line 1 column 6"},
        {"a held id within the allowance only", source, held_id_nested(127),
         "recursion limit exceeded at line 1 column 133"},
        {"a trailing comma", source, R"({"type":"sale","id":1,})", "trailing comma at line 1 column 23"},
        {"a bare text", source, R"("sale")",
         R"(invalid type: string "sale", expected adjacently tagged enum MobileMoneySource at line 1 column 6)"},
        {"true", source, "true",
         "invalid type: boolean `true`, expected adjacently tagged enum MobileMoneySource at line 1 column 4"},

        // ---- The mobile-money source, array form.
        {"kind and id", source, R"(["payment",7])", "payment 7"},
        {"the kind alone", source, R"(["payment"])",
         "invalid length 1, expected adjacently tagged enum MobileMoneySource at line 1 column 11"},
        {"no elements", source, "[]",
         "invalid length 0, expected adjacently tagged enum MobileMoneySource at line 1 column 2"},
        {"a number for the kind", source, "[4,4]", "invalid type: integer `4`, expected variant identifier at line 1 column 2"},
        {"the kind as an object", source, R"([{"sale":null},4])",
         "invalid type: map, expected variant identifier at line 1 column 1"},
        {"an unknown kind", source, R"(["refund",4])",
         "unknown variant `refund`, expected `sale` or `payment` at line 1 column 9"},
        {"a third element", source, R"(["sale",4,5])", "trailing characters at line 1 column 11"},
        {"a comma after the id", source, R"(["sale",4,])", "trailing comma at line 1 column 11"},
    };
    // EXPECT does not stop the loop, so every row is judged even after a mismatch, and the name
    // labels each failure.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.body), c.expected) << c.name;
}

}  // namespace
}  // namespace shop
