// The one reader framework for JSON arguments. A record declares its fields
// once (key, member, presence) and gets both JSON forms from it: the object
// keyed by field name and the array of field values in declared order, with
// the exact refusal texts the window and the local network expect. The same
// declaration drives two walks: over a parsed value for the window's
// arguments, and over the raw text (TextReader) for the local network's
// bodies, in document order and with positions.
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
#include "json/text_reader.hpp"
#include "json/value.hpp"

namespace shop::json {

template <typename T>
using ReadResult = std::expected<T, std::string>;

inline std::unexpected<std::string> read_error(std::string message) {
    return std::unexpected(std::move(message));
}

std::string invalid_type(const FoundValue& found, std::string_view expected);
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
std::string describe_redacted(const FoundValue& found);
std::string describe_redacted(const Value& value);

// A refusal that named `found` with its content hidden in the message.
std::string redacted(const FoundValue& found, std::string message);

// Passed after a field's member to mark a PIN, token or pairing code.
inline constexpr bool secret = true;

// The rules of each value type, over a value however it was found.
ReadResult<std::int64_t> read_i64(const FoundValue& value);
ReadResult<std::uint16_t> read_u16(const FoundValue& value);
ReadResult<double> read_f64(const FoundValue& value);
ReadResult<bool> read_bool(const FoundValue& value);
ReadResult<std::string> read_text(const FoundValue& value);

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

// Declares a record's schema inside namespace shop::json: the name its
// refusals give ("struct {Name}", "struct {Name} with 3 elements") and its
// fields, defined once with SHOP_RECORD_FIELDS in a source file.
#define SHOP_RECORD_SCHEMA(Record, Name)                   \
    template <>                                            \
    struct RecordSchema<Record> {                          \
        static constexpr std::string_view name = Name;     \
        static const std::vector<Field<Record>>& fields(); \
    };

// The fields in declared order (the array form's positions); `R` names the
// record inside the list.
#define SHOP_RECORD_FIELDS(Record, ...)                                 \
    const std::vector<Field<Record>>& RecordSchema<Record>::fields() { \
        using R = Record;                                               \
        static const std::vector<Field<R>> list{__VA_ARGS__};           \
        return list;                                                    \
    }

template <typename R>
ReadResult<R> read_record(const Value& value);

// A record in either form at the reader's position, into `record`.
template <typename R>
bool read_record_from_text(TextReader& in, R& record);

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

// Reads one value from the text by the rule of its C++ type, the same rule
// as read_as: what differs is only the walk (and the enumerations' and the
// mobile-money source's forms, which the local network reads its own way).
template <typename T>
bool read_from_text(TextReader& in, T& out) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return in.read_i64(out);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return in.read_u16(out);
    } else if constexpr (std::is_same_v<T, double>) {
        return in.read_f64(out);
    } else if constexpr (std::is_same_v<T, bool>) {
        return in.read_bool(out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return in.read_text(out);
    } else if constexpr (std::is_same_v<T, MobileMoneySource>) {
        return in.read_mobile_money_source(out);
    } else if constexpr (detail::has_enum_texts<T>::value) {
        std::size_t index = 0;
        if (!in.read_variant(enum_texts<T>(), index)) return false;
        out = static_cast<T>(index);
        return true;
    } else if constexpr (detail::is_optional<T>::value) {
        bool is_null = false;
        if (!in.read_null(is_null)) return false;
        if (is_null) {
            out.reset();
            return true;
        }
        return read_from_text(in, out.emplace());
    } else if constexpr (detail::is_vector<T>::value) {
        if (in.peek() != '[') return in.fail_invalid_type("a sequence");
        if (!in.enter()) return false;
        out.clear();
        for (bool first = true;; first = false) {
            const auto next = in.next_element(first);
            if (next == TextReader::Next::Failed) return false;
            if (next == TextReader::Next::End) break;
            if (!read_from_text(in, out.emplace_back())) return false;
        }
        in.close_array();
        in.leave();
        return true;
    } else {
        return read_record_from_text(in, out);
    }
}

// One declared field of a record.
template <typename R>
struct Field {
    std::string_view key;
    std::string_view alias;  // a second key that fills the same field
    bool nullable = false;   // an absent key in the object form gives none
    bool defaulted = false;  // a missing value in either form takes the default
    std::function<std::optional<std::string>(R&, const Value&)> read;
    std::function<bool(R&, TextReader&)> read_text;
    std::function<void(R&)> set_default;

    bool named(std::string_view name) const { return name == key || (!alias.empty() && name == alias); }

    // The same field, reached by `second` as well; a refusal names `key`.
    Field with_alias(std::string_view second) const {
        Field f = *this;
        f.alias = second;
        return f;
    }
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
    f.read_text = [member, secret](R& record, TextReader& in) {
        const TextReader::Redaction redaction(in, secret);
        return read_from_text(in, record.*member);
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

// A moment in RFC 3339, with its date a real calendar day.
struct TimestampRule {};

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
inline constexpr TimestampRule rfc3339_time{};

std::optional<std::string> check_rule(const TextLimit& rule, std::string_view key, const std::string& value);
std::optional<std::string> check_rule(const NumberRange& rule, std::string_view key, std::int64_t value);
std::optional<std::string> check_rule(const CalendarDateRule& rule, std::string_view key, const std::string& value);
std::optional<std::string> check_rule(const TimestampRule& rule, std::string_view key, const std::string& value);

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
    f.read_text = [read = std::move(f.read_text), member, rule, key](R& record, TextReader& in) {
        if (!read(record, in)) return false;
        if (auto failure = check_rule(rule, key, record.*member)) return in.fail_here(std::move(*failure));
        return true;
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
            if (!fields[i].named(key)) continue;
            if (seen[i]) return read_error(duplicate_field(fields[i].key));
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

namespace detail {

// Which fields an object has filled; no allocation for a record of up to 64.
class FieldsSeen {
public:
    explicit FieldsSeen(std::size_t count) {
        if (count > 64) more_.resize(count);
    }
    bool test(std::size_t i) const { return more_.empty() ? ((bits_ >> i) & 1U) != 0 : more_[i]; }
    void set(std::size_t i) {
        if (more_.empty()) bits_ |= std::uint64_t{1} << i;
        else more_[i] = true;
    }

private:
    std::uint64_t bits_ = 0;
    std::vector<bool> more_;
};

}  // namespace detail

// The keys in the order written: a known key twice is refused before its
// value, an unknown one is passed over, and the missing fields are named in
// declared order once the object has closed.
template <typename R>
bool read_record_from_text(TextReader& in, R& record) {
    const auto& fields = RecordSchema<R>::fields();
    const int c = in.peek();
    if (c == '{') {
        if (!in.enter()) return false;
        detail::FieldsSeen seen(fields.size());
        bool first = true;
        for (;;) {
            std::string_view key;
            const auto next = in.next_key(first, key);
            if (next == TextReader::Next::Failed) return false;
            if (next == TextReader::Next::End) break;
            std::size_t i = 0;
            while (i < fields.size() && !fields[i].named(key)) ++i;
            if (i == fields.size()) {
                if (!in.colon() || !in.skip_value()) return false;
                continue;
            }
            if (seen.test(i)) return in.refuse_duplicate(fields[i].key);
            seen.set(i);
            if (!in.colon() || !fields[i].read_text(record, in)) return false;
        }
        in.close_object();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (seen.test(i)) continue;
            if (fields[i].defaulted) fields[i].set_default(record);
            else if (!fields[i].nullable) return in.fail_here(missing_field(fields[i].key));
        }
        in.leave();
        return true;
    }
    if (c == '[') {
        if (!in.enter()) return false;
        std::size_t i = 0;
        for (; i < fields.size(); ++i) {
            const auto next = in.next_element(i == 0);
            if (next == TextReader::Next::Failed) return false;
            if (next == TextReader::Next::End) break;
            if (!fields[i].read_text(record, in)) return false;
        }
        if (i == fields.size()) {
            if (!in.end_of_fields()) return false;
        } else {
            in.close_array();
            // Only fields with a default may be left off the end.
            for (; i < fields.size(); ++i) {
                if (!fields[i].defaulted) return in.fail_here(invalid_length(i, struct_length_expectation<R>()));
                fields[i].set_default(record);
            }
        }
        in.leave();
        return true;
    }
    return in.fail_invalid_type(struct_expectation<R>());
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
