// The one reader framework for JSON arguments. A record declares its fields
// once (key, member, presence) and gets both JSON forms from it: the object
// keyed by field name and the array of field values in declared order, with
// the exact refusal texts the window and the local network expect.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "domain/enums.hpp"
#include "domain/input_limits.hpp"
#include "json/value.hpp"

namespace shop::json {

template <typename T>
using ReadResult = std::expected<T, std::string>;

inline std::unexpected<std::string> read_error(std::string message) {
    return std::unexpected(std::move(message));
}

std::string invalid_type(const Value& found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view text, std::span<const std::string_view> allowed);

// The refusal of a secret field with the value's content replaced by ***.
std::optional<std::string> invalid_type_redacted(const Value& value, const std::string& message);

// The description of a value with its content hidden, for fields that hold a
// PIN, token or pairing code: "integer `***`", "string \"***\"".
std::string describe_redacted(const Value& value);

ReadResult<std::int64_t> read_i64(const Value& value);
ReadResult<std::uint16_t> read_u16(const Value& value);
ReadResult<double> read_f64(const Value& value);
ReadResult<bool> read_bool(const Value& value);
ReadResult<std::string> read_text(const Value& value);

// A text naming an enumeration value, or the unknown-variant refusal.
template <typename E>
ReadResult<E> variant_from_name(std::string_view text) {
    if (auto v = enum_from_text<E>(text)) return *v;
    return read_error(unknown_variant(text, enum_texts<E>()));
}

// The string form or the single-key object form ({"cash": null}).
template <typename E>
ReadResult<E> read_enum(const Value& value) {
    if (value.is_string()) return variant_from_name<E>(value.as_string());
    if (value.is_object()) {
        const auto& object = value.as_object();
        if (object.size() != 1) return read_error(invalid_value("map", "map with a single key"));
        auto variant = variant_from_name<E>(object.begin()->first);
        if (!variant) return variant;
        if (!object.begin()->second.is_null()) return read_error(invalid_type(object.begin()->second, "unit"));
        return variant;
    }
    return read_error(invalid_type(value, "string or map"));
}

ReadResult<MobileMoneySource> read_mobile_money_source(const Value& value);

template <typename R>
struct RecordSchema;  // specialised per record: name and fields()

template <typename R>
ReadResult<R> read_record(const Value& value);

namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {
    using inner = T;
};
template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {
    using element = T;
};
template <typename T, typename = void>
struct has_enum_texts : std::false_type {};
template <typename T>
struct has_enum_texts<T, std::void_t<decltype(EnumTexts<T>::texts)>> : std::true_type {};

}  // namespace detail

// Reads one value by the rule of its C++ type.
template <typename T>
ReadResult<T> read_as(const Value& value) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return read_i64(value);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return read_u16(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return read_f64(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_bool(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_text(value);
    } else if constexpr (std::is_same_v<T, MobileMoneySource>) {
        return read_mobile_money_source(value);
    } else if constexpr (detail::has_enum_texts<T>::value) {
        return read_enum<T>(value);
    } else if constexpr (detail::is_optional<T>::value) {
        using Inner = typename detail::is_optional<T>::inner;
        if (value.is_null()) return T{};
        auto inner = read_as<Inner>(value);
        if (!inner) return std::unexpected(inner.error());
        return T{std::move(*inner)};
    } else if constexpr (detail::is_vector<T>::value) {
        using Element = typename detail::is_vector<T>::element;
        if (!value.is_array()) return read_error(invalid_type(value, "a sequence"));
        T list;
        list.reserve(value.as_array().size());
        for (const auto& item : value.as_array()) {
            auto element = read_as<Element>(item);
            if (!element) return std::unexpected(element.error());
            list.push_back(std::move(*element));
        }
        return list;
    } else {
        return read_record<T>(value);
    }
}

// One declared field of a record.
template <typename R>
struct Field {
    std::string_view key;
    bool nullable = false;   // an absent key in the object form gives none
    bool defaulted = false;  // a missing value in either form takes the default
    std::function<std::optional<std::string>(R&, const Value&)> read;
    std::function<void(R&)> set_default;
};

template <typename R, typename M>
Field<R> field(std::string_view key, M R::*member, bool secret = false) {
    Field<R> f;
    f.key = key;
    f.nullable = detail::is_optional<M>::value;
    f.read = [member, secret](R& record, const Value& value) -> std::optional<std::string> {
        auto result = read_as<M>(value);
        if (!result) {
            if (secret) return invalid_type_redacted(value, result.error());
            return result.error();
        }
        record.*member = std::move(*result);
        return std::nullopt;
    };
    return f;
}

// A field that takes `fallback` when its value is missing.
template <typename R, typename M, typename D>
Field<R> field_or(std::string_view key, M R::*member, D fallback) {
    Field<R> f = field(key, member);
    f.defaulted = true;
    f.set_default = [member, fallback](R& record) { record.*member = M(fallback); };
    return f;
}

// ---- What a field's value must satisfy once read. A field declared with a
// rule refuses a value outside it under the field's own key, in both forms;
// a default is taken as it is.

struct TextLimit {
    std::size_t max_characters;
};

// Within low … high. A range whose low end is the lowest integer checks the
// high end only: the service refuses the low side in its own words.
struct NumberRange {
    std::int64_t low;
    std::int64_t high;
    std::string_view unit;
};

// A real calendar day, YYYY-MM-DD.
struct CalendarDateRule {};

inline constexpr TextLimit short_text{short_text_characters};
inline constexpr TextLimit long_text{long_text_characters};
inline constexpr NumberRange amount{0, max_amount_cents, " cents"};
inline constexpr NumberRange positive_amount{1, max_amount_cents, " cents"};
inline constexpr NumberRange amount_ceiling{std::numeric_limits<std::int64_t>::min(), max_amount_cents, " cents"};
inline constexpr NumberRange quantity{1, max_quantity, ""};
inline constexpr NumberRange quantity_ceiling{std::numeric_limits<std::int64_t>::min(), max_quantity, ""};
inline constexpr NumberRange signed_quantity{-max_quantity, max_quantity, ""};
inline constexpr NumberRange count{0, max_quantity, ""};
inline constexpr CalendarDateRule calendar_date{};

std::optional<std::string> check_rule(const TextLimit& rule, std::string_view key, const std::string& value);
std::optional<std::string> check_rule(const NumberRange& rule, std::string_view key, std::int64_t value);
std::optional<std::string> check_rule(const CalendarDateRule& rule, std::string_view key, const std::string& value);

template <typename Rule, typename T>
std::optional<std::string> check_rule(const Rule& rule, std::string_view key, const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return check_rule(rule, key, *value);
}

template <typename Rule, typename M>
concept RuleFor = requires(const Rule& rule, const M& value) {
    { check_rule(rule, std::string_view{}, value) } -> std::same_as<std::optional<std::string>>;
};

template <typename R, typename M, typename Rule>
    requires RuleFor<Rule, M>
Field<R> field(std::string_view key, M R::*member, Rule rule, bool secret = false) {
    Field<R> f = field(key, member, secret);
    f.read = [read = std::move(f.read), member, rule, key](R& record, const Value& value) {
        if (auto failure = read(record, value)) return failure;
        return check_rule(rule, key, record.*member);
    };
    return f;
}

template <typename R, typename M, typename D, typename Rule>
    requires RuleFor<Rule, M>
Field<R> field_or(std::string_view key, M R::*member, D fallback, Rule rule) {
    Field<R> f = field(key, member, rule);
    f.defaulted = true;
    f.set_default = [member, fallback](R& record) { record.*member = M(fallback); };
    return f;
}

template <typename R>
std::string struct_expectation() {
    return fmt::format("struct {}", RecordSchema<R>::name);
}

template <typename R>
std::string struct_length_expectation() {
    const auto count = RecordSchema<R>::fields().size();
    return fmt::format("struct {} with {} element{}", RecordSchema<R>::name, count, count == 1 ? "" : "s");
}

template <typename R>
ReadResult<R> read_record_object(const Object& object) {
    const auto& fields = RecordSchema<R>::fields();
    R record{};
    std::vector<bool> seen(fields.size(), false);
    // Keys arrive in ascending byte order; the first failing value ends the read.
    for (const auto& [key, value] : object) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != key) continue;
            if (seen[i]) return read_error(duplicate_field(key));
            seen[i] = true;
            if (auto failure = fields[i].read(record, value)) return read_error(std::move(*failure));
            break;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (seen[i]) continue;
        if (fields[i].defaulted) fields[i].set_default(record);
        else if (!fields[i].nullable) return read_error(missing_field(fields[i].key));
    }
    return record;
}

template <typename R>
ReadResult<R> read_record_array(const Array& items) {
    const auto& fields = RecordSchema<R>::fields();
    R record{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i >= items.size()) {
            if (fields[i].defaulted) {
                fields[i].set_default(record);
                continue;
            }
            return read_error(invalid_length(i, struct_length_expectation<R>()));
        }
        if (auto failure = fields[i].read(record, items[i])) return read_error(std::move(*failure));
    }
    if (items.size() > fields.size()) return read_error(invalid_length(items.size(), "fewer elements in array"));
    return record;
}

template <typename R>
ReadResult<R> read_record(const Value& value) {
    if (value.is_object()) return read_record_object<R>(value.as_object());
    if (value.is_array()) return read_record_array<R>(value.as_array());
    return read_error(invalid_type(value, struct_expectation<R>()));
}

// Arguments of a window command: one object of named arguments. Every failure
// is wrapped once as "invalid args `key` for command `name`: detail".
template <typename T>
ReadResult<T> read_argument(std::string_view command, std::string_view key, const Value& arguments) {
    const Value* found = arguments.find(key);
    std::string detail;
    if (!found) {
        detail = fmt::format("command {} missing required key {}", command, key);
    } else {
        auto result = read_as<T>(*found);
        if (result) return result;
        detail = std::move(result.error());
    }
    return read_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
}

}  // namespace shop::json
