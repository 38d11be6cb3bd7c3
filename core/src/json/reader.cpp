/*
 * Builds the refusal texts that the record readers return, and reads scalars, enumerations and the
 * mobile-money source from parsed values. The message builders fix the wording. The FoundValue
 * readers hold each type's rule, and the Value overloads pass through found(), except read_text,
 * which reads the string directly. redacted rewrites a finished message so that a secret field's
 * content shows as ***. check_rule applies a field's bound once its value is read and returns the
 * refusal, or none.
 */
#include "json/reader.hpp"

#include <limits>

#include "domain/text.hpp"

namespace shop::json {

std::string invalid_type(const FoundValue& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_type(const Value& found, std::string_view expected) {
    return invalid_type(json::found(found), expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// The allowed texts follow the count: none gives "there are no variants", one gives "`a`", two
// give "`a` or `b`", and three or more give "one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view text, std::span<const std::string_view> allowed) {
    std::string list;
    if (allowed.empty()) {
        list = "there are no variants";
    } else if (allowed.size() == 1) {
        list = fmt::format("`{}`", allowed[0]);
    } else if (allowed.size() == 2) {
        list = fmt::format("`{}` or `{}`", allowed[0], allowed[1]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            if (i) list += ", ";
            list += fmt::format("`{}`", allowed[i]);
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", replace_invalid_utf8(text), list);
}

// Keeps the value's kind and hides only its content; null, sequence and map carry no content and
// are named bare.
std::string describe_redacted(const FoundValue& found) {
    switch (found.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "boolean `***`";
        case Value::Kind::UInt:
        case Value::Kind::Int: return "integer `***`";
        case Value::Kind::Float: return "floating point `***`";
        case Value::Kind::String: return "string \"***\"";
        case Value::Kind::Array: return "sequence";
        case Value::Kind::Object: return "map";
    }
    return {};
}

std::string describe_redacted(const Value& value) { return describe_redacted(found(value)); }

// Tries three rewrites in turn and returns after the first that applies; a message none of them
// matches comes back as it was.
std::string redacted(const FoundValue& found, std::string message) {
    // An enumeration names the text it did not know, whichever form carried it.
    constexpr std::string_view variant = "unknown variant `";
    // The unknown text lies between the opening backtick and the last "`, expected ", so "unknown
    // variant `1234`, expected `cash` or `card`" becomes "unknown variant `***`, expected `cash`
    // or `card`"; the end >= size test keeps the span from going negative.
    if (message.starts_with(variant)) {
        auto end = message.rfind("`, expected ");
        if (end == std::string::npos) end = message.rfind("`, there are no variants");
        if (end != std::string::npos && end >= variant.size()) {
            message.replace(variant.size(), end - variant.size(), "***");
        }
        return message;
    }
    // Catches a message that holds the value's full description, as invalid_type or invalid_value
    // write it, and swaps in the redacted description of the same kind.
    const std::string plain = describe(found);
    if (auto pos = message.find(plain); pos != std::string::npos) {
        message.replace(pos, plain.size(), describe_redacted(found));
        return message;
    }
    // A value inside the one found (the unit of {"owner": 5}): whatever it
    // names between backticks or quotes before ", expected" is hidden too.
    for (const std::string_view kind : {"invalid type: ", "invalid value: "}) {
        if (!message.starts_with(kind)) continue;
        const auto end = message.find(", expected ", kind.size());
        if (end == std::string::npos) break;
        // Backticks are tried before double quotes; the first quote after the prefix must fall
        // before ", expected ", and everything up to the last such quote before it is hidden.
        for (const char quote : {'`', '"'}) {
            const auto open = message.find(quote, kind.size());
            const auto close = open == std::string::npos || open >= end ? std::string::npos : message.rfind(quote, end);
            if (close == std::string::npos || close <= open) continue;
            message.replace(open + 1, close - open - 1, "***");
            return message;
        }
    }
    return message;
}

std::optional<std::string> invalid_type_redacted(const Value& value, const std::string& message) {
    return redacted(found(value), message);
}

ReadResult<std::int64_t> read_i64(const FoundValue& value) {
    if (value.kind == Value::Kind::Int) return value.signed_number;
    if (value.kind == Value::Kind::UInt) {
        // An integer above i64's largest, such as 9223372036854775808, has the right type but is
        // out of range, so it is refused as a value.
        if (value.unsigned_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return read_error(invalid_value(describe(value), "i64"));
        }
        return static_cast<std::int64_t>(value.unsigned_number);
    }
    return read_error(invalid_type(value, "i64"));
}

ReadResult<std::uint16_t> read_u16(const FoundValue& value) {
    if (value.kind == Value::Kind::UInt) {
        if (value.unsigned_number > std::numeric_limits<std::uint16_t>::max()) {
            return read_error(invalid_value(describe(value), "u16"));
        }
        return static_cast<std::uint16_t>(value.unsigned_number);
    }
    // A negative integer is refused as a value rather than as a type, the same as one above 65535.
    if (value.kind == Value::Kind::Int) return read_error(invalid_value(describe(value), "u16"));
    return read_error(invalid_type(value, "u16"));
}

ReadResult<double> read_f64(const FoundValue& value) {
    if (value.kind == Value::Kind::Float) return value.floating;
    if (value.kind == Value::Kind::UInt) return static_cast<double>(value.unsigned_number);
    if (value.kind == Value::Kind::Int) return static_cast<double>(value.signed_number);
    return read_error(invalid_type(value, "f64"));
}

ReadResult<bool> read_bool(const FoundValue& value) {
    if (value.kind == Value::Kind::Bool) return value.boolean;
    return read_error(invalid_type(value, "a boolean"));
}

ReadResult<std::string> read_text(const FoundValue& value) {
    if (value.kind == Value::Kind::String) return std::string(value.text);
    return read_error(invalid_type(value, "a string"));
}

ReadResult<std::int64_t> read_i64(const Value& value) { return read_i64(found(value)); }
ReadResult<std::uint16_t> read_u16(const Value& value) { return read_u16(found(value)); }
ReadResult<double> read_f64(const Value& value) { return read_f64(found(value)); }
ReadResult<bool> read_bool(const Value& value) { return read_bool(found(value)); }

ReadResult<std::string> read_text(const Value& value) {
    if (value.is_string()) return value.as_string();
    return read_error(invalid_type(value, "a string"));
}

std::optional<std::string> check_rule(const TextLimit& rule, std::string_view key, const std::string& value) {
    return text_length_refusal(key, value, rule.max_characters);
}

std::optional<std::string> check_rule(const NumberRange& rule, std::string_view key, std::int64_t value) {
    // A low end equal to the lowest i64 means no low bound: only the high end is checked. With
    // amount_ceiling, -5 passes and anything above max_amount_cents gives "<key> must be at most
    // <high> cents".
    if (rule.low == std::numeric_limits<std::int64_t>::min()) {
        if (value <= rule.high) return std::nullopt;
        return fmt::format("{} must be at most {}{}", key, rule.high, rule.unit);
    }
    return range_refusal(key, value, rule.low, rule.high, rule.unit);
}

std::optional<std::string> check_rule(const CalendarDateRule&, std::string_view key, const std::string& value) {
    return date_refusal(key, value);
}

std::optional<std::string> check_rule(const TimestampRule&, std::string_view key, const std::string& value) {
    return timestamp_refusal(key, value);
}

ReadResult<MobileMoneySource> read_mobile_money_source(const Value& value) {
    constexpr std::string_view tagged = "adjacently tagged enum MobileMoneySource";
    if (value.is_object()) {
        const Value* type = value.find("type");
        const Value* id = value.find("id");
        // "type" is read in full before "id" is looked up, so a bad type is reported even when
        // "id" is missing; other keys are not examined.
        if (!type) return read_error(missing_field("type"));
        auto kind = read_enum<MobileMoneySourceKind>(*type);
        if (!kind) return std::unexpected(kind.error());
        if (!id) return read_error(missing_field("id"));
        auto number = read_i64(*id);
        if (!number) return std::unexpected(number.error());
        return MobileMoneySource{*kind, *number};
    }
    if (value.is_array()) {
        const auto& items = value.as_array();
        // Length is checked only as each element is needed: an empty array reports length 0, a
        // lone kind reports 1, and more than two reports the real size once both elements have
        // been read.
        if (items.empty()) return read_error(invalid_length(0, tagged));
        // Here the kind must be a bare string; the single-key object form that read_enum accepts
        // is refused.
        if (!items[0].is_string()) return read_error(invalid_type(items[0], "variant identifier"));
        auto kind = variant_from_name<MobileMoneySourceKind>(items[0].as_string());
        if (!kind) return std::unexpected(kind.error());
        if (items.size() < 2) return read_error(invalid_length(1, tagged));
        auto number = read_i64(items[1]);
        if (!number) return std::unexpected(number.error());
        if (items.size() > 2) return read_error(invalid_length(items.size(), "fewer elements in array"));
        return MobileMoneySource{*kind, *number};
    }
    return read_error(invalid_type(value, tagged));
}

}  // namespace shop::json
