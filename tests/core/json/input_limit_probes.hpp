// Values at and just past every input limit, by the kind of limit a field is
// declared with, and the refusal each must give under the field's key. The
// reader tests run them against every declared field; the hostile-client test
// of the command channel posts the refused ones to every command.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "json/value.hpp"

namespace shop::testing {

// Each kind selects one probe set in probes(). The two Ceiling kinds are probed only on their high
// side. A value below their range is expected to read here and be refused later by the service.
enum class Limit {
    ShortText,        // at most 200 characters
    LongText,         // at most 2,000 characters
    Amount,           // 0 … 10^14 cents
    PositiveAmount,   // 1 … 10^14 cents
    AmountCeiling,    // at most 10^14 cents; the service refuses the low side
    Quantity,         // 1 … 10^9
    QuantityCeiling,  // at most 10^9; the service refuses the low side
    SignedQuantity,   // -10^9 … 10^9
    Count,            // 0 … 10^9
    Date,             // YYYY-MM-DD, a real calendar day
    DateOrTimestamp,  // a date, or an RFC 3339 moment
    Timestamp,        // an RFC 3339 moment
};

// A value to place under one field of an otherwise valid record. The refusal holds the literal
// placeholder {key}, which refusal_for swaps for the field's own key. This lets one probe set
// serve every field of the same kind.
struct Probe {
    std::string name;
    json::Value value;
    // Empty when the value must read; else the refusal with {key} for the field.
    std::string refusal;
};

// Builds `times` copies of `piece`, reserving the full size first. For example, repeated("x", 1 <<
// 20) returns 1,048,576 bytes, the megabyte probe.
inline std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// 10^14 cents and 10^9 units. They are far enough from the int64 ends that high + 1 and -max_qty -
// 1 in range_probes cannot overflow.
inline constexpr std::int64_t max_cents = 100'000'000'000'000;
inline constexpr std::int64_t max_qty = 1'000'000'000;

// The doubled braces leave a literal {key} in the result. For example, invalid_date("x") returns
// "invalid date `x` for {key}", ready for refusal_for.
inline std::string invalid_date(std::string_view shown) { return fmt::format("invalid date `{}` for {{key}}", shown); }

// The limit counts characters, not bytes. With a limit of 200, 200 four-byte characters (800
// bytes) must read, while 201 one-byte 'a's (201 bytes) must be refused.
inline std::vector<Probe> text_probes(std::size_t limit) {
    const std::string too_long = fmt::format("{{key}} is too long (at most {} characters)", limit);
    return {
        {"at the limit in two-byte characters", repeated("\xC3\xA9", limit), ""},
        {"at the limit in four-byte characters", repeated("\xF0\x9F\x98\x80", limit), ""},
        {"one character past the limit", repeated("a", limit + 1), too_long},
        {"one four-byte character past the limit", repeated("\xF0\x9F\x98\x80", limit + 1), too_long},
        {"a megabyte", repeated("x", 1 << 20), too_long},
    };
}

// The unit is appended straight after `high` with no blank of its own, so callers pass " cents"
// with a leading space. For example, (1, max_cents, " cents") gives "{key} must be between 1 and
// 100000000000000 cents". The int64 extremes check that a huge value is refused by the range and
// not by some other path.
inline std::vector<Probe> range_probes(std::int64_t low, std::int64_t high, std::string_view unit) {
    const std::string refusal = fmt::format("{{key}} must be between {} and {}{}", low, high, unit);
    return {
        {"lowest", low, ""},
        {"highest", high, ""},
        {"one below", low - 1, refusal},
        {"one above", high + 1, refusal},
        {"lowest integer", std::numeric_limits<std::int64_t>::min(), refusal},
        {"highest integer", std::numeric_limits<std::int64_t>::max(), refusal},
    };
}

// Only the upper bound is probed. No low or negative value appears, because the reader takes those
// and the service refuses them.
inline std::vector<Probe> ceiling_probes(std::int64_t high, std::string_view unit) {
    const std::string refusal = fmt::format("{{key}} must be at most {}{}", high, unit);
    return {
        {"highest", high, ""},
        {"one above", high + 1, refusal},
        {"highest integer", std::numeric_limits<std::int64_t>::max(), refusal},
    };
}

// The leap-year rule is probed from both sides: 2000 (divisible by 400) has February 29th, 1900
// does not. The refusal echoes the value. Values up to 24 characters appear whole. The megabyte of
// digits appears cut to its first 24 characters followed by a fixed closing byte sequence.
inline std::vector<Probe> date_probes() {
    return {
        {"leap day", "2024-02-29", ""},
        {"leap day of a year divisible by 400", "2000-02-29", ""},
        {"last day of the year", "2023-12-31", ""},
        {"empty", "", invalid_date("")},
        {"words", "not-a-date", invalid_date("not-a-date")},
        {"month 13 day 45", "2024-13-45", invalid_date("2024-13-45")},
        {"February 30th", "2024-02-30", invalid_date("2024-02-30")},
        {"leap day of a common year", "2023-02-29", invalid_date("2023-02-29")},
        {"leap day of a century year", "1900-02-29", invalid_date("1900-02-29")},
        {"April 31st", "2024-04-31", invalid_date("2024-04-31")},
        {"month 0", "2024-00-10", invalid_date("2024-00-10")},
        {"day 0", "2024-01-00", invalid_date("2024-01-00")},
        {"digits left out", "2024-1-5", invalid_date("2024-1-5")},
        {"slashes", "2024/01/05", invalid_date("2024/01/05")},
        {"a time as well", "2024-01-05T10:00:00Z", invalid_date("2024-01-05T10:00:00Z")},
        {"white space", " 2024-01-05", invalid_date(" 2024-01-05")},
        {"a year of eight digits", "99999999-01-01", invalid_date("99999999-01-01")},
        {"a megabyte", repeated("2", 1 << 20), invalid_date("222222222222222222222222\xE2\x80\xA6")},
    };
}

// Leap second 60 is accepted while 61 is refused. A lower-case 't' and 'z' are accepted. The
// offset needs its colon. The fraction takes one to nine digits, so "10:00:00." and ten digits are
// both refused. Values longer than 24 characters are shown cut, just as for dates. For example,
// the 31-character ten-digit value appears as its first 24 characters "2024-05-05T10:00:00.1234"
// plus the marker.
inline std::vector<Probe> timestamp_probes() {
    return {
        {"UTC", "2024-05-05T10:00:00Z", ""},
        {"lower case letters", "2024-05-05t10:00:00z", ""},
        {"fraction and offset", "2024-02-29T23:59:59.123456789+03:00", ""},
        {"negative offset", "2024-05-05T10:00:00-05:30", ""},
        {"leap second", "2016-12-31T23:59:60Z", ""},
        {"empty", "", invalid_date("")},
        {"words", "not-a-date", invalid_date("not-a-date")},
        {"a date only", "2024-05-05", invalid_date("2024-05-05")},
        {"no offset", "2024-05-05T10:00:00", invalid_date("2024-05-05T10:00:00")},
        {"hour 24", "2024-05-05T24:00:00Z", invalid_date("2024-05-05T24:00:00Z")},
        {"minute 60", "2024-05-05T10:60:00Z", invalid_date("2024-05-05T10:60:00Z")},
        {"second 61", "2024-05-05T10:00:61Z", invalid_date("2024-05-05T10:00:61Z")},
        {"February 30th", "2024-02-30T10:00:00Z", invalid_date("2024-02-30T10:00:00Z")},
        {"month 13", "2024-13-05T10:00:00Z", invalid_date("2024-13-05T10:00:00Z")},
        {"empty fraction", "2024-05-05T10:00:00.Z", invalid_date("2024-05-05T10:00:00.Z")},
        {"ten fraction digits", "2024-05-05T10:00:00.1234567890Z", invalid_date("2024-05-05T10:00:00.1234\xE2\x80\xA6")},
        {"offset hour 24", "2024-05-05T10:00:00+24:00", invalid_date("2024-05-05T10:00:00+24:0\xE2\x80\xA6")},
        {"offset without colon", "2024-05-05T10:00:00+0300", invalid_date("2024-05-05T10:00:00+0300")},
        {"space for T", "2024-05-05 10:00:00Z", invalid_date("2024-05-05 10:00:00Z")},
        {"a year of eight digits", "99999999-01-01T10:00:00Z", invalid_date("99999999-01-01T10:00:00Z")},
        {"a megabyte", repeated("9", 1 << 20), invalid_date("999999999999999999999999\xE2\x80\xA6")},
    };
}

// DateOrTimestamp joins both sets but drops one probe from each. "a time as well" expects a
// date-only field to refuse a full moment, and "a date only" expects a moment field to refuse a
// bare date. A field that takes both forms must read both. An enum value outside the switch yields
// no probes.
inline std::vector<Probe> probes(Limit limit) {
    switch (limit) {
        case Limit::ShortText: return text_probes(200);
        case Limit::LongText: return text_probes(2000);
        case Limit::Amount: return range_probes(0, max_cents, " cents");
        case Limit::PositiveAmount: return range_probes(1, max_cents, " cents");
        case Limit::AmountCeiling: return ceiling_probes(max_cents, " cents");
        case Limit::Quantity: return range_probes(1, max_qty, "");
        case Limit::QuantityCeiling: return ceiling_probes(max_qty, "");
        case Limit::SignedQuantity: return range_probes(-max_qty, max_qty, "");
        case Limit::Count: return range_probes(0, max_qty, "");
        case Limit::Date: return date_probes();
        case Limit::DateOrTimestamp: {
            std::vector<Probe> both;
            for (auto& probe : date_probes()) {
                if (probe.name != "a time as well") both.push_back(std::move(probe));
            }
            for (auto& probe : timestamp_probes()) {
                if (probe.name != "a date only") both.push_back(std::move(probe));
            }
            return both;
        }
        case Limit::Timestamp: return timestamp_probes();
    }
    return {};
}

// The value at `path` (key, or key.index.key inside a list) of a record.
inline json::Value& at_path(json::Value& root, std::string_view path) {
    // Walks the dotted path one segment at a time. A segment is taken as an array index when the
    // current value is an array, and as an object key otherwise. For example, "items.0.qty" goes
    // from key items to element 0 (parsed with std::stoul) to key qty.
    json::Value* here = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const std::string part(path.substr(0, dot));
        // When no dot remains, the path becomes empty and the loop ends after this segment.
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (here->is_array()) here = &here->as_array().at(std::stoul(part));
        else here = &here->as_object()[part];
    }
    return *here;
}

// Returns the text after the last dot, for example "items.0.qty" gives "qty". A path with no dot
// is returned whole. Refusals name only this innermost key.
inline std::string last_key(std::string_view path) {
    const auto dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

// The refusal as the reader gives it for `key`.
inline std::string refusal_for(const Probe& probe, std::string_view key) {
    // Replaces every "{key}" (five characters) with the field's key. An empty refusal stays empty,
    // which callers read as "the value must read".
    std::string text = probe.refusal;
    for (auto at = text.find("{key}"); at != std::string::npos; at = text.find("{key}")) text.replace(at, 5, key);
    return text;
}

}  // namespace shop::testing
