// The bodies that secondary terminals, the payment app and pairing devices
// post to the primary: one JSON text, read whole into the command's body
// type. Most command records come inside a `Wrapper`, an envelope record
// that carries them under one fixed key ({"input": ...}) or two
// ({"invoice_id": 4, "input": ...}); a few come bare. A body type is any
// record of the reader framework, an envelope of one, or a plain value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/text_reader.hpp"

namespace shop::json {

// An envelope's key, spelt in its type: Wrapper<"input", NewSaleInput>.
template <std::size_t N>
struct EnvelopeKey {
    char text[N] = {};
    consteval EnvelopeKey(const char (&key)[N]) { std::copy_n(key, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// {"<Key>": T}, or [T] in the array form.
template <EnvelopeKey Key, typename T>
struct Wrapper {
    T value{};
};

// {"<FirstKey>": First, "<SecondKey>": Second}, or [First, Second].
template <EnvelopeKey FirstKey, typename First, EnvelopeKey SecondKey, typename Second>
struct WrapperOfTwo {
    First first{};
    Second second{};
};

// Every envelope names itself "struct Wrapper" in refusals, whatever it carries.
template <EnvelopeKey Key, typename T>
struct RecordSchema<Wrapper<Key, T>> {
    using Envelope = Wrapper<Key, T>;
    static constexpr std::string_view name = "Wrapper";
    static const std::vector<Field<Envelope>>& fields() {
        static const std::vector<Field<Envelope>> list{field(Key.view(), &Envelope::value)};
        return list;
    }
};

template <EnvelopeKey FirstKey, typename First, EnvelopeKey SecondKey, typename Second>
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
