// The bodies that secondary terminals, the payment app and pairing devices
// post to the primary: one JSON text, read whole into the command's body
// type. Most command records come inside a `Wrapper`, an envelope record
// that carries them under one fixed key ({"input": ...}) or two
// ({"invoice_id": 4, "input": ...}); a few come bare. A body type is any
// record of the reader framework, an envelope of one, or a plain value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/text_reader.hpp"

namespace shop::json {

// A text spelt in a type: an envelope's key (Wrapper<"input", NewSaleInput>),
// a record's name in refusals, a command's name.
template <std::size_t N>
struct FixedText {
    char text[N] = {};
    consteval FixedText(const char (&key)[N]) { std::copy_n(key, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// {"<Key>": T}, or [T] in the array form.
template <FixedText Key, typename T>
struct Wrapper {
    T value{};
    bool operator==(const Wrapper&) const = default;
};

// {"<FirstKey>": First, "<SecondKey>": Second}, or [First, Second].
template <FixedText FirstKey, typename First, FixedText SecondKey, typename Second>
struct WrapperOfTwo {
    First first{};
    Second second{};
    bool operator==(const WrapperOfTwo&) const = default;
};

// Every envelope names itself "struct Wrapper" in refusals, whatever it carries.
template <FixedText Key, typename T>
struct RecordSchema<Wrapper<Key, T>> {
    using Envelope = Wrapper<Key, T>;
    static constexpr std::string_view name = "Wrapper";
    static const std::vector<Field<Envelope>>& fields() {
        static const std::vector<Field<Envelope>> list{field(Key.view(), &Envelope::value)};
        return list;
    }
};

template <FixedText FirstKey, typename First, FixedText SecondKey, typename Second>
struct RecordSchema<WrapperOfTwo<FirstKey, First, SecondKey, Second>> {
    using Envelope = WrapperOfTwo<FirstKey, First, SecondKey, Second>;
    static constexpr std::string_view name = "Wrapper";
    static const std::vector<Field<Envelope>>& fields() {
        static const std::vector<Field<Envelope>> list{
            field(FirstKey.view(), &Envelope::first),
            field(SecondKey.view(), &Envelope::second),
        };
        return list;
    }
};

// One field of an inner record, reached through `project` from the record
// that holds it: same key, alias, presence and rule, same refusals.
template <typename Outer, typename Inner, typename Project>
Field<Outer> field_within(const Field<Inner>& inner, Project project) {
    Field<Outer> f;
    f.key = inner.key;
    f.alias = inner.alias;
    f.nullable = inner.nullable;
    f.defaulted = inner.defaulted;
    f.read = [read = inner.read, project](Outer& outer, const Value& value) { return read(project(outer), value); };
    f.read_text = [read = inner.read_text, project](Outer& outer, TextReader& in) { return read(project(outer), in); };
    if (inner.set_default) f.set_default = [set = inner.set_default, project](Outer& outer) { set(project(outer)); };
    return f;
}

// A record of the window read under another name: the local network names
// some of them "struct Input" in its refusals, with the same keys and rules.
// It is the window's record, so it goes to the window's command as it is.
template <FixedText Name, typename Base>
struct Renamed : Base {};

template <FixedText Name, typename Base>
struct RecordSchema<Renamed<Name, Base>> {
    using Record = Renamed<Name, Base>;
    static constexpr std::string_view name = Name.view();
    static const std::vector<Field<Record>>& fields() {
        static const std::vector<Field<Record>> list = [] {
            std::vector<Field<Record>> out;
            for (const auto& f : RecordSchema<Base>::fields()) {
                out.push_back(field_within<Record>(f, [](Record& record) -> Base& { return record; }));
            }
            return out;
        }();
        return list;
    }
};

// A record sent bare, or inside {"input": ...} as older secondaries send it.
// The object form takes the record's own keys or the one key "input" (the
// record under "input" wins and the others are passed over); any other form
// is the bare record's.
template <typename R>
struct BareOrInput {
    R value{};
    std::optional<R> enveloped;
    std::size_t first_missing = no_field_missing;
    static constexpr std::size_t no_field_missing = static_cast<std::size_t>(-1);
};

// The record's fields with every required one turned into a default that
// notes itself missing, so that the record's absence can wait until it is
// known whether "input" came; then "input".
template <typename R>
struct RecordSchema<BareOrInput<R>> {
    using Body = BareOrInput<R>;
    static constexpr std::string_view name = RecordSchema<R>::name;
    static const std::vector<Field<Body>>& fields() {
        static const std::vector<Field<Body>> list = [] {
            std::vector<Field<Body>> out;
            const auto& inner = RecordSchema<R>::fields();
            for (std::size_t i = 0; i < inner.size(); ++i) {
                auto f = field_within<Body>(inner[i], [](Body& body) -> R& { return body.value; });
                if (!f.defaulted && !f.nullable) {
                    f.defaulted = true;
                    f.set_default = [i](Body& body) {
                        if (body.first_missing == Body::no_field_missing) body.first_missing = i;
                    };
                }
                out.push_back(std::move(f));
            }
            // Defaulted, so that the array form (the bare record's) never waits for it.
            out.push_back(field_or("input", &Body::enveloped, std::nullopt));
            return out;
        }();
        return list;
    }
};

template <typename R>
bool read_record_from_text(TextReader& in, BareOrInput<R>& body) {
    if (in.peek() != '{') return read_record_from_text(in, body.value);
    if (!read_record_from_text<BareOrInput<R>>(in, body)) return false;
    if (body.enveloped) {
        body.value = std::move(*body.enveloped);
        return true;
    }
    if (body.first_missing != BareOrInput<R>::no_field_missing) {
        return in.fail_here(missing_field(RecordSchema<R>::fields()[body.first_missing].key));
    }
    return true;
}

// The whole body as one value of Body with nothing but blanks after it, or
// the first refusal as "{message} at line {} column {}". Nothing of a failed
// read survives it.
template <typename Body>
ReadResult<Body> read_lan_body(std::string_view body) {
    TextReader in(body);
    Body value{};
    if (!read_from_text(in, value) || !in.finish()) return read_error(in.error_text());
    return value;
}

}  // namespace shop::json
