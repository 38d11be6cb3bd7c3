// The bounds every value from outside is held to before anything keeps it: how
// long a text may be, the range of an amount or a quantity, and what a date or
// a moment must look like. The readers apply them to each declared field; a
// service applies them to the few arguments that arrive without a record.
// Each check gives its refusal text, or none when the value is within bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/error.hpp"
#include "domain/money.hpp"

namespace shop {

// Names, SKUs, phone numbers, references and labels.
inline constexpr std::size_t short_text_characters = 200;
// Memos, reasons, descriptions and addresses.
inline constexpr std::size_t long_text_characters = 2'000;

// "{field} is too long (at most {n} characters)". Characters are code points;
// a text of more bytes than that many code points could take is too long
// whatever its bytes are.
std::optional<std::string> text_length_refusal(std::string_view field, std::string_view text,
                                               std::size_t max_characters);

// "{field} must be between {low} and {high}{unit}", unit " cents" or empty.
std::optional<std::string> range_refusal(std::string_view field, std::int64_t value, std::int64_t low,
                                         std::int64_t high, std::string_view unit);

// A real calendar day written YYYY-MM-DD (February 29th only in a leap year).
bool is_calendar_date(std::string_view text);

// An RFC 3339 date-time: a calendar date, "T", HH:MM:SS with an optional
// fraction of one to nine digits, and "Z" or an offset ±HH:MM.
bool is_rfc3339_timestamp(std::string_view text);

// "invalid date `{prefix}` for {field}".
std::optional<std::string> date_refusal(std::string_view field, std::string_view text);
// An RFC 3339 moment, refused as "invalid date `{prefix}` for {field}".
std::optional<std::string> timestamp_refusal(std::string_view field, std::string_view text);
// A bound that may be either: a bare date takes in the whole day.
std::optional<std::string> date_or_timestamp_refusal(std::string_view field, std::string_view text);

// A refused value as a message may show it: at most a few characters, every
// malformed byte and control character replaced by U+FFFD, and "…" when cut.
std::string echo_prefix(std::string_view text);

// The same refusals as the services return them.
Result<void> as_invalid_input(std::optional<std::string> refusal);

}  // namespace shop
