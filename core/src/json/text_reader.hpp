// Reading records straight from the bytes of a JSON text, in document order:
// the driver under the local network's body readers. It keeps the position
// of every refusal (line and byte column), sees a repeated key before its
// value, and passes over values no record asks for without building them.
// The words of its messages (found values, numbers, enumeration texts) are
// those of the window's reader; only the walking over text is its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "json/value.hpp"

namespace shop::json {

class TextReader {
public:
    // At most 127 arrays and objects opened by typed readers at once.
    static constexpr int nesting_allowance = 128;
    static constexpr int end_of_text = -1;

    explicit TextReader(std::string_view text) : text_(text) {}

    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // ---- The refusal, once a read has failed.
    struct Position {
        std::size_t line = 1;
        std::size_t column = 0;
    };
    bool failed() const { return failed_; }
    const std::string& error_message() const { return message_; }
    Position error_position() const;
    // The message followed by " at line {} column {}".
    std::string error_text() const;

    // Records the first refusal at a byte offset; always false, so that a
    // reader can `return in.fail_at(...)`.
    bool fail_at(std::size_t offset, std::string message);
    // At the current offset, just after what was taken last.
    bool fail_here(std::string message) { return fail_at(pos_, std::move(message)); }

    // ---- Walking the text.
    std::size_t offset() const { return pos_; }

    // The next byte after blanks (space, tab, line feed, carriage return),
    // not taken; end_of_text at the end.
    int peek() {
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return c;
            ++pos_;
        }
        return end_of_text;
    }

    // Nothing but blanks may follow the body's value.
    bool finish();

    // At an opening bracket or brace: takes one level of the allowance and
    // the bracket. `leave` gives the level back.
    bool enter();
    void leave() { ++remaining_depth_; }

    enum class Next { Item, End, Failed };

    // The next key of an object, decoded and checked, or End at the closing
    // brace (not taken). `first` is true before the first entry.
    Next next_key(bool& first, std::string_view& key);
    // The colon after a key.
    bool colon();
    // A known key seen twice: refused before its colon, after its blanks.
    bool refuse_duplicate(std::string_view key);
    // Takes the closing brace that next_key found.
    void close_object() { ++pos_; }

    // The next element of an array, or End at the closing bracket (not taken).
    Next next_element(bool first);
    void close_array() { ++pos_; }
    // After the last field of a record's array form: its closing bracket.
    bool end_of_fields();

    // Passes over one value of any depth, checking its grammar; takes no level.
    bool skip_value();

    // ---- Values, each after blanks.
    bool read_i64(std::int64_t& out);
    bool read_u16(std::uint16_t& out);
    bool read_f64(double& out);
    bool read_bool(bool& out);
    bool read_text(std::string& out);
    // Takes a null and says so; leaves any other value for its reader.
    bool read_null(bool& is_null);
    // Refuses the value here as not being `expected`, naming what it is.
    bool fail_invalid_type(std::string_view expected);
    // An enumeration value, as its text or as {"text": null}; `index` is the
    // position of the text in `texts`.
    bool read_variant(std::span<const std::string_view> texts, std::size_t& index);
    bool read_mobile_money_source(MobileMoneySource& out);

    // While one lives, the values named in refusals show *** for their
    // content: a PIN, device token or pairing code never reaches a message.
    class Redaction {
    public:
        Redaction(TextReader& reader, bool on) : reader_(reader), before_(reader.redacting_) {
            reader.redacting_ = before_ || on;
        }
        ~Redaction() { reader_.redacting_ = before_; }
        Redaction(const Redaction&) = delete;
        Redaction& operator=(const Redaction&) = delete;

    private:
        TextReader& reader_;
        bool before_;
    };

private:
    bool fail_after(std::string message);
    bool fail_at_end(std::string message);
    // One complete value as the messages name it; an array or an object is
    // not entered, and `end` is then its opening bracket.
    bool read_found(FoundValue& found, std::size_t& end);
    bool fail_found(const FoundValue& found, std::size_t end, std::string message);
    template <typename T, typename Rule>
    bool read_scalar(T& out, Rule rule);
    // After an opening double quote: the decoded text, a view of the body or
    // of the scratch buffer, valid until the next string is read.
    bool read_string(std::string_view& out);
    bool read_escape();
    bool read_unicode_escape();
    bool read_hex4(std::uint32_t& out);
    bool skip_string();
    bool skip_escape();
    bool read_literal(std::string_view rest);
    bool read_number_token(std::size_t& end);
    // The value of an "id" that came before its "type": read in full, with
    // its nesting counted, and kept until the kind is known.
    struct Held {
        FoundValue found;
        std::string text;
        std::size_t end = 0;
    };
    bool hold_value(Held& held);
    template <bool Hold>
    bool walk_value(Held* held);
    bool walk_key_and_colon(bool hold);

    std::string_view text_;
    std::size_t pos_ = 0;
    int remaining_depth_ = nesting_allowance;
    bool redacting_ = false;
    std::string scratch_;
    std::vector<char> brackets_;

    bool failed_ = false;
    std::string message_;
    std::size_t error_offset_ = 0;
};

}  // namespace shop::json
