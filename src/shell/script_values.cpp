// JavaScriptCore values to JSON text and back.
#include "shell/script_values.hpp"

#include <glib.h>

#include <fmt/format.h>

namespace shop::shell {
namespace {

// A parse failure leaves an exception in the context, which must not be
// blamed on the next call.
std::string take_exception(JSCContext* context) {
    // Falls back to "no value" when the context holds no exception, so the caller always gets some
    // text to put after its own prefix.
    JSCException* exception = jsc_context_get_exception(context);
    std::string text = exception != nullptr ? jsc_exception_get_message(exception) : "no value";
    jsc_context_clear_exception(context);
    return text;
}

}  // namespace

// Null, undefined and functions are refused up front with their own texts. Any other value that
// still fails to convert yields null text, and the context's pending exception supplies the
// reason.
std::expected<std::string, std::string> value_json(JSCValue* value) {
    if (value == nullptr) return std::unexpected(std::string("the message has no value"));
    if (jsc_value_is_undefined(value) || jsc_value_is_function(value)) {
        return std::unexpected(std::string("the message is not a JSON value"));
    }
    JSCContext* context = jsc_value_get_context(value);
    // An indent of 0 asks for compact JSON with no added spacing.
    gchar* text = jsc_value_to_json(value, 0);
    if (text == nullptr) {
        return std::unexpected(fmt::format("the message is not a JSON value: {}", take_exception(context)));
    }
    // The text is copied out so the GLib-allocated buffer can be freed right away.
    std::string json(text);
    g_free(text);
    return json;
}

std::expected<JSCValue*, std::string> reply_value(JSCContext* context, std::string_view reply_json) {
    const std::string text(reply_json);
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
    // A null result and a pending exception both count as failure. A value made alongside an
    // exception is released here, so the caller owns a value only on success.
    if (value == nullptr || jsc_context_get_exception(context) != nullptr) {
        if (value != nullptr) g_object_unref(value);
        return std::unexpected(fmt::format("the reply is not JSON: {}", take_exception(context)));
    }
    return value;
}

}  // namespace shop::shell
