/*
 * Checks the reading side of the JSON layer, from text to typed records. json::parse builds a
 * json::Value that keeps integer kinds apart from floats. It refuses malformed text, text that is
 * not well-formed UTF-8 and nesting past a fixed depth, and reports a message with a 1-based line
 * and byte column. json::read_record maps a Value onto a struct through a RecordSchema
 * specialization, whose field list sets the declared order, the required fields and the defaults,
 * and it accepts either an object or a positional array. The argument, scalar and mobile-money
 * readers build on the same Value, and every refusal text is compared word for word.
 */
#include "json/reader.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace shop {
namespace {

// Two small records exercise every presence rule of the framework.
struct LineRecord {
    std::int64_t product_id = 0;
    std::int64_t qty = 0;
    FulfillmentLocation fulfillment_location = FulfillmentLocation::Store;
    bool operator==(const LineRecord&) const = default;
};

// Adds the presence rules that LineRecord lacks. name and created_by are required, phone is
// optional with no default, account_id is optional with an empty default, and
// opening_balance_cents has a default. lines is a nested list read through LineRecord's own
// schema.
struct PartyRecord {
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::int64_t> account_id;
    std::int64_t opening_balance_cents = 0;
    std::int64_t created_by = 0;
    std::vector<LineRecord> lines;
};

}  // namespace

// The order of entries in fields() is the declared order: it decides which missing field is named
// first and which array position each field takes. field_or marks a field that may be absent and
// takes the given value when it is.
template <>
struct json::RecordSchema<LineRecord> {
    // This name appears in refusal texts, as in "expected struct LineRecord".
    static constexpr std::string_view name = "LineRecord";
    // The function-local static is built on the first call only and handed out by reference, so
    // repeated reads share one field list.
    static const std::vector<json::Field<LineRecord>>& fields() {
        static const std::vector<json::Field<LineRecord>> f{
            json::field("product_id", &LineRecord::product_id),
            json::field("qty", &LineRecord::qty),
            json::field_or("fulfillment_location", &LineRecord::fulfillment_location, FulfillmentLocation::Store),
        };
        return f;
    }
};

template <>
struct json::RecordSchema<PartyRecord> {
    static constexpr std::string_view name = "PartyRecord";
    static const std::vector<json::Field<PartyRecord>>& fields() {
        static const std::vector<json::Field<PartyRecord>> f{
            json::field("name", &PartyRecord::name),
            json::field("phone", &PartyRecord::phone),
            json::field_or("account_id", &PartyRecord::account_id, std::optional<std::int64_t>{}),
            json::field_or("opening_balance_cents", &PartyRecord::opening_balance_cents, 0),
            json::field("created_by", &PartyRecord::created_by),
            json::field("lines", &PartyRecord::lines),
        };
        return f;
    }
};

namespace {

// Records a test failure that names the offending text when parsing fails, then returns an empty
// Value so the test keeps running instead of reading an empty result.
json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(json::Value{});
}

// Non-negative integers read as uint and negative ones as int. Anything with a fraction, an
// exponent or a value outside the 64-bit range falls back to float.
TEST(JsonParse, KeepsNumberKindsAndLastRepeatedKey) {
    EXPECT_TRUE(parse("5").is_uint());
    EXPECT_TRUE(parse("-5").is_int());
    // Negative zero reads as a float, so its sign is not lost in an integer.
    EXPECT_TRUE(parse("-0").is_float());
    EXPECT_TRUE(parse("2.0").is_float());
    EXPECT_TRUE(parse("1e3").is_float());
    // The boundaries are exact. 18446744073709551615 is the largest unsigned 64-bit value and
    // stays uint, while one more becomes float. Likewise -9223372036854775808 is the smallest
    // signed value, and one less becomes float.
    EXPECT_TRUE(parse("18446744073709551615").is_uint());
    EXPECT_TRUE(parse("18446744073709551616").is_float());
    EXPECT_TRUE(parse("-9223372036854775808").is_int());
    EXPECT_TRUE(parse("-9223372036854775809").is_float());
    // Too small for a double is zero, keeping its sign; too large is refused.
    EXPECT_EQ(parse("1e-400"), json::Value(0.0));
    EXPECT_TRUE(std::signbit(parse("-0.1e-999").as_float()));
    // With a repeated key the later value replaces the earlier one, so the object equals one that
    // holds only the last.
    EXPECT_EQ(parse(R"({"a":1,"a":2})"), parse(R"({"a":2})"));
    // A surrogate-pair escape is joined into a single four-byte UTF-8 sequence.
    EXPECT_EQ(parse(R"("\ud83d\ude00")").as_string(), "\xF0\x9F\x98\x80");
}

TEST(JsonParse, RefusesMalformedText) {
    // Each text breaks one rule: empty input, an unclosed object, a trailing comma, a leading
    // zero, a fraction without digits, an unknown escape, a cut-short literal, a missing colon,
    // content after the value, an exponent too large for a double, or an unpaired surrogate
    // escape.
    for (const char* text : {"", "{", "[1,]", "01", "1.", "\"\\x\"", "nul", "{\"a\" 1}", "[1] 2", "1e999",
                             "\"\\ud800\""}) {
        EXPECT_FALSE(json::parse(text)) << text;
    }
    // Nesting depth is capped between two values: 129 opened arrays fail with the recursion
    // message, while 128 parse.
    std::string deep(129, '[');
    deep += std::string(129, ']');
    json::ParseError error;
    EXPECT_FALSE(json::parse(deep, &error));
    EXPECT_EQ(error.message, "recursion limit exceeded");
    std::string ok(128, '[');
    ok += std::string(128, ']');
    EXPECT_TRUE(json::parse(ok));
}

// What reaches a reader is well-formed UTF-8 without U+0000, in values and in
// keys alike, so nothing stored or echoed can hold a bad byte.
TEST(JsonParse, RefusesStringsThatAreNotWellFormedText) {
    // Shared messages, since many cases differ only in where the bad byte sits.
    const std::string bad_utf8 = "invalid utf-8 sequence found while parsing a string";
    const std::string lone_surrogate = "lone leading surrogate in hex escape";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        std::size_t column;  // in bytes: the bad byte, or the last of the escape refused
    };
    // Columns count bytes from 1. In the raw 0xFF case the quote is column 1, the three letters
    // are 2 to 4 and the bad byte is 5. For a faulty multi-byte sequence the column points at its
    // lead byte. For a refused escape it points at the escape's last hex digit. So a leading
    // surrogate followed by a plain escape reports 13, the end of the second escape, while one
    // followed by a letter reports 7.
    const Case cases[] = {
        {"raw 0xFF", "\"Bad\xFF\"", bad_utf8, 5},
        {"raw 0xFF in a key", "{\"na\xFFme\":1}", bad_utf8, 5},
        {"raw 0xFF in a nested key", "{\"input\":{\"n\xFF\":\"x\"}}", bad_utf8, 13},
        {"lone continuation byte", "[\"a\x80\"]", bad_utf8, 4},
        {"overlong NUL", "\"\xC0\x80\"", bad_utf8, 2},
        {"overlong in three bytes", "\"\xE0\x80\xAF\"", bad_utf8, 2},
        {"CESU surrogate", "\"\xED\xA0\x80\"", bad_utf8, 2},
        {"CESU surrogate in a key", "{\"\xED\xB0\x80\":1}", bad_utf8, 3},
        {"truncated before the quote", "\"\xE2\x82\"", bad_utf8, 2},
        {"truncated at the end of the text", "\"\xF0\x9F\x98", bad_utf8, 2},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", bad_utf8, 2},
        {"lead byte past F4", "\"\xF8\x88\x80\x80\x80\"", bad_utf8, 2},
        {"lone leading surrogate", R"("\ud800")", lone_surrogate, 7},
        {"lone trailing surrogate", R"("\udc00")", lone_surrogate, 7},
        {"lone trailing surrogate in a key", R"({"\udfff":1})", lone_surrogate, 8},
        {"leading surrogate then a letter", R"("\ud83dx")", lone_surrogate, 7},
        {"leading surrogate then a plain escape", R"("\ud83d\u0041")", lone_surrogate, 13},
        {"two leading surrogates", R"("\ud83d\ud83d")", lone_surrogate, 13},
        {"escaped NUL", R"("a\u0000")", "escaped null character (\\u0000) found while parsing a string", 8},
        {"escaped NUL in a key", R"({"\u0000":1})", "escaped null character (\\u0000) found while parsing a string",
         8},
        {"raw NUL", std::string("\"a\0\"", 4), "control character (\\u0000-\\u001F) found while parsing a string",
         3},
    };
    // SCOPED_TRACE tags each failure with the case name. No case text holds a newline, so the line
    // is 1 in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json::ParseError error;
        EXPECT_FALSE(json::parse(c.text, &error));
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.line, 1u);
        EXPECT_EQ(error.column, c.column);
    }
}

// Each well-formed text must come back byte for byte both as a string value and as an object key,
// so keys go through the same UTF-8 and escape handling as values.
TEST(JsonParse, KeepsWellFormedTextOfEveryLength) {
    struct Case {
        const char* name;
        std::string text;
        std::string read;
    };
    const Case cases[] = {
        {"two bytes", "\"Caf\xC3\xA9\"", "Caf\xC3\xA9"},
        {"three bytes", "\"\xE2\x82\xAC" "5\"", "\xE2\x82\xAC" "5"},
        {"four bytes", "\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
        {"the last code point", "\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
        {"the replacement character", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
        {"Arabic and Somali", "\"\xD8\xB3\xD9\x88\xD9\x82 Suuq\"", "\xD8\xB3\xD9\x88\xD9\x82 Suuq"},
        {"a surrogate pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"the last surrogate pair", R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        {"the first surrogate pair", R"("\ud800\udc00")", "\xF0\x90\x80\x80"},
        {"an escape next to raw bytes", "\"\xC3\xA9\\u00e9\"", "\xC3\xA9\xC3\xA9"},
        {"escaped control characters other than NUL", R"("\u0001\u001f")", "\x01\x1F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text).as_string(), c.read);
        // The same text as a key.
        const auto object = parse("{" + c.text + ":1}");
        ASSERT_TRUE(object.is_object());
        // The key is looked up by its decoded bytes, so an escaped key is found under the same
        // bytes as its raw spelling.
        EXPECT_NE(object.find(c.read), nullptr);
    }
}

TEST(JsonDescribe, MessagesNeverEchoBytesThatAreNotText) {
    // Values built in code rather than parsed may still hold such bytes.
    const json::Value bad(std::string("Bad\xFF\xC0\x80"));
    // Each byte that is not part of valid UTF-8 becomes one U+FFFD. The lone bad byte and the two
    // bytes of the overlong pair give three replacements after the letters.
    const std::string shown = "Bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_EQ(json::describe(bad), "string \"" + shown + "\"");
    // The same replacement holds in the type-error and enum messages, which embed the described
    // value.
    EXPECT_EQ(json::invalid_type(bad, "i64"), "invalid type: string \"" + shown + "\", expected i64");
    EXPECT_EQ(json::read_enum<FulfillmentLocation>(bad).error(),
              "unknown variant `" + shown + "`, expected `store` or `warehouse`");
}

TEST(JsonWrite, CompactWithShortestFloats) {
    EXPECT_EQ(json::write(parse(R"({"b":[1,-2,2.5,true,null],"a":"x\"\n\u0001"})")),
              R"({"a":"x\"\n\u0001","b":[1,-2,2.5,true,null]})");
    // Whole floats keep a trailing .0 in plain form, so they read back as floats. The exponent
    // form drops the .0 and writes a + sign on positive exponents. Every value uses the shortest
    // digits that read back to the same double, as the 1.2345678901234568e+20 case shows.
    const std::pair<double, const char*> floats[] = {
        {3.0, "3.0"}, {2.5, "2.5"}, {0.1, "0.1"}, {-0.0, "-0.0"}, {0.0, "0.0"}, {2700.0, "2700.0"},
        {123.456, "123.456"}, {2650.5, "2650.5"},
        // Plain from 0.00001 up to but excluding 10^16, an exponent outside.
        {0.00001, "0.00001"}, {-0.00001, "-0.00001"}, {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"}, {-1e16, "-1e+16"}, {1.5e20, "1.5e+20"}, {1e20, "1e+20"}, {1.5e-7, "1.5e-7"},
        {1e-6, "1e-6"}, {9.99e-6, "9.99e-6"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"}, {-2.5e-100, "-2.5e-100"}, {123456789012345680000.0, "1.2345678901234568e+20"},
    };
    for (const auto& [value, text] : floats) EXPECT_EQ(json::format_float(value), text);
}

// Each kind gets a fixed label. Numbers pass through the writer's own formatting, so 1e3 appears
// as 1000.0, and strings appear escaped inside quotes.
TEST(JsonDescribe, NamesEachKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"7", "integer `7`"},
        {"-7", "integer `-7`"},
        {"7.0", "floating point `7.0`"},
        {"1e3", "floating point `1000.0`"},
        {R"("a\"b\\c\n")", R"(string "a\"b\\c\n")"},
        {"[]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json::describe(parse(text)), expected) << text;
}

// Shared by the table-driven read tests; an empty error text marks a case that must succeed.
struct ReadCase {
    const char* name;
    const char* json;
    const char* error;  // empty when the read succeeds
};

// Object fields are checked in declared order, so {} names product_id first. In the byte-order
// case qty holds a bad value and comes first in the text, yet the error names product_id, so text
// order does not decide which field fails. A null array element does not count as absent: only a
// missing trailing element takes the default. Unknown keys, including a differently cased Qty, are
// ignored.
TEST(ReadRecord, RefusalsFollowTheFirstFailingRule) {
    const ReadCase cases[] = {
        {"null_record", "null", "invalid type: null, expected struct LineRecord"},
        {"string_record", R"("x")", R"(invalid type: string "x", expected struct LineRecord)"},
        {"missing_in_declared_order", "{}", "missing field `product_id`"},
        {"float_for_int", R"({"product_id":7.0,"qty":1})", "invalid type: floating point `7.0`, expected i64"},
        {"string_for_int", R"({"product_id":"7","qty":1})", R"(invalid type: string "7", expected i64)"},
        {"above_i64", R"({"product_id":9223372036854775808,"qty":1})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"first_key_in_byte_order_wins", R"({"qty":"x","product_id":"y"})", R"(invalid type: string "y", expected i64)"},
        {"unknown_variant", R"({"product_id":1,"qty":1,"fulfillment_location":"Store"})",
         "unknown variant `Store`, expected `store` or `warehouse`"},
        {"unit_value", R"({"product_id":1,"qty":1,"fulfillment_location":{"store":1}})",
         "invalid type: integer `1`, expected unit"},
        {"enum_map_two_keys", R"({"product_id":1,"qty":1,"fulfillment_location":{"store":null,"warehouse":null}})",
         "invalid value: map, expected map with a single key"},
        {"enum_number", R"({"product_id":1,"qty":1,"fulfillment_location":3})",
         "invalid type: integer `3`, expected string or map"},
        {"null_for_defaulted_enum", "[5,2,null]", "invalid type: null, expected string or map"},
        {"empty_array", "[]", "invalid length 0, expected struct LineRecord with 3 elements"},
        {"too_long", R"([5,2,"store",1])", "invalid length 4, expected fewer elements in array"},
        {"wrong_value_before_length", R"(["a",2])", R"(invalid type: string "a", expected i64)"},
        {"ok_object", R"({"qty":2,"product_id":5,"extra":[1,{}],"Qty":"ignored"})", ""},
        {"ok_array_default", "[5,2]", ""},
        {"ok_map_form", R"({"product_id":5,"qty":2,"fulfillment_location":{"warehouse":null}})", ""},
    };
    for (const auto& c : cases) {
        auto result = json::read_record<LineRecord>(parse(c.json));
        // Every success case decodes to product_id 5 and qty 2, so one pair of checks serves them
        // all.
        if (*c.error) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), c.error) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name << ": " << result.error();
            EXPECT_EQ(result->product_id, 5) << c.name;
            EXPECT_EQ(result->qty, 2) << c.name;
        }
    }
}

TEST(ReadRecord, OptionalAndDefaultedFields) {
    // The minimal object omits phone, account_id and opening_balance_cents, so optional and
    // defaulted fields may all be missing from the object form.
    auto minimal = json::read_record<PartyRecord>(parse(R"({"name":"A","created_by":3,"lines":[[1,1]]})"));
    ASSERT_TRUE(minimal) << minimal.error();
    EXPECT_FALSE(minimal->phone);
    EXPECT_FALSE(minimal->account_id);
    EXPECT_EQ(minimal->opening_balance_cents, 0);
    ASSERT_EQ(minimal->lines.size(), 1u);

    // In the array form an optional field without a default still needs its element,
    // and the length reported is the position of the first missing required field.
    auto short_array = json::read_record<PartyRecord>(parse(R"(["A",null])"));
    ASSERT_FALSE(short_array);
    // Tracing the array: name is position 0 and phone at 1 is present as null. account_id at 2 and
    // opening_balance_cents at 3 have defaults. created_by at 4 is the first required field that
    // is missing, hence length 4.
    EXPECT_EQ(short_array.error(), "invalid length 4, expected struct PartyRecord with 6 elements");

    auto too_short = json::read_record<PartyRecord>(parse(R"(["A"])"));
    ASSERT_FALSE(too_short);
    // Here phone at position 1 is absent, and with no default it counts as required, so the length
    // reported is 1.
    EXPECT_EQ(too_short.error(), "invalid length 1, expected struct PartyRecord with 6 elements");

    auto bad_list = json::read_record<PartyRecord>(parse(R"({"name":"A","created_by":3,"lines":{}})"));
    ASSERT_FALSE(bad_list);
    // A nested list must be a JSON array; an object in its place fails with a sequence type error.
    EXPECT_EQ(bad_list.error(), "invalid type: map, expected a sequence");

    auto bad_line = json::read_record<PartyRecord>(parse(R"({"name":"A","created_by":3,"lines":[{"product_id":1}]})"));
    ASSERT_FALSE(bad_line);
    // An error inside a nested record passes through as it is, with no path to the failing
    // element.
    EXPECT_EQ(bad_line.error(), "missing field `qty`");
}

// Each failure is prefixed with the argument name and the command name. A missing key gets its own
// text inside that prefix. An optional target reads null as empty rather than failing.
TEST(ReadArgument, WrapsEveryFailure) {
    auto args = parse(R"({"input":null,"id":"7"})");
    EXPECT_EQ(json::read_argument<LineRecord>("record_sale", "input", args).error(),
              "invalid args `input` for command `record_sale`: invalid type: null, expected struct LineRecord");
    EXPECT_EQ(json::read_argument<LineRecord>("record_sale", "other", args).error(),
              "invalid args `other` for command `record_sale`: command record_sale missing required key other");
    EXPECT_EQ(json::read_argument<std::int64_t>("get_x", "id", args).error(),
              R"(invalid args `id` for command `get_x`: invalid type: string "7", expected i64)");
    EXPECT_EQ(*json::read_argument<std::optional<std::int64_t>>("get_x", "input", args), std::nullopt);
}

// read_u16 accepts only integers from 0 to 65535, and read_f64 widens an integer to a double.
// invalid_type_redacted replaces the value shown in a message with ***, so the value is not
// echoed.
TEST(ReadScalars, PortsRatesAndSecrets) {
    EXPECT_EQ(*json::read_u16(parse("65535")), 65535);
    EXPECT_EQ(json::read_u16(parse("65536")).error(), "invalid value: integer `65536`, expected u16");
    EXPECT_EQ(json::read_u16(parse("-1")).error(), "invalid value: integer `-1`, expected u16");
    EXPECT_EQ(json::read_u16(parse("1.0")).error(), "invalid type: floating point `1.0`, expected u16");
    EXPECT_EQ(*json::read_f64(parse("2700")), 2700.0);
    EXPECT_EQ(*json::invalid_type_redacted(parse("123456"), "invalid type: integer `123456`, expected a string"),
              "invalid type: integer `***`, expected a string");
}

// A mobile-money source reads from an object with type and id, or from a two-element array in that
// order. The kind must be sale or payment. A shorter array names the adjacently tagged enum, and a
// longer one asks for fewer elements.
TEST(ReadMobileMoneySource, BothForms) {
    const ReadCase cases[] = {
        {"object", R"({"type":"sale","id":4})", ""},
        {"array", R"(["sale",4])", ""},
        {"missing_id", R"({"type":"sale"})", "missing field `id`"},
        {"missing_type", R"({"id":4})", "missing field `type`"},
        {"unknown_kind", R"({"type":"refund","id":4})", "unknown variant `refund`, expected `sale` or `payment`"},
        {"number_kind", "[4,4]", "invalid type: integer `4`, expected variant identifier"},
        {"empty", "[]", "invalid length 0, expected adjacently tagged enum MobileMoneySource"},
        {"one", R"(["sale"])", "invalid length 1, expected adjacently tagged enum MobileMoneySource"},
        {"three", R"(["sale",4,1])", "invalid length 3, expected fewer elements in array"},
        {"scalar", "true", "invalid type: boolean `true`, expected adjacently tagged enum MobileMoneySource"},
    };
    for (const auto& c : cases) {
        auto result = json::read_mobile_money_source(parse(c.json));
        if (*c.error) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), c.error) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(*result, (MobileMoneySource{MobileMoneySourceKind::Sale, 4}));
        }
    }
}

}  // namespace
}  // namespace shop
