// The page's values as JSON text and back, for the command channel: a
// message arrives as a JavaScript value and is read as JSON; a reply's JSON
// text becomes a value in the message's context.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <jsc/jsc.h>

#include "json/reply_writers.hpp"

namespace shop::shell {

// The value's JSON text; an error text for a value JSON cannot hold (a
// function, undefined).
std::expected<std::string, std::string> value_json(JSCValue* value);

// A new value (owned by the caller) parsed from a successful reply's text in
// `context`; an error text when the text is not JSON. A failed reply has no
// value: the page is rejected with its text instead.
std::expected<JSCValue*, std::string> reply_value(JSCContext* context, std::string_view reply_json);

}  // namespace shop::shell
