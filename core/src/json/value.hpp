// Parsed JSON values as the readers and writers of records see them. Numbers
// keep the kind their literal had (non-negative integer, negative integer or
// floating point), and object keys are held in ascending byte order with the
// last repeated key winning, which is the order every record reader visits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shop::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;

struct Null {
    bool operator==(const Null&) const = default;
};

class Value {
public:
    enum class Kind { Null, Bool, UInt, Int, Float, String, Array, Object };

    Value() : data_(Null{}) {}
    Value(std::nullptr_t) : data_(Null{}) {}
    Value(bool b) : data_(b) {}
    Value(std::uint64_t u) : data_(u) {}
    // Negative integers are kept signed; non-negative ones as unsigned, so a
    // value's kind never depends on how it was built.
    Value(std::int64_t i) {
        if (i < 0) data_ = i; else data_ = static_cast<std::uint64_t>(i);
    }
    Value(int i) : Value(static_cast<std::int64_t>(i)) {}
    Value(double d) : data_(d) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Object o) : data_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_uint() const { return kind() == Kind::UInt; }
    bool is_int() const { return kind() == Kind::Int; }
    bool is_float() const { return kind() == Kind::Float; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    Array& as_array() { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }
    Object& as_object() { return std::get<Object>(data_); }

    // Member lookup on an object; nullptr when absent or not an object.
    const Value* find(std::string_view key) const;

    bool operator==(const Value&) const = default;

private:
    std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct ParseError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;
};

// Strict JSON text to a value. Nesting deeper than 128 levels is refused, and
// so is a string or key that is not well-formed UTF-8 or that holds U+0000 or
// a lone surrogate escape.
std::optional<Value> parse(std::string_view text, ParseError* error = nullptr);

// Compact text: objects in key order, strings escaped minimally.
std::string write(const Value& value);

// Shortest text that reads back to the same double; whole values keep ".0".
std::string format_float(double value);

// A JSON string literal with its quotes; bytes that are not UTF-8 as U+FFFD.
std::string quote(std::string_view text);

// A value as the reader messages name it: its kind and, for a scalar, what it
// holds. The window's reader takes it from a parsed value, the body reader
// straight from the text; both name it with the same words.
struct FoundValue {
    Value::Kind kind = Value::Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_number = 0;
    std::int64_t signed_number = 0;
    double floating = 0;
    std::string_view text;  // a string's decoded text, borrowed
};

FoundValue found(const Value& value);

// How a refused value is named in reader messages: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"abc\"", "sequence", "map".
std::string describe(const FoundValue& found);
std::string describe(const Value& value);

// The extent of the JSON number that starts at `start` (a minus sign or a
// digit). A literal that breaks the grammar names the byte refused, or the
// end of the text when it stops short.
struct NumberToken {
    std::size_t end = 0;
    const char* error = nullptr;  // "invalid number" or "EOF while parsing a value"
    std::size_t refused = 0;
};
NumberToken scan_number(std::string_view text, std::size_t start);

// The kind a well-formed literal reads as: an integer that fits 64 bits
// (signed when negative, unsigned otherwise), else floating point, "-0"
// included. None when it is too large even for a double; a value too small
// for one reads as zero.
std::optional<FoundValue> classify_number(std::string_view literal);

// The text between the quotes of a described string: quotes, backslashes
// and control characters escaped, bytes that are not UTF-8 as U+FFFD.
std::string escape_debug(std::string_view text);

}  // namespace shop::json
