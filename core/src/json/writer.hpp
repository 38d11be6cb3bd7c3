// The one reply writer: compact JSON with every field in declared order and
// absent optional values as null. A record is written by a `write_json(Writer&,
// const Record&)` overload beside the record, found by argument lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "domain/enums.hpp"
#include "json/value.hpp"

namespace shop::json {

// Builds compact JSON text in one buffer as keys, values and brackets are pushed in order. Two
// flags decide the commas: pending_separator_ is set after each finished value or closed
// container, and after_key_ stops a comma between a key and its value. value() picks its output by
// the argument's type at compile time, recursing into optionals and vectors and handing any other
// type to a write_json overload that calls back into this writer. For example, begin_object,
// field("a", 1), field("b", 2), end_object yields {"a":1,"b":2}.
class Writer {
public:
    Writer() { out_.reserve(128); }

    Writer& begin_object() { return open('{'); }
    Writer& end_object() { return close('}'); }
    Writer& begin_array() { return open('['); }
    Writer& end_array() { return close(']'); }

    // A comma left pending by the previous sibling is written here, before the key; after_key_
    // then keeps the value from writing another.
    Writer& key(std::string_view name) {
        separate();
        out_ += quote(name);
        out_ += ':';
        after_key_ = true;
        return *this;
    }

    template <typename T>
    Writer& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    template <typename T>
    Writer& value(const T& v) {
        separate();
        // bool is tested before the integral branch because bool is itself an integral type and
        // would otherwise print as 1 or 0.
        if constexpr (std::is_same_v<T, bool>) {
            out_ += v ? "true" : "false";
        } else if constexpr (std::is_integral_v<T>) {
            out_ += fmt::format("{}", v);
        } else if constexpr (std::is_floating_point_v<T>) {
            out_ += write(Value(static_cast<double>(v)));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            out_ += quote(std::string_view(v));
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
            out_ += "null";
        } else if constexpr (std::is_same_v<T, Value>) {
            out_ += write(v);
        } else if constexpr (std::is_enum_v<T>) {
            out_ += quote(to_text(v));
        } else if constexpr (is_optional<T>::value) {
            if (v) {
                // separate() above already wrote any comma; clearing the flag keeps the recursive
                // call from writing a second one.
                pending_separator_ = false;
                return value(*v);
            }
            out_ += "null";
        } else if constexpr (is_vector<T>::value) {
            pending_separator_ = false;
            begin_array();
            for (const auto& item : v) value(item);
            end_array();
            return *this;
        } else {
            // The record's overload starts with its own separate(), which now writes nothing, and
            // its closing bracket leaves the next comma pending.
            pending_separator_ = false;
            write_json(*this, v);
            return *this;
        }
        // Scalars leave a comma pending for the next sibling; containers and records get theirs
        // from close().
        pending_separator_ = true;
        return *this;
    }

    const std::string& text() const { return out_; }
    // Moves the buffer out, so call it once, after the last write.
    std::string take() { return std::move(out_); }

private:
    template <typename T>
    struct is_optional : std::false_type {};
    template <typename T>
    struct is_optional<std::optional<T>> : std::true_type {};
    template <typename T>
    struct is_vector : std::false_type {};
    template <typename T>
    struct is_vector<std::vector<T>> : std::true_type {};

    // A comma goes before every element of a container but the first.
    void separate() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (pending_separator_) out_ += ',';
        pending_separator_ = false;
    }

    Writer& open(char c) {
        separate();
        out_ += c;
        pending_separator_ = false;
        return *this;
    }

    // No separate() here, since a closing bracket never takes a comma before it.
    Writer& close(char c) {
        out_ += c;
        pending_separator_ = true;
        return *this;
    }

    std::string out_;
    bool pending_separator_ = false;
    bool after_key_ = false;
};

// With a std::vector<int> of 1 and 2 this yields [1,2].
template <typename T>
std::string to_json_text(const T& v) {
    Writer w;
    w.value(v);
    return w.take();
}

}  // namespace shop::json
