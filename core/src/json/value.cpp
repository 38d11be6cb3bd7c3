#include "json/value.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "domain/text.hpp"

namespace shop::json {

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& object = as_object();
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &it->second;
}

namespace {

constexpr int max_depth = 128;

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
    char peek() const { return text_[pos_]; }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            fail("expected ident");
            return false;
        }
        pos_ += word.size();
        return true;
    }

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

    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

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
                    append_utf8(out, *cp);
                    break;
                }
                default:
                    fail("invalid escape");
                    return std::nullopt;
            }
        }
    }

    std::optional<Value> parse_number() {
        const std::size_t start = pos_;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++pos_;
        }
        if (at_end() || !(peek() >= '0' && peek() <= '9')) {
            fail("invalid number");
            return std::nullopt;
        }
        if (peek() == '0') {
            ++pos_;
            if (!at_end() && peek() >= '0' && peek() <= '9') {
                fail("invalid number");
                return std::nullopt;
            }
        } else {
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        bool is_float = false;
        if (!at_end() && peek() == '.') {
            is_float = true;
            ++pos_;
            if (at_end() || !(peek() >= '0' && peek() <= '9')) {
                fail("invalid number");
                return std::nullopt;
            }
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            is_float = true;
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (at_end() || !(peek() >= '0' && peek() <= '9')) {
                fail("invalid number");
                return std::nullopt;
            }
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        const std::string_view literal = text_.substr(start, pos_ - start);
        if (!is_float) {
            // "-0" has no signed-integer form distinct from 0: it stays floating point.
            if (negative && literal != "-0") {
                std::int64_t v = 0;
                auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), v);
                if (ec == std::errc() && ptr == literal.data() + literal.size()) return Value(v);
            } else if (!negative) {
                std::uint64_t v = 0;
                auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), v);
                if (ec == std::errc() && ptr == literal.data() + literal.size()) return Value(v);
            }
        }
        double d = 0;
        auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
        if (ec != std::errc() || ptr != literal.data() + literal.size() || !std::isfinite(d)) {
            fail("number out of range");
            return std::nullopt;
        }
        return Value(d);
    }
};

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
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    // The decimal point sits after digit number (exponent + 1).
    const int point = exponent + 1;
    std::string out = negative ? "-" : "";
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

std::string describe(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return fmt::format("boolean `{}`", value.as_bool());
        case Value::Kind::UInt: return fmt::format("integer `{}`", value.as_uint());
        case Value::Kind::Int: return fmt::format("integer `{}`", value.as_int());
        case Value::Kind::Float: return fmt::format("floating point `{}`", format_float(value.as_float()));
        case Value::Kind::String: return fmt::format("string \"{}\"", escape_debug(value.as_string()));
        case Value::Kind::Array: return "sequence";
        case Value::Kind::Object: return "map";
    }
    return {};
}

}  // namespace shop::json
