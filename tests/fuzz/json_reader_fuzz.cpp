// Feeds arbitrary bytes through the JSON parser and, when they parse, through
// every input record reader and the role-file reader. Nothing may crash, leak
// or hang, a parsed string or key is always well-formed UTF-8 without U+0000,
// and a role that reads must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "domain/text.hpp"
#include "json/input_readers.hpp"
#include "json/terminal_config_json.hpp"
#include "json/value.hpp"

namespace {

using namespace shop;

template <typename... Records>
void read_every_record(const json::Value& value, std::tuple<Records...>*) {
    (static_cast<void>(json::read_as<Records>(value)), ...);
    (static_cast<void>(json::read_argument<Records>("fuzz", "input", value)), ...);
}

bool is_clean_text(std::string_view text) {
    return !first_invalid_utf8(text) && text.find('\0') == std::string_view::npos;
}

// What the parser lets through is what readers store and echo.
void require_clean_texts(const json::Value& value) {
    if (value.is_string() && !is_clean_text(value.as_string())) std::abort();
    if (value.is_array()) {
        for (const auto& element : value.as_array()) require_clean_texts(element);
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.as_object()) {
            if (!is_clean_text(key)) std::abort();
            require_clean_texts(member);
        }
    }
}

void read_everything(const json::Value& value) {
    read_every_record(value, static_cast<json::InputRecords*>(nullptr));
    static_cast<void>(json::read_as<MobileMoneySource>(value));

    auto role = json::read_terminal_config(value);
    if (role) {
        auto again = json::read_terminal_config_text(json::write_terminal_config(*role));
        if (!again || *again != *role) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = json::parse(text);
    if (!value) return 0;
    require_clean_texts(*value);
    read_everything(*value);
    // One level down too, where the command channel finds its arguments.
    if (value->is_object()) {
        for (const auto& [key, member] : value->as_object()) read_everything(member);
    } else if (value->is_array()) {
        for (const auto& element : value->as_array()) read_everything(element);
    }
    return 0;
}
