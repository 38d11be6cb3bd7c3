/*
 * Parses JSON text into Value trees, writes trees back as compact JSON, and supplies helpers used
 * to word messages: float formatting, string quoting, debug escaping, and describing a found
 * value. Parser walks the text once by recursive descent over one byte offset, counting nesting
 * and keeping only the first failure message, which run then turns into a line and column. Numbers
 * go through two steps: scan_number checks the grammar and finds the end, then classify_number
 * chooses UInt, Int or Float. Out-of-range floats are sorted by magnitude_of into refused (too
 * large) or zero (too small).
 */
#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "domain/text.hpp"

namespace shop::json {

// Any kind other than object gives null. The lookup builds a std::string from the key for the
// object's find.
const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& object = as_object();
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &it->second;
}

namespace {

// The top-level value is depth 0 and each array or object adds one, so 128 nested levels are
// accepted and a 129th opening bracket is refused.
constexpr int max_depth = 128;

// Meant for one run only: pos_ and error_ are never reset. On failure pos_ stays at the byte where
// parsing stopped, and locate reports that byte.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Value> run(ParseError* error) {
        skip_space();
        auto value = parse_value(0);
        if (value) {
            skip_space();
            if (pos_ != text_.size()) {
                value.reset();
                fail("trailing characters");
            }
        }
        if (!value && error) {
            *error = error_;
            locate(error);
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    ParseError error_;

    // Inner failures return nullopt up through every enclosing level, so keeping the first message
    // preserves the innermost cause.
    void fail(const char* message) {
        if (error_.message.empty()) error_.message = message;
    }

    void locate(ParseError* error) const {
        std::size_t line = 1, column = 0;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        error->line = line;
        error->column = column;
    }

    bool at_end() const { return pos_ >= text_.size(); }
    // No bounds check; every caller tests at_end first.
    char peek() const { return text_[pos_]; }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    // On a mismatch pos_ does not move, so the location points at the first letter. "nul" at the
    // end of text also fails, because the substring is shorter than the word.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            fail("expected ident");
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // The caller has already skipped blanks. Only arrays and objects add depth; scalars at any
    // level do not.
    std::optional<Value> parse_value(int depth) {
        if (at_end()) {
            fail("EOF while parsing a value");
            return std::nullopt;
        }
        switch (peek()) {
            case 'n': if (literal("null")) return Value(nullptr); return std::nullopt;
            case 't': if (literal("true")) return Value(true); return std::nullopt;
            case 'f': if (literal("false")) return Value(false); return std::nullopt;
            case '"': {
                auto s = parse_string();
                if (!s) return std::nullopt;
                return Value(std::move(*s));
            }
            case '[': return parse_array(depth + 1);
            case '{': return parse_object(depth + 1);
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number();
                fail("expected value");
                return std::nullopt;
        }
    }

    // pos_ is on '['. The depth check comes before the bracket is taken, so a refusal points at
    // the bracket. In "[1,]" the comma leads to parse_value on ']', which fails with "expected
    // value".
    std::optional<Value> parse_array(int depth) {
        if (depth > max_depth) {
            fail("recursion limit exceeded");
            return std::nullopt;
        }
        ++pos_;
        Array items;
        skip_space();
        if (!at_end() && peek() == ']') {
            ++pos_;
            return Value(std::move(items));
        }
        while (true) {
            skip_space();
            auto item = parse_value(depth);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            skip_space();
            if (at_end()) {
                fail("EOF while parsing a list");
                return std::nullopt;
            }
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return Value(std::move(items));
            }
            fail("expected `,` or `]`");
            return std::nullopt;
        }
    }

    // Same shape as parse_array. A trailing comma, as in {"a":1,}, is refused with "key must be a
    // string".
    std::optional<Value> parse_object(int depth) {
        if (depth > max_depth) {
            fail("recursion limit exceeded");
            return std::nullopt;
        }
        ++pos_;
        Object members;
        skip_space();
        if (!at_end() && peek() == '}') {
            ++pos_;
            return Value(std::move(members));
        }
        while (true) {
            skip_space();
            if (at_end()) {
                fail("EOF while parsing an object");
                return std::nullopt;
            }
            if (peek() != '"') {
                fail("key must be a string");
                return std::nullopt;
            }
            auto key = parse_string();
            if (!key) return std::nullopt;
            skip_space();
            if (at_end() || peek() != ':') {
                fail(at_end() ? "EOF while parsing an object" : "expected `:`");
                return std::nullopt;
            }
            ++pos_;
            skip_space();
            auto value = parse_value(depth);
            if (!value) return std::nullopt;
            // A repeated key keeps its last value.
            members.insert_or_assign(std::move(*key), std::move(*value));
            skip_space();
            if (at_end()) {
                fail("EOF while parsing an object");
                return std::nullopt;
            }
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return Value(std::move(members));
            }
            fail("expected `,` or `}`");
            return std::nullopt;
        }
    }

    // Exactly four hex digits in either case, so "00e9" gives 0xE9. Fewer than four remaining
    // bytes count as end of text. A bad digit fails with pos_ already past it.
    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > text_.size()) {
            fail("EOF while parsing a string");
            return std::nullopt;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else {
                fail("invalid escape");
                return std::nullopt;
            }
        }
        return v;
    }

    // pos_ is on the opening quote. Raw bytes below 0x20 are refused. Bytes at 0x80 or above are
    // checked as complete UTF-8 sequences and copied unchanged, and escapes are decoded to UTF-8
    // in out.
    std::optional<std::string> parse_string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (at_end()) {
                fail("EOF while parsing a string");
                return std::nullopt;
            }
            char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character (\\u0000-\\u001F) found while parsing a string");
                return std::nullopt;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                // Checked once here for every reader: what passes is stored,
                // echoed in messages and sent back to the page as JSON.
                const auto point = decode_well_formed_utf8_at(text_, pos_ - 1);
                if (!point) {
                    fail("invalid utf-8 sequence found while parsing a string");
                    return std::nullopt;
                }
                out.append(text_.substr(pos_ - 1, point->length));
                // pos_ is already one past the lead byte, so only the remaining length minus one
                // bytes are skipped.
                pos_ += point->length - 1;
                continue;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) {
                fail("EOF while parsing a string");
                return std::nullopt;
            }
            char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto cp = hex4();
                    if (!cp) return std::nullopt;
                    if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") {
                            fail("lone leading surrogate in hex escape");
                            return std::nullopt;
                        }
                        pos_ += 2;
                        auto low = hex4();
                        if (!low) return std::nullopt;
                        if (*low < 0xDC00 || *low > 0xDFFF) {
                            fail("lone leading surrogate in hex escape");
                            return std::nullopt;
                        }
                        *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
                        fail("lone leading surrogate in hex escape");
                        return std::nullopt;
                    }
                    // A NUL ends a text in the C interfaces it would reach (the
                    // page's strings, crypt), so what is shown would not be
                    // what is stored.
                    if (*cp == 0) {
                        fail("escaped null character (\\u0000) found while parsing a string");
                        return std::nullopt;
                    }
                    append_utf8(out, static_cast<char32_t>(*cp));
                    break;
                }
                default:
                    fail("invalid escape");
                    return std::nullopt;
            }
        }
    }

    // On a grammar failure pos_ moves to the byte scan_number refused, so the location names it.
    // classify_number refuses only values too large for a double, which become "number out of
    // range".
    std::optional<Value> parse_number() {
        const NumberToken token = scan_number(text_, pos_);
        if (token.error) {
            pos_ = token.refused;
            fail(token.error);
            return std::nullopt;
        }
        const auto number = classify_number(text_.substr(pos_, token.end - pos_));
        pos_ = token.end;
        if (!number) {
            fail("number out of range");
            return std::nullopt;
        }
        switch (number->kind) {
            case Value::Kind::UInt: return Value(number->unsigned_number);
            case Value::Kind::Int: return Value(number->signed_number);
            default: return Value(number->floating);
        }
    }
};

// ASCII digits only; locale is not consulted.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Writes with no blanks, and members appear in the Object's own iteration order. NaN and
// infinities have no JSON form, so they are written as null. Strings go through quote, which also
// repairs bad UTF-8.
void write_to(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: out += "null"; break;
        case Value::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
        case Value::Kind::UInt: out += fmt::format("{}", value.as_uint()); break;
        case Value::Kind::Int: out += fmt::format("{}", value.as_int()); break;
        case Value::Kind::Float:
            if (std::isfinite(value.as_float())) out += format_float(value.as_float());
            else out += "null";
            break;
        case Value::Kind::String: out += quote(value.as_string()); break;
        case Value::Kind::Array: {
            out += '[';
            bool first = true;
            for (const auto& item : value.as_array()) {
                if (!first) out += ',';
                first = false;
                write_to(out, item);
            }
            out += ']';
            break;
        }
        case Value::Kind::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.as_object()) {
                if (!first) out += ',';
                first = false;
                out += quote(key);
                out += ':';
                write_to(out, item);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::optional<Value> parse(std::string_view text, ParseError* error) { return Parser(text).run(error); }

std::string write(const Value& value) {
    std::string out;
    write_to(out, value);
    return out;
}

// to_chars in scientific form gives the shortest digits that read back to the same double; they
// are then laid out in positional form for exponents -5 to 15. For example 1.5 becomes "1.5",
// 100.0 ("1e+02") becomes "100.0", 0.001 ("1e-03", point -2) becomes "0.001", and 0 becomes "0.0".
// Outside that range the exponent is written with an explicit sign: 1e20 gives "1e+20" and 1.25e-7
// gives "1.25e-7".
std::string format_float(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    // sci is "[-]d[.ddd]e±XX": rebuild it in plain positional form.
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    const auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    // from_chars for integers does not accept a leading '+', so it is stepped over here; a '-' is
    // left for from_chars to read.
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    std::string out = negative ? "-" : "";
    // Past these magnitudes plain digits would run to a string of zeros; zero
    // itself stays plain.
    const bool tiny_or_huge = value != 0.0 && (exponent < -5 || exponent >= 16);
    if (tiny_or_huge) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(exponent < 0 ? -exponent : exponent);
        return out;
    }
    // The decimal point sits after digit number (exponent + 1).
    const int point = exponent + 1;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // JSON text is UTF-8: a byte that starts no well-formed sequence goes
        // out as U+FFFD rather than making the whole reply unreadable.
        if (static_cast<unsigned char>(c) >= 0x80) {
            const auto point = decode_well_formed_utf8_at(text, at);
            if (!point) {
                out += replacement_character;
                continue;
            }
            out.append(text.substr(at, point->length));
            at += point->length - 1;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string escape_debug(std::string_view text) {
    std::string out;
    for (char c : replace_invalid_utf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (u < 0x20 || u == 0x7F) out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(u));
                else out += c;
        }
    }
    return out;
}

// Only scalar content is copied. Null, arrays and objects keep just their kind, which is all that
// describe uses for them.
FoundValue found(const Value& value) {
    FoundValue f;
    f.kind = value.kind();
    switch (f.kind) {
        case Value::Kind::Bool: f.boolean = value.as_bool(); break;
        case Value::Kind::UInt: f.unsigned_number = value.as_uint(); break;
        case Value::Kind::Int: f.signed_number = value.as_int(); break;
        case Value::Kind::Float: f.floating = value.as_float(); break;
        case Value::Kind::String: f.text = value.as_string(); break;
        default: break;
    }
    return f;
}

// Message wording for a value: integer `42`, string "a\"b", and floats through format_float, so
// 1e20 reads floating point `1e+20`. Arrays and objects are named sequence and map without their
// content.
std::string describe(const FoundValue& found) {
    switch (found.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return fmt::format("boolean `{}`", found.boolean);
        case Value::Kind::UInt: return fmt::format("integer `{}`", found.unsigned_number);
        case Value::Kind::Int: return fmt::format("integer `{}`", found.signed_number);
        case Value::Kind::Float: return fmt::format("floating point `{}`", format_float(found.floating));
        case Value::Kind::String: return fmt::format("string \"{}\"", escape_debug(found.text));
        case Value::Kind::Array: return "sequence";
        case Value::Kind::Object: return "map";
    }
    return {};
}

std::string describe(const Value& value) { return describe(found(value)); }

// Checks JSON number grammar only and converts nothing. On success, end is one past the last byte,
// and anything after it is left to the caller, so "12x" ends at 2. On failure, refused is the
// offending offset: "01" is refused at 1 as "invalid number". If the refusal is at the end of the
// text, as with "1." or "-", the message is the end-of-text one.
NumberToken scan_number(std::string_view text, std::size_t start) {
    std::size_t at = start;
    const auto refuse = [&](std::size_t refused) {
        NumberToken token;
        token.refused = refused;
        token.error = refused >= text.size() ? "EOF while parsing a value" : "invalid number";
        return token;
    };
    const auto digits = [&] {
        while (at < text.size() && is_digit(text[at])) ++at;
    };
    if (at < text.size() && text[at] == '-') ++at;
    if (at >= text.size() || !is_digit(text[at])) return refuse(at);
    if (text[at] == '0') {
        ++at;
        // One leading zero only.
        if (at < text.size() && is_digit(text[at])) return refuse(at);
    } else {
        digits();
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (at >= text.size() || !is_digit(text[at])) return refuse(at);
        digits();
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (at >= text.size() || !is_digit(text[at])) return refuse(at);
        digits();
    }
    NumberToken token;
    token.end = at;
    return token;
}

namespace {

// The power of ten of a literal's first significant digit, for a literal
// that from_chars found out of range: positive means too large, negative
// too small. The exponent is clamped, which keeps the sign right.
long long magnitude_of(std::string_view literal) {
    // The sign does not affect magnitude. The exponent part, if any, is read first and then cut
    // off, leaving only the digits.
    if (!literal.empty() && literal.front() == '-') literal.remove_prefix(1);
    const auto e = literal.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = literal.substr(e + 1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        // Clamping keeps a very long exponent such as 1e99999999999999999999 from overflowing. The
        // sign is applied after clamping, so both directions stay correct.
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
        literal = literal.substr(0, e);
    }
    const auto point = literal.find('.');
    const std::string_view whole = literal.substr(0, point);
    // With a nonzero integer part, the first digit's power is the digit count minus one:
    // "12345e308" gives 4+308 = 312. For "0.0001e-400" the zeros after the point give -4, and the
    // total is -404.
    if (whole != "0") return static_cast<long long>(whole.size()) - 1 + exponent;
    long long lead = -1;
    if (point != std::string_view::npos) {
        for (char c : literal.substr(point + 1)) {
            if (c != '0') break;
            --lead;
        }
    }
    return lead + exponent;
}

}  // namespace

// Literals without a point or exponent are tried as uint64 when non-negative and as int64 when
// negative. A literal that does not fit falls through to double: "18446744073709551616" becomes
// Float. "-0" is sent straight to double so it keeps its sign as -0.0.
std::optional<FoundValue> classify_number(std::string_view literal) {
    FoundValue number;
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    const bool negative = !literal.empty() && literal.front() == '-';
    const bool integral = std::ranges::none_of(literal, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
    if (integral && literal != "-0") {
        if (negative) {
            auto [ptr, ec] = std::from_chars(first, last, number.signed_number);
            if (ec == std::errc() && ptr == last) {
                number.kind = Value::Kind::Int;
                return number;
            }
        } else {
            auto [ptr, ec] = std::from_chars(first, last, number.unsigned_number);
            if (ec == std::errc() && ptr == last) {
                number.kind = Value::Kind::UInt;
                return number;
            }
        }
    }
    number.kind = Value::Kind::Float;
    auto [ptr, ec] = std::from_chars(first, last, number.floating);
    // Overflow and underflow both arrive here. Positive magnitude, as in "-1e400", is refused.
    // Otherwise the result becomes zero with the literal's sign, so "1e-400" gives 0.0 and
    // "-1e-400" gives -0.0.
    if (ec == std::errc::result_out_of_range || !std::isfinite(number.floating)) {
        if (magnitude_of(literal) > 0) return std::nullopt;
        number.floating = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return number;
}

}  // namespace shop::json
