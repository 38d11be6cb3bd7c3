// The walk over a JSON text behind TextReader. Each refusal is placed as the
// body readers' callers are told: just after the byte refused, at the end of
// the text when it stops short, and at the opening bracket of an array or an
// object that is the wrong kind of value.
#include "json/text_reader.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "json/reader.hpp"

namespace shop::json {

namespace {

// The expected-type phrase for a mobile-money source that is neither an array nor an object, and
// the phrase in the length refusals of its array form.
constexpr std::string_view source_expectation = "adjacently tagged enum MobileMoneySource";

// The value 0 to 15 of a hex digit of either case, or -1 for any other byte; for example 'B' gives
// 11. read_hex4 judges the -1 through its own flag.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the int that peek returns, so the end-of-text mark is compared like any byte; a JSON
// number can only start with a minus or a digit.
bool begins_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// One in each of the eight bytes, so multiplying a byte by it repeats that byte across a word:
// every_byte * '"' is eight double quotes.
constexpr std::uint64_t every_byte = 0x0101010101010101;
// The top bit of each of the eight bytes.
constexpr std::uint64_t high_bits = 0x8080808080808080;

// Whether a word of eight bytes holds a byte below `limit` (at most 128).
constexpr std::uint64_t has_byte_below(std::uint64_t word, std::uint64_t limit) {
    // Subtracting `limit` from each byte borrows into the top bit of a byte under `limit`, and
    // `~word` drops bytes whose top bit was already set. That is why `limit` must be at most 128,
    // and why UTF-8 bytes of 0x80 and up never count. Only the result as a whole is used, never
    // which byte it marks.
    return (word - every_byte * limit) & ~word & high_bits;
}

// Whether it holds a double quote, a backslash or a control byte: what ends
// a string's plain run. A word that seems to is only read byte by byte.
bool ends_plain_run(std::uint64_t word) {
    // XOR with a repeated quote or backslash turns exactly those bytes into zero, which "below 1"
    // then finds. "Below 0x20" finds the control bytes. A word of plain ASCII or UTF-8 text
    // passes, so the string loops can step over it whole.
    return (has_byte_below(word, 0x20) | has_byte_below(word ^ (every_byte * '"'), 1) |
            has_byte_below(word ^ (every_byte * '\\'), 1)) != 0;
}

}  // namespace

// The line is one plus the newlines before the refusal's offset. The column counts bytes after the
// last newline, so it is a byte count, not a character count. For "{\n  x" refused at offset 5,
// the line is 2 and the column is 5 - 1 - 1 = 3: the 'x' itself, since the offset lies just past
// the refused byte.
TextReader::Position TextReader::error_position() const {
    const std::string_view before = text_.substr(0, error_offset_);
    const auto last_feed = before.rfind('\n');
    Position position;
    position.line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    position.column = last_feed == std::string_view::npos ? before.size() : before.size() - last_feed - 1;
    return position;
}

// The same "at line L column C" wording that read_terminal_config_text gives for a syntax error.
std::string TextReader::error_text() const {
    const Position position = error_position();
    return fmt::format("{} at line {} column {}", message_, position.line, position.column);
}

// Only the first failure is kept. The calls made while callers unwind after it change neither the
// message nor the place. The offset is clamped to the text's size, so a refusal after the last
// byte stays in range. It always returns false, so callers can write `return fail_...`.
bool TextReader::fail_at(std::size_t offset, std::string message) {
    if (!failed_) {
        failed_ = true;
        message_ = std::move(message);
        error_offset_ = std::min(offset, text_.size());
    }
    return false;
}

// One past pos_, so the column names the refused byte itself.
bool TextReader::fail_after(std::string message) { return fail_at(pos_ + 1, std::move(message)); }

bool TextReader::fail_at_end(std::string message) { return fail_at(text_.size(), std::move(message)); }

// A whole body has been read; anything but the end of the text is refused just after its first
// byte.
bool TextReader::finish() {
    if (peek() == end_of_text) return true;
    return fail_after("trailing characters");
}

// The nesting allowance is counted down before the bracket is stepped over. When it reaches zero,
// the refusal falls just after that bracket. Each successful close in this file calls leave() to
// give the level back.
bool TextReader::enter() {
    if (--remaining_depth_ == 0) return fail_after("recursion limit exceeded");
    ++pos_;
    return true;
}

// `first` is the caller's flag for the object's first key. Testing '}' before the comma lets both
// an empty object and the end after a pair finish. On Item, `key` is decoded and pos_ is past its
// closing quote, and the caller must call colon() next. `key` may view scratch_, so it lasts only
// until the next string with escapes is read.
TextReader::Next TextReader::next_key(bool& first, std::string_view& key) {
    int c = peek();
    if (c == '}') return Next::End;
    if (c == end_of_text) {
        fail_at_end("EOF while parsing an object");
        return Next::Failed;
    }
    if (!first) {
        if (c != ',') {
            fail_after("expected `,` or `}`");
            return Next::Failed;
        }
        ++pos_;
        c = peek();
        if (c == end_of_text) {
            fail_at_end("EOF while parsing a value");
            return Next::Failed;
        }
        if (c == '}') {
            fail_after("trailing comma");
            return Next::Failed;
        }
    }
    first = false;
    if (c != '"') {
        fail_after("key must be a string");
        return Next::Failed;
    }
    ++pos_;
    return read_string(key) ? Next::Item : Next::Failed;
}

// Refuses at the end of the text when the object stops short, and otherwise just after the byte
// that stands where the colon should.
bool TextReader::colon() {
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c == end_of_text) return fail_at_end("EOF while parsing an object");
    return fail_after("expected `:`");
}

// Called once a key is known to be repeated, before its colon is read, so the refusal is placed at
// that second key.
bool TextReader::refuse_duplicate(std::string_view key) {
    peek();
    return fail_here(duplicate_field(key));
}

// Only a later element needs a comma before it, and after that comma neither ']' nor the end may
// follow. "[1,]" is a trailing comma and "[1" is EOF. The opening bracket has already been taken
// by enter().
TextReader::Next TextReader::next_element(bool first) {
    int c = peek();
    if (c == end_of_text) {
        fail_at_end("EOF while parsing a list");
        return Next::Failed;
    }
    if (c == ']') return Next::End;
    if (first) return Next::Item;
    if (c != ',') {
        fail_after("expected `,` or `]`");
        return Next::Failed;
    }
    ++pos_;
    c = peek();
    if (c == ']') {
        fail_after("trailing comma");
        return Next::Failed;
    }
    if (c == end_of_text) {
        fail_at_end("EOF while parsing a value");
        return Next::Failed;
    }
    return Next::Item;
}

// Called when an array-form record has read all its fields. ']' closes it. ",]" is a trailing
// comma, and any further element, as in [kind, 5, 6], is "trailing characters", since the record
// has no field left for it.
bool TextReader::end_of_fields() {
    const int c = peek();
    if (c == ']') {
        ++pos_;
        return true;
    }
    if (c == end_of_text) return fail_at_end("EOF while parsing a list");
    if (c == ',') {
        ++pos_;
        // A further element, or nothing at all: the record has no field left for it.
        if (peek() == ']') return fail_after("trailing comma");
    }
    return fail_after("trailing characters");
}

// ---- Strings

bool TextReader::read_string(std::string_view& out) {
    // `start` marks the current raw run, and `escaped` tells whether the text is being built in
    // scratch_. `seen` ORs every raw byte, so its top bits show whether any byte of 0x80 or more
    // occurred. An ASCII-only string thus skips the UTF-8 check.
    std::size_t start = pos_;
    bool escaped = false;
    std::uint64_t seen = 0;
    for (;;) {
        // Eight bytes at a time while at least eight remain; it stops at any word that might end
        // the run.
        while (text_.size() - pos_ >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text_.data() + pos_, 8);
            if (ends_plain_run(word)) break;
            seen |= word;
            pos_ += 8;
        }
        // Byte by byte for the tail shorter than eight, and for the word the fast loop stopped at.
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            seen |= c;
            ++pos_;
        }
        if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
        const char c = text_[pos_];
        // Without escapes, the result views text_ directly with no copy. With them, the last raw
        // run is appended and the result views scratch_.
        if (c == '"') {
            if (escaped) {
                scratch_.append(text_.substr(start, pos_ - start));
                out = scratch_;
            } else {
                out = text_.substr(start, pos_ - start);
            }
            ++pos_;
            // Escapes only ever add well-formed sequences, so the decoded
            // text is well-formed exactly when the raw bytes are.
            if ((seen & high_bits) != 0 && first_invalid_utf8(out)) return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            if (!escaped) {
                scratch_.clear();
                escaped = true;
            }
            // The raw run before the backslash goes in first, so the decoded escape follows it in
            // order. The next run starts after the escape.
            scratch_.append(text_.substr(start, pos_ - start));
            ++pos_;
            if (!read_escape()) return false;
            start = pos_;
            continue;
        }
        // The only byte left to stop a run here is a control byte below 0x20.
        return fail_after("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// pos_ stands just after the backslash; the escape letter is consumed before it is judged.
bool TextReader::read_escape() {
    if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
    switch (text_[pos_++]) {
        case '"': scratch_ += '"'; return true;
        case '\\': scratch_ += '\\'; return true;
        case '/': scratch_ += '/'; return true;
        case 'b': scratch_ += '\b'; return true;
        case 'f': scratch_ += '\f'; return true;
        case 'n': scratch_ += '\n'; return true;
        case 'r': scratch_ += '\r'; return true;
        case 't': scratch_ += '\t'; return true;
        case 'u': return read_unicode_escape();
        default: return fail_here("invalid escape");
    }
}

// With fewer than four bytes left, pos_ moves to the end and the refusal is placed there.
// Otherwise all four bytes are consumed before a bad digit is refused. For "00e9" the value is
// 0xE9.
bool TextReader::read_hex4(std::uint32_t& out) {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return fail_at_end("EOF while parsing a string");
    }
    std::uint32_t value = 0;
    bool hex = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hex_digit(text_[pos_ + i]);
        hex = hex && digit >= 0;
        value = (value << 4) | static_cast<std::uint32_t>(digit & 0xF);
    }
    pos_ += 4;
    if (!hex) return fail_here("invalid escape");
    out = value;
    return true;
}

// A code from the trailing-surrogate range cannot come first. Any code outside both surrogate
// ranges goes straight into scratch_ as UTF-8.
bool TextReader::read_unicode_escape() {
    std::uint32_t first = 0;
    if (!read_hex4(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    // A NUL ends a text in the C interfaces it would reach (the page's
    // strings, crypt), so what is shown would not be what is stored.
    if (first == 0) return fail_here("escaped null character (\\u0000) found while parsing a string");
    if (first < 0xD800 || first > 0xDBFF) {
        append_utf8(scratch_, static_cast<char32_t>(first));
        return true;
    }
    // A leading surrogate stands only with its trailing partner, escaped at once.
    for (const char expected : {'\\', 'u'}) {
        if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
        if (text_[pos_++] != expected) return fail_here("unexpected end of hex escape");
    }
    std::uint32_t second = 0;
    if (!read_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    append_utf8(scratch_, static_cast<char32_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)));
    return true;
}

// A string no reader keeps: its grammar is checked, its UTF-8 and the pairing
// of its surrogates are not, as nothing of it is stored or shown.
bool TextReader::skip_string() {
    // The same eight-byte fast path as read_string, but without `seen` and without building any
    // text.
    for (;;) {
        while (text_.size() - pos_ >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text_.data() + pos_, 8);
            if (ends_plain_run(word)) break;
            pos_ += 8;
        }
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c != '\\') return fail_after("control character (\\u0000-\\u001F) found while parsing a string");
        ++pos_;
        if (!skip_escape()) return false;
    }
}

bool TextReader::skip_escape() {
    if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a string");
    switch (text_[pos_++]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return true;
        case 'u': {
            std::uint32_t ignored = 0;
            return read_hex4(ignored);
        }
        default: return fail_here("invalid escape");
    }
}

// ---- Literals, numbers and found values

bool TextReader::read_literal(std::string_view rest) {
    // The caller has already consumed the first letter. For "nul" at the end, the refusal is EOF;
    // for "nulx", it is "expected ident".
    for (const char expected : rest) {
        if (pos_ >= text_.size()) return fail_at_end("EOF while parsing a value");
        if (text_[pos_++] != expected) return fail_here("expected ident");
    }
    return true;
}

// pos_ is not moved here: on success `end` is one past the token and the caller moves. A scanning
// refusal is placed just after the refused byte.
bool TextReader::read_number_token(std::size_t& end) {
    const NumberToken token = scan_number(text_, pos_);
    if (token.error) return fail_at(token.refused + 1, token.error);
    end = token.end;
    return true;
}

// Classifies the next value for the scalar rules and for refusals. A bracket is not consumed:
// `end` stays at it, so a container of the wrong kind is refused at its opening bracket. For a
// scalar, `end` is just past the value.
bool TextReader::read_found(FoundValue& found, std::size_t& end) {
    found = FoundValue{};
    const int c = peek();
    switch (c) {
        case end_of_text: return fail_at_end("EOF while parsing a value");
        case 'n':
            ++pos_;
            if (!read_literal("ull")) return false;
            found.kind = Value::Kind::Null;
            break;
        case 't':
        case 'f':
            ++pos_;
            if (!read_literal(c == 't' ? "rue" : "alse")) return false;
            found.kind = Value::Kind::Bool;
            found.boolean = c == 't';
            break;
        case '"':
            ++pos_;
            if (!read_string(found.text)) return false;
            found.kind = Value::Kind::String;
            break;
        case '[':
        case '{':
            found.kind = c == '[' ? Value::Kind::Array : Value::Kind::Object;
            end = pos_;
            return true;
        default: {
            if (!begins_number(c)) return fail_after("expected value");
            const std::size_t start = pos_;
            std::size_t stop = 0;
            if (!read_number_token(stop)) return false;
            pos_ = stop;
            const auto number = classify_number(text_.substr(start, stop - start));
            if (!number) return fail_here("number out of range");
            found = *number;
        }
    }
    end = pos_;
    return true;
}

// When redacting_ is set, the message goes through redacted() with the found value before it is
// stored.
bool TextReader::fail_found(const FoundValue& found, std::size_t end, std::string message) {
    return fail_at(end, redacting_ ? redacted(found, std::move(message)) : std::move(message));
}

// The found value is read only so the refusal can name what kind of value stood there.
bool TextReader::fail_invalid_type(std::string_view expected) {
    FoundValue found;
    std::size_t end = 0;
    if (!read_found(found, end)) return false;
    return fail_found(found, end, invalid_type(found, expected));
}

// The scalar readers take the found value through the same rules as the
// window's reader, so both channels refuse a value in the same words.
template <typename T, typename Rule>
bool TextReader::read_scalar(T& out, Rule rule) {
    // The shared rule decides, and a refusal is placed where the value ended, or at the bracket
    // for a container.
    FoundValue found;
    std::size_t end = 0;
    if (!read_found(found, end)) return false;
    auto value = rule(found);
    if (!value) return fail_found(found, end, std::move(value.error()));
    out = std::move(*value);
    return true;
}

bool TextReader::read_i64(std::int64_t& out) {
    return read_scalar(out, [](const FoundValue& found) { return json::read_i64(found); });
}

bool TextReader::read_u16(std::uint16_t& out) {
    return read_scalar(out, [](const FoundValue& found) { return json::read_u16(found); });
}

bool TextReader::read_f64(double& out) {
    return read_scalar(out, [](const FoundValue& found) { return json::read_f64(found); });
}

bool TextReader::read_bool(bool& out) {
    return read_scalar(out, [](const FoundValue& found) { return json::read_bool(found); });
}

bool TextReader::read_text(std::string& out) {
    return read_scalar(out, [](const FoundValue& found) { return json::read_text(found); });
}

// Only a leading 'n' is taken as null. For any other byte pos_ stays put and is_null is false, so
// the caller reads the value itself. "nope" is refused as "expected ident".
bool TextReader::read_null(bool& is_null) {
    is_null = false;
    if (peek() != 'n') return true;
    ++pos_;
    if (!read_literal("ull")) return false;
    is_null = true;
    return true;
}

// ---- Enumerations

bool TextReader::read_variant(std::span<const std::string_view> texts, std::size_t& index) {
    // Refuses an unknown text, shown as "***" while redacting_ is set; otherwise it stores the
    // text's index in `texts`.
    const auto match = [&](std::string_view text) {
        const auto found = std::ranges::find(texts, text);
        if (found == texts.end()) return fail_here(unknown_variant(redacting_ ? "***" : text, texts));
        index = static_cast<std::size_t>(found - texts.begin());
        return true;
    };
    std::string_view text;
    int c = peek();
    if (c == end_of_text) return fail_at_end("EOF while parsing a value");
    if (c == '"') {
        ++pos_;
        return read_string(text) && match(text);
    }
    if (c != '{') return fail_after("expected value");
    // The single-key form: {"text": null}.
    if (!enter()) return false;
    c = peek();
    if (c == end_of_text) return fail_at_end("EOF while parsing an object");
    if (c == '}') return fail_after("expected value");
    if (c != '"') return fail_after("key must be a string");
    ++pos_;
    if (!read_string(text) || !match(text) || !colon()) return false;
    // Only null may follow the key. Any other value is refused as not a "unit", placed as for any
    // found value.
    if (peek() == 'n') {
        ++pos_;
        if (!read_literal("ull")) return false;
    } else {
        FoundValue found;
        std::size_t end = 0;
        if (!read_found(found, end)) return false;
        return fail_found(found, end, invalid_type(found, "unit"));
    }
    c = peek();
    if (c == end_of_text) return fail_at_end("EOF while parsing an object");
    if (c != '}') return fail_after("expected value");
    ++pos_;
    leave();
    return true;
}

// Takes two forms: an array [kind, id], or an object whose "type" and "id" may come in either
// order, with other keys passed over. The index from read_variant is cast straight to the enum, so
// it relies on enum_texts listing the kinds in the enum's order.
bool TextReader::read_mobile_money_source(MobileMoneySource& out) {
    const auto kinds = enum_texts<MobileMoneySourceKind>();
    const int c = peek();
    if (c == '[') {
        if (!enter()) return false;
        Next next = next_element(true);
        if (next == Next::Failed) return false;
        // "[]" is refused as length 0.
        if (next == Next::End) {
            close_array();
            return fail_here(invalid_length(0, source_expectation));
        }
        // Here the kind is a bare string, never the single-key form.
        if (peek() != '"') return fail_invalid_type("variant identifier");
        ++pos_;
        std::string_view text;
        if (!read_string(text)) return false;
        const auto kind = enum_from_text<MobileMoneySourceKind>(text);
        if (!kind) return fail_here(unknown_variant(text, kinds));
        out.kind = *kind;
        next = next_element(false);
        if (next == Next::Failed) return false;
        // An array holding only a kind is refused as length 1.
        if (next == Next::End) {
            close_array();
            return fail_here(invalid_length(1, source_expectation));
        }
        // After the id, end_of_fields refuses a third element.
        if (!read_i64(out.id) || !end_of_fields()) return false;
        leave();
        return true;
    }
    if (c != '{') return fail_invalid_type(source_expectation);
    if (!enter()) return false;
    bool have_kind = false;
    bool have_id = false;
    // An id that comes before "type" is held unread and judged once the kind is known. A refusal
    // of it, as with {"id": "x", "type": ...}, is still placed where the id ended.
    bool holding = false;
    Held held;
    bool first = true;
    for (;;) {
        std::string_view key;
        const Next next = next_key(first, key);
        if (next == Next::Failed) return false;
        if (next == Next::End) break;
        if (key == "type") {
            if (have_kind) return refuse_duplicate("type");
            std::size_t index = 0;
            if (!colon() || !read_variant(kinds, index)) return false;
            out.kind = static_cast<MobileMoneySourceKind>(index);
            have_kind = true;
            if (holding) {
                // The id that came first is read now that its kind is known.
                auto id = json::read_i64(held.found);
                if (!id) return fail_found(held.found, held.end, std::move(id.error()));
                out.id = *id;
                holding = false;
                have_id = true;
            }
        } else if (key == "id") {
            // A second "id" is refused whether the first was read or is still held.
            if (have_id || holding) return refuse_duplicate("id");
            if (!colon()) return false;
            if (have_kind) {
                if (!read_i64(out.id)) return false;
                have_id = true;
            } else {
                if (!hold_value(held)) return false;
                holding = true;
            }
        } else if (!colon() || !skip_value()) {
            return false;
        }
    }
    close_object();
    // A held id with no "type" ends here as a missing "type".
    if (!have_kind) return fail_here(missing_field("type"));
    if (!have_id) return fail_here(missing_field("id"));
    leave();
    return true;
}

// ---- Values passed over or held

bool TextReader::skip_value() { return walk_value<false>(nullptr); }

// A held string is re-pointed to the held copy, because the view that read_string gave may point
// into scratch_, which later strings overwrite.
bool TextReader::hold_value(Held& held) {
    if (!walk_value<true>(&held)) return false;
    if (held.found.kind == Value::Kind::String) held.found.text = held.text;
    return true;
}

// pos_ is at the key's opening quote. Holding decodes the key, so its UTF-8 is checked; skipping
// checks its grammar only.
bool TextReader::walk_key_and_colon(bool hold) {
    ++pos_;
    if (hold) {
        std::string_view key;
        if (!read_string(key)) return false;
    } else if (!skip_string()) {
        return false;
    }
    return colon();
}

// One loop over a value of any depth, its open brackets on a stack of its
// own, so no depth of the body's nesting becomes a depth of the call stack.
// Holding checks what reading would (UTF-8, numbers' range, the nesting
// allowance); skipping checks the grammar only.
template <bool Hold>
bool TextReader::walk_value(Held* held) {
    // brackets_ is member storage reused by every walk, and it is emptied at the start of each.
    brackets_.clear();
    // Only the walk's first value or bracket is recorded in `held`; everything nested is just
    // checked.
    bool outermost = true;
    for (;;) {
        const int c = peek();
        if (c == end_of_text) return fail_at_end("EOF while parsing a value");
        if (c == '[' || c == '{') {
            if constexpr (Hold) {
                if (outermost) {
                    held->found = FoundValue{};
                    held->found.kind = c == '[' ? Value::Kind::Array : Value::Kind::Object;
                    held->end = pos_;
                }
                // Holding counts each level against the nesting allowance as reading would;
                // skipping just steps over the bracket.
                if (!enter()) return false;
            } else {
                ++pos_;
            }
            outermost = false;
            const char close = c == '[' ? ']' : '}';
            const int next = peek();
            // An empty container closes at once and goes on to the closing loop below, like any
            // other finished value.
            if (next == close) {
                ++pos_;
                if constexpr (Hold) leave();
            } else if (next == end_of_text) {
                return fail_at_end(c == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            } else if (c == '[') {
                brackets_.push_back('[');
                continue;
            } else if (next != '"') {
                return fail_after("key must be a string");
            } else {
                brackets_.push_back('{');
                // The object's first key and colon are taken here; its value is the next turn of
                // the loop.
                if (!walk_key_and_colon(Hold)) return false;
                continue;
            }
        } else if constexpr (Hold) {
            FoundValue found;
            std::size_t end = 0;
            // Scalars go through read_found, which checks UTF-8 and number range as reading would.
            if (!read_found(found, end)) return false;
            if (outermost) {
                held->found = found;
                held->end = end;
                // Copied, because found.text may view scratch_.
                if (found.kind == Value::Kind::String) held->text.assign(found.text);
            }
            outermost = false;
        } else {
            // Grammar only. A number's token is scanned, but its range is not judged.
            switch (c) {
                case 'n': ++pos_; if (!read_literal("ull")) return false; break;
                case 't': ++pos_; if (!read_literal("rue")) return false; break;
                case 'f': ++pos_; if (!read_literal("alse")) return false; break;
                case '"': ++pos_; if (!skip_string()) return false; break;
                default: {
                    if (!begins_number(c)) return fail_after("expected value");
                    std::size_t end = 0;
                    if (!read_number_token(end)) return false;
                    pos_ = end;
                }
            }
        }
        // A value has ended: close every bracket that ends with it.
        for (;;) {
            if (brackets_.empty()) return true;
            const char frame = brackets_.back();
            const int next = peek();
            if (next == end_of_text) {
                return fail_at_end(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            }
            if (next == ',') {
                ++pos_;
                const int after = peek();
                if (after == end_of_text) return fail_at_end("EOF while parsing a value");
                // A closer right after a comma, as in "[1,]" or {"a":1,}, is refused.
                if (after == (frame == '[' ? ']' : '}')) return fail_after("trailing comma");
                if (frame == '{') {
                    if (after != '"') return fail_after("key must be a string");
                    if (!walk_key_and_colon(Hold)) return false;
                }
                break;
            }
            if (next != (frame == '[' ? ']' : '}')) {
                return fail_after(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            }
            ++pos_;
            brackets_.pop_back();
            // Holding gives back each level that enter() counted.
            if constexpr (Hold) leave();
        }
    }
}

}  // namespace shop::json
